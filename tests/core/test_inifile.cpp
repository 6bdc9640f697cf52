// The settings files must stay byte-compatible with what the Windows programs read and write.
#include "core/ui/Unmessage.h"
#include "TestSupport.h"

#include "core/text/Uncodec.h"
#include "core/settings/Uninifile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Turns a UTF-8 source literal into CP949 bytes, so that input files and expected contents can be
// compared byte for byte. The tests use 똠 because CP949 holds it while the older EUC-KR set does
// not: a codec limited to EUC-KR would lose it.
QByteArray K(const char *utf8)
{
    return ToCp949(QString::fromUtf8(utf8));
}

// A write goes through a temporary file that replaces the old one, so the file's inode
// tells whether it was written.
ino_t InodeOf(const QString &path)
{
    struct stat st{};
    // A failed stat gives 0, so two looks at a missing file would compare as equal. Compare
    // results only for a file known to exist.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// GoogleTest builds a new fixture object for each test, so each gets its own folder and path.
// Write and Bytes go through the folder helper, not through TIniFile: Write plays another program
// or an editor changing the file, and Bytes shows what is on disk whatever a live TIniFile holds
// in memory.
class IniTest : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    // Initialised from folder, so it must stay declared after it: members are constructed in the
    // order of their declaration.
    QString path = folder.File("system/t.ini");
    void Write(const QByteArray &bytes) { folder.WriteFile("system/t.ini", bytes); }
    QByteArray Bytes() const { return folder.ReadFile("system/t.ini"); }
};

TEST_F(IniTest, Reads)
{
    // Each line tries one parsing rule: blanks around name and value are dropped, a matching pair
    // of quotes is removed and protects the blanks inside, a lone quote stays, and only the first
    // '=' separates, so "eq=a=b" has the value "a=b".
    Write("[USER_INFO]\r\n"
          "user_id=admin\r\n"
          "empty=\r\n"
          "  spaced  =   two words   \r\n"
          "dq=\"  quoted  \"\r\n"
          "sq='single'\r\n"
          "half=\"open\r\n"
          "eq=a=b\r\n" +
          K("office=한국상사똠\r\n") +
          "num=-12\r\n"
          "bad=abc\r\n"
          "hex=$FF\r\n"
          "hex2=0x10\r\n"
          "[other]\r\n"
          "user_id=other\r\n"
          "[user_info]\r\n"
          "late=second section of the same name is never read\r\n");
    const TIniFile ini(path);
    struct Case
    {
        // def is handed to the read and want is what must come back. Where the two differ the
        // value came from the file; the rows with equal texts are the ones that must fall back,
        // among them "late", because the lookup stops at the first section whose name matches.
        const char *section, *key, *def, *want;
    } cases[] = {
        {"USER_INFO", "user_id", "d", "admin"},
        {"user_info", "USER_ID", "d", "admin"}, // names match without regard to case
        {"USER_INFO", "empty", "d", ""},        // present and empty is not missing
        {"USER_INFO", "spaced", "d", "two words"},
        {"USER_INFO", "dq", "d", "  quoted  "},
        {"USER_INFO", "sq", "d", "single"},
        {"USER_INFO", "half", "d", "\"open"},
        {"USER_INFO", "eq", "d", "a=b"},
        {"USER_INFO", "office", "d", "한국상사똠"},
        {"USER_INFO", "missing", "def", "def"},
        {"NOSECTION", "user_id", "def", "def"},
        {"other", "user_id", "d", "other"},
        {"USER_INFO", "late", "d", "d"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, QString::fromUtf8(c.def)), QString::fromUtf8(c.want))
            << c.section << "/" << c.key;

    struct IntCase
    {
        // An integer that cannot be parsed gives the default, and so does an empty value: "empty"
        // reads as 5 here although ReadString returns "" for it. Both hex spellings count, $FF as
        // 255 and 0x10 as 16.
        const char *key;
        int def, want;
    } ints[] = {{"num", 0, -12}, {"bad", 7, 7}, {"empty", 5, 5}, {"missing", 3, 3}, {"hex", 0, 255}, {"hex2", 0, 16}};
    for (const IntCase &c : ints)
        EXPECT_EQ(ini.ReadInteger("USER_INFO", c.key, c.def), c.want) << c.key;

    EXPECT_TRUE(ini.SectionExists("Other"));
    EXPECT_FALSE(ini.SectionExists("none"));
    // ValueExists asks for the key and not for its content, so a key with nothing after '='
    // exists.
    EXPECT_TRUE(ini.ValueExists("USER_INFO", "EMPTY"));
}

TEST_F(IniTest, MissingFileGivesDefaults)
{
    const TIniFile ini(folder.File("system/none.ini"));
    EXPECT_EQ(ini.ReadString("A", "b", "def"), "def");
    EXPECT_EQ(ini.ReadInteger("A", "b", 42), 42);
}

TEST_F(IniTest, WritesTouchOnlyTheirOwnLine)
{
    // Holds a comment, a line without '=', blanks around one '=' and an empty line between
    // sections, so that rewriting or normalising more than the one addressed line shows up in the
    // byte comparison.
    const QByteArray before = "; comment kept\r\n"
                              "[A]\r\n"
                              "Key1 = old value\r\n"
                              "odd line without equals\r\n"
                              "key2=x\r\n"
                              "\r\n"
                              "[B]\r\n"
                              "k=v\r\n";
    struct Case
    {
        // Each row runs one write and gives the whole file expected after it. The replaced line is
        // formatted anew, "Key1 = old value" becoming "Key1=new", while its stored spelling wins
        // over the caller's "KEY1"; in the other rows the same line keeps its blanks.
        const char *name;
        std::function<void(TIniFile &)> write;
        QByteArray after;
    } cases[] = {
        {"replace in place keeps the stored key spelling",
         [](TIniFile &i) { i.WriteString("a", "KEY1", "new"); },
         "; comment kept\r\n[A]\r\nKey1=new\r\nodd line without equals\r\nkey2=x\r\n\r\n[B]\r\nk=v\r\n"},
        {"append after the section's last line, before its blank line",
         [](TIniFile &i) { i.WriteString("A", "key3", "z"); },
         "; comment kept\r\n[A]\r\nKey1 = old value\r\nodd line without equals\r\nkey2=x\r\nkey3=z\r\n\r\n[B]\r\nk=v\r\n"},
        {"append to the last section",
         [](TIniFile &i) { i.WriteInteger("B", "n", -2147483633); },
         "; comment kept\r\n[A]\r\nKey1 = old value\r\nodd line without equals\r\nkey2=x\r\n\r\n[B]\r\nk=v\r\nn=-2147483633\r\n"},
        {"new section at the end",
         [](TIniFile &i) { i.WriteInteger("C", "color", 16777215); },
         "; comment kept\r\n[A]\r\nKey1 = old value\r\nodd line without equals\r\nkey2=x\r\n\r\n[B]\r\nk=v\r\n[C]\r\ncolor=16777215\r\n"},
        {"odd key names are kept exactly",
         [](TIniFile &i) {
             // The trailing blank and, below, the comma belong to the key names and must reach the
             // file. Trimming the name on writing would give "sw_month_pay=1".
             i.WriteString("B", "sw_month_pay ", "1");
             i.WriteString("B", "userfield_0,", "2");
         },
         "; comment kept\r\n[A]\r\nKey1 = old value\r\nodd line without equals\r\nkey2=x\r\n\r\n[B]\r\nk=v\r\nsw_month_pay =1\r\nuserfield_0,=2\r\n"},
        {"Korean text is stored as CP949",
         [](TIniFile &i) { i.WriteString("B", "k", QString::fromUtf8("홍길동똠")); },
         "; comment kept\r\n[A]\r\nKey1 = old value\r\nodd line without equals\r\nkey2=x\r\n\r\n[B]\r\nk=" + K("홍길동똠") + "\r\n"},
    };
    for (const Case &c : cases) {
        Write(before);
        TIniFile ini(path);
        c.write(ini);
        // Compared while ini is still alive: outside a batch a write is on disk when the call
        // returns, not when the object goes.
        EXPECT_EQ(Bytes(), c.after) << c.name;
    }
}

TEST_F(IniTest, CreatesFileAndFolderAndKeepsLineEndings)
{
    // Neither the folder nor the file is there yet; the first write has to make both. With no
    // existing line ending to follow, the new file gets CR LF.
    TIniFile ini(folder.File("newdir/new.ini"));
    ASSERT_TRUE(ini.WriteString("S", "a", "1"));
    ASSERT_TRUE(ini.WriteString("S", "b", "2"));
    EXPECT_EQ(folder.ReadFile("newdir/new.ini"), QByteArray("[S]\r\na=1\r\nb=2\r\n"));

    Write("[S]\na=1"); // a file edited by hand on Linux, no final line break
    TIniFile unix(path);
    unix.WriteString("S", "b", "2");
    // The added line follows the file's own LF, and the last line "a=1" first gets the break it
    // lacked; without it the result would be "a=1b=2".
    EXPECT_EQ(Bytes(), QByteArray("[S]\na=1\nb=2\n"));
}

TEST_F(IniTest, EachObjectReadsTheFileOnceAndWritesKeepOtherProgramsChanges)
{
    Write("[S]\r\na=1\r\n");
    // The counters run on for the whole program, so tests compare differences between two
    // snapshots. This one is taken before the object is constructed and covers a load in the
    // constructor as well as one at the first read.
    const auto before = TIniFile::Counts();
    TIniFile ini(path);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ini.ReadInteger("S", "a", 0), 1);
    EXPECT_EQ(TIniFile::Counts().reads - before.reads, 1);

    Write("[S]\r\na=2\r\n"); // the companion program writes the same file
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 1) << "one object is one look at the file";
    EXPECT_EQ(TIniFile(path).ReadInteger("S", "a", 0), 2) << "the next load sees the change";

    // Our write goes onto the file as it is now: the companion's value stays.
    ASSERT_TRUE(ini.WriteString("S", "b", "x"));
    EXPECT_EQ(Bytes(), QByteArray("[S]\r\na=2\r\nb=x\r\n"));
    // After its own write the object holds the merged contents, so the value it had been reading
    // as 1 is now the companion's 2.
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 2);
}

TEST_F(IniTest, ABatchWritesTheFileOnceAndOnlyWhenItChanges)
{
    const QByteArray start = "[A]\r\nkeep=1\r\n";
    // Spreads 40 keys over the sections S0, S1 and S2 by i % 3 and then changes an existing key.
    // For i = 4 that is k4=4 in S1, the value read back inside the batch below. Running it twice
    // gives the same contents, which the no-change case relies on.
    auto writeAll = [](TIniFile &ini) {
        for (int i = 0; i < 40; ++i)
            ini.WriteInteger(QStringLiteral("S%1").arg(i % 3), QStringLiteral("k%1").arg(i), i);
        ini.WriteString("A", "keep", "2");
    };

    // The same writes one by one give the reference bytes.
    Write(start);
    {
        TIniFile ini(path);
        writeAll(ini);
    }
    const QByteArray oneByOne = Bytes();

    Write(start);
    const auto before = TIniFile::Counts();
    {
        TIniFile ini(path);
        ini.BeginUpdate();
        writeAll(ini);
        EXPECT_EQ(Bytes(), start) << "nothing reaches the disk before the batch ends";
        EXPECT_EQ(ini.ReadInteger("S1", "k4", -1), 4) << "reads see the batch's writes";
        EXPECT_TRUE(ini.EndUpdate());
    }
    auto after = TIniFile::Counts();
    // The 41 writes of the batch make a single write of the file. The two reads allowed below
    // leave room for one load and one more look at the file before it is replaced.
    EXPECT_EQ(after.writes - before.writes, 1);
    EXPECT_LE(after.reads - before.reads, 2);
    // A batch must give the same bytes as single writes, including the order of the new sections
    // and keys.
    EXPECT_EQ(Bytes(), oneByOne);

    // Writing what is already there leaves the file alone: no write, no sync.
    const QDateTime stamp = QFileInfo(path).lastModified();
    const auto inode = InodeOf(path);
    {
        TIniFile ini(path);
        ini.BeginUpdate();
        writeAll(ini);
    } // the batch is written when the object goes
    // Three signs that nothing was written: the counter, the inode and the time stamp. The counter
    // is compared with the snapshot taken after the first batch, since reading through Bytes does
    // not go through TIniFile.
    EXPECT_EQ(TIniFile::Counts().writes, after.writes);
    EXPECT_EQ(InodeOf(path), inode) << "a write would have replaced the file";
    EXPECT_EQ(QFileInfo(path).lastModified(), stamp);
    EXPECT_EQ(Bytes(), oneByOne);

    // A batch left open is written when the object goes.
    {
        TIniFile ini(path);
        ini.BeginUpdate();
        ini.WriteString("A", "keep", "3");
    }
    // No EndUpdate was called above; the destructor finished the batch. A new object is used so
    // that the value comes from the disk.
    EXPECT_EQ(TIniFile(path).ReadInteger("A", "keep", 0), 3);
}

TEST_F(IniTest, UntouchedLinesKeepTheirBytesEvenWhenTheyAreNoText)
{
    // Invalid CP949 (a lone lead byte, 0xFF, a NUL), a lone CR inside a line, a line without
    // '=', a duplicate section and no final line break: all kept as they are.
    const QByteArray odd("[A]\r\nbroken=\x81\xFF\x00z\r\nlone\rcr=1\r\n\x80\x80 no equals\n\r\n[B]\r\nk=v\r\n[a]\r\nx=y", 62);
    // The array is built with its length, 62, because the NUL in the value of "broken" would
    // otherwise end the literal there.
    Write(odd);
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("B", "k", "w"));
    QByteArray want = odd;
    want.replace("k=v", "k=w");
    // The last line still has no break: replacing a value in [B] gives no reason to complete a
    // line elsewhere, unlike appending after it.
    EXPECT_EQ(Bytes(), want);
    // ReadBytes returns the four bytes undecoded, the NUL included; reading them as CP949 text
    // could not give them back.
    EXPECT_EQ(ini.ReadBytes("A", "broken", {}), QByteArray("\x81\xFF\x00z", 4));
}

TEST_F(IniTest, AFileOverTheLimitIsRefusedWithAMessageAndLeftAlone)
{
    QByteArray big = "[S]\r\na=1\r\n";
    big += QByteArray(2 * 1024 * 1024, 'x');
    Write(big);
    QStringList messages;
    // The reporter is shared by all TIniFile objects and holds a reference to the local list, so
    // it has to be taken out before the list goes. No fatal assertion may stand between here and
    // that reset, as it would leave the test early.
    TIniFile::SetProblemReporter([&](const QString &text) { messages << text; });
    const auto before = TIniFile::Counts();
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger("S", "a", 7), 7);
        EXPECT_TRUE(ini.Refused());
        // A refused file fails a single write at once. In a batch the failure is reported by
        // EndUpdate, so callers that batch must check its result.
        EXPECT_FALSE(ini.WriteString("S", "a", "2"));
        ini.BeginUpdate();
        ini.WriteString("S", "b", "3");
        EXPECT_FALSE(ini.EndUpdate());
    }
    // A second object on the same path is refused again but adds no message; the count of one
    // below depends on it.
    EXPECT_TRUE(TIniFile(path).Refused());
    TIniFile::SetProblemReporter({});
    EXPECT_EQ(TIniFile::Counts().reads, before.reads) << "a refused file is not even opened";
    EXPECT_EQ(TIniFile::Counts().writes, before.writes);
    EXPECT_EQ(Bytes(), big);
    ASSERT_EQ(messages.size(), 1) << "told once, however often the file is looked at";
    EXPECT_TRUE(messages.front().contains(QString::fromUtf8("설정 파일이 1 MB보다 커서"))) << messages.front().toStdString();
    EXPECT_TRUE(messages.front().contains(QStringLiteral("t.ini")));

    // Just under the limit is an ordinary file.
    Write("[S]\r\na=1\r\n;" + QByteArray(TIniFile::kMaxFileSize - 13, 'x') + "\r\n");
    // The text before the filler takes 11 bytes and the final break 2, so the file is exactly
    // kMaxFileSize bytes long: the limit itself is still accepted. The path was refused a moment
    // ago, so a refusal must not outlast the size that caused it.
    EXPECT_EQ(TIniFile(path).ReadInteger("S", "a", 7), 1);
}

TEST_F(IniTest, ALineBreakInAValueCannotStartASectionOrKey)
{
    struct Case
    {
        // A run of CR and LF characters becomes one blank, however long it is:
        // "Seoul\r\n\r\nGangnam 12" is stored with a single blank.
        const char *value;
        const char *stored;
    } cases[] = {
        {"a\r\n[RUN_MODE]\r\nx=1", "a [RUN_MODE] x=1"},
        {"a\n[RUN_MODE]\nIS_DEBUG_MODE=1", "a [RUN_MODE] IS_DEBUG_MODE=1"},
        {"a\r[RUN_MODE]\rx=1", "a [RUN_MODE] x=1"},
        {"Seoul\r\n\r\nGangnam 12", "Seoul Gangnam 12"},
        {"\r\nx=1", " x=1"},
    };
    for (const Case &c : cases) {
        Write("[RUN_MODE]\r\nIS_DEBUG_MODE=0\r\n[USER_INFO]\r\naddr1=old\r\n");
        {
            TIniFile ini(path);
            ASSERT_TRUE(ini.WriteString("USER_INFO", "addr1", QString::fromUtf8(c.value)));
            // Section and key names are flattened like values. The name here therefore makes a
            // section of its own, distinct from USER_INFO, and adds two lines: its header and one
            // key.
            ASSERT_TRUE(ini.WriteString("USER_INFO\r\n[X]", "new\nkey", QString::fromUtf8(c.value)));
        }
        const TIniFile ini(path);
        // Reading drops outer blanks, hence trimmed(): the stored " x=1" comes back as "x=1".
        EXPECT_EQ(ini.ReadString("USER_INFO", "addr1", {}), QString::fromUtf8(c.stored).trimmed()) << c.stored;
        EXPECT_EQ(ini.ReadSection("RUN_MODE"), QStringList{"IS_DEBUG_MODE"}) << c.stored;
        EXPECT_EQ(ini.ReadInteger("RUN_MODE", "IS_DEBUG_MODE", -1), 0) << c.stored;
        EXPECT_EQ(ini.ReadSection("USER_INFO"), QStringList{"addr1"}) << c.stored;
        EXPECT_FALSE(ini.SectionExists("X")) << c.stored;
        EXPECT_EQ(Bytes().count('\n'), 6) << c.stored; // the four lines, and two for the odd names
    }
}

TEST_F(IniTest, RawBytesRoundTrip)
{
    TIniFile ini(path);
    const QByteArray raw("\xB0\x9C\xFE\x81", 4); // not valid CP949 text
    ini.WriteBytes("S", "pwd", raw);
    EXPECT_EQ(ini.ReadBytes("S", "pwd", {}), raw);
}

TEST_F(IniTest, FixedFieldsCutTextsOnAWholeCharacterAndNumbersToOneByte)
{
    Write("[S]\r\nname=" + K("가나다") + "\r\nascii=abcdef\r\nflag=300\r\nminus=-1\r\nsmall=7\r\n");
    const TIniFile ini(path);
    struct Case
    {
        const char *key;
        // The width counts CP949 bytes including one for a terminator. "가나다" takes 6 bytes and
        // fits in 7; width 6 leaves 5 bytes, which hold two whole syllables, not two and a half.
        // The default is cut too: "default" at width 4 gives "def".
        int width;
        const char *expected; // UTF-8
    };
    for (const Case &c : {Case{"name", 7, "가나다"}, Case{"name", 6, "가나"}, Case{"name", 5, "가나"},
                          Case{"name", 4, "가"}, Case{"ascii", 4, "abc"}, Case{"missing", 4, "def"}}) {
        EXPECT_EQ(ini.ReadField("S", c.key, "default", c.width), QString::fromUtf8(c.expected))
            << c.key << " " << c.width;
    }
    // Numbers keep their low byte: 300 - 256 = 44, and -1 becomes 255. Nothing is clamped to the
    // range.
    EXPECT_EQ(ini.ReadByte("S", "flag", 0), 44);
    EXPECT_EQ(ini.ReadByte("S", "minus", 0), 255);
    EXPECT_EQ(ini.ReadByte("S", "small", 0), 7);
    EXPECT_EQ(ini.ReadByte("S", "missing", 1), 1);
}

TEST_F(IniTest, APrivateFileIsNeverReadableByOthers)
{
    const auto others =
        QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;
    // With this mask an ordinary new file is readable by everybody, so a private result must come
    // from TIniFile and not from a strict mask of the test's surroundings. The mask belongs to the
    // whole process and has to be restored at the end.
    const mode_t oldMask = ::umask(022);
    struct Case
    {
        const char *name;
        bool exists;
        TIniFile::Access access;
        // A save that changes no byte normally leaves the file alone, but opened as Private the
        // file must still lose the rights of others.
        bool sameValue; // the write leaves the bytes as they are
        bool readableByOthers;
    };
    for (const Case &c : {Case{"new private file", false, TIniFile::Access::Private, false, false},
                          Case{"shared private file", true, TIniFile::Access::Private, false, false},
                          Case{"shared file, same value", true, TIniFile::Access::Private, true, false},
                          Case{"new shared file", false, TIniFile::Access::Shared, false, true},
                          Case{"shared file stays shared", true, TIniFile::Access::Shared, false, true}}) {
        SCOPED_TRACE(c.name);
        // A file left by the previous case would pass its permissions on and make a "new file"
        // case meaningless.
        QFile::remove(path);
        if (c.exists) {
            Write("[S]\r\npwd=old\r\n");
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                            QFileDevice::ReadOther);
        }
        {
            TIniFile ini(path, c.access);
            ini.BeginUpdate();
            ini.WriteString("S", "pwd", c.sameValue ? "old" : "secret");
            EXPECT_TRUE(ini.EndUpdate());
        }
        EXPECT_EQ((QFileInfo(path).permissions() & others) != 0, c.readableByOthers);
        EXPECT_EQ(Bytes(), c.sameValue ? QByteArray("[S]\r\npwd=old\r\n") : QByteArray("[S]\r\npwd=secret\r\n"));
    }
    ::umask(oldMask);
}

} // namespace

// An editor that saves UTF-8 (Notepad, gedit with "BOM") puts EF BB BF before the first
// section header; the section must still be found, its text read as UTF-8, and a save must
// keep the file the editor's: mark and encoding included.
TEST_F(IniTest, AFileSavedWithAUtf8ByteOrderMarkKeepsItsFirstSection)
{
    // The Korean text here is plain UTF-8 from the source, not K(): the mark decides the encoding
    // of the whole file.
    Write("\xEF\xBB\xBF[CTI_INFO]\r\ncti_ddd=031\r\ncti_mypbx_id=" + QByteArray("관리자") +
          "\r\n[OTHER]\r\nk=1\r\n");
    {
        const TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("CTI_INFO", "cti_ddd", "02"), "031");
        EXPECT_EQ(ini.ReadString("CTI_INFO", "cti_mypbx_id", ""), QString::fromUtf8("관리자"));
        EXPECT_TRUE(ini.SectionExists("CTI_INFO"));
        EXPECT_EQ(ini.ReadSection("CTI_INFO"), QStringList({"cti_ddd", "cti_mypbx_id"}));
        EXPECT_EQ(ini.ReadInteger("OTHER", "k", 0), 1);
    }
    TIniFile ini(path);
    ASSERT_TRUE(ini.WriteString("CTI_INFO", "cti_ddd", QString::fromUtf8("똠02")));
    // The new value is stored as UTF-8 too. CP949 bytes for 똠 would leave the file in two
    // encodings under one mark.
    EXPECT_EQ(Bytes(), "\xEF\xBB\xBF[CTI_INFO]\r\ncti_ddd=" + QByteArray("똠02") + "\r\ncti_mypbx_id=" +
                           QByteArray("관리자") + "\r\n[OTHER]\r\nk=1\r\n");
}

// Random bytes under the settings file's name read as defaults with a message that says
// so; the first save keeps the damaged file beside the new one instead of silently
// replacing it. A stray control byte inside a real settings file is no damage.
TEST_F(IniTest, ADamagedFileIsToldAndKeptAsideOnTheFirstSave)
{
    QByteArray noise;
    // A fixed seed gives the same noise on every run, so a failure can be repeated. The top byte
    // is taken because the low bits of such a generator repeat in short cycles.
    quint32 x = 12345;
    for (int i = 0; i < 4096; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 24);
    }
    struct Case
    {
        const char *what;
        QByteArray bytes;
        // Damaged means that there is content but no section to be found. A file of comments alone
        // is not damaged, and neither is one with a section and a control byte in a value.
        bool damaged;
    } cases[] = {
        {"random bytes", noise, true},
        {"text without any section", "user_id=admin\r\nname=x\r\n", true},
        {"a settings file with a NUL in a value", QByteArray("[A]\r\nk=\x01\x00z\r\n", 12), false},
        {"only comments", "; nothing yet\r\n", false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case its own file: a refused file is told once per run.
        const QString name = QStringLiteral("system/d%1.ini").arg(++n);
        const QString file = folder.File(name);
        folder.WriteFile(name, c.bytes);
        QStringList messages;
        TIniFile::SetProblemReporter([&](const QString &text) { messages << text; });
        {
            TIniFile ini(file);
            EXPECT_EQ(ini.ReadInteger("A", "n", 7), 7);
            // The save succeeds for a damaged file as well, unlike for one over the size limit:
            // the old bytes are set aside and a new file is begun.
            EXPECT_TRUE(ini.WriteInteger("A", "n", 5));
        }
        TIniFile::SetProblemReporter({});
        EXPECT_EQ(TIniFile(file).ReadInteger("A", "n", 7), 5);
        if (c.damaged) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].contains(QString::fromUtf8("손상"))) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].contains(QFileInfo(file).fileName() + ".damaged")) << messages[0].toStdString();
            EXPECT_EQ(folder.ReadFile(name + ".damaged"), c.bytes);
            EXPECT_TRUE(folder.ReadFile(name).startsWith("[A]")) << "a fresh file, not the noise with a section added";
        } else {
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_FALSE(QFile::exists(file + ".damaged"));
            // The first three bytes show that an undamaged file was extended and not begun anew.
            EXPECT_TRUE(folder.ReadFile(name).startsWith(c.bytes.left(3)));
        }
    }
}

// The save that follows a refused file says why it was not saved, never "read-only"; once the
// refusal has been shown in a box, which says that nothing goes into the file, it says nothing.
TEST_F(IniTest, TheSaveFailureNamesTheRealCause)
{
    Write("[S]\r\na=1\r\n" + QByteArray(2 * 1024 * 1024, 'x'));
    TIniFile::SetProblemReporter({}); // no box: the refusal only logged
    const QString tooLarge = TIniFile::WriteFailureText(path);
    EXPECT_TRUE(tooLarge.contains(QString::fromUtf8("1 MB보다 커서"))) << tooLarge.toStdString();
    EXPECT_FALSE(tooLarge.contains(QString::fromUtf8("읽기 전용"))) << tooLarge.toStdString();

    // A second file, because the program remembers which files it has already told about; t.ini
    // has had its refusal above.
    folder.WriteFile("system/told.ini", "[S]\r\na=1\r\n" + QByteArray(2 * 1024 * 1024, 'x'));
    QStringList boxes;
    TIniFile::SetProblemReporter([&boxes](const QString &text) { boxes << text; });
    const QString afterTheBox = TIniFile::WriteFailureText(folder.File("system/told.ini"));
    // The program's own reporter again, as the other tests have it.
    TIniFile::SetProblemReporter([](const QString &text) { ShowMessage(text); });
    // The reporter that refers to boxes is already replaced at this point, so a failure here,
    // which leaves the test, cannot leave it behind. The single box came from WriteFailureText
    // itself, which looks at the file and so meets the refusal.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("저장하지 않습니다"))) << boxes[0].toStdString();
    EXPECT_EQ(afterTheBox, QString());

    Write("[S]\r\na=1\r\n");
    // With nothing wrong in size, the text falls back to the read-only explanation and names the
    // file.
    const QString plain = TIniFile::WriteFailureText(path);
    EXPECT_TRUE(plain.contains(QString::fromUtf8("읽기 전용")));
    EXPECT_TRUE(plain.contains("t.ini"));
}
