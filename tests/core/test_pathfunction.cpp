// Path, text and program helpers.
#include "TestSupport.h"

#include "core/text/Unnetworktext.h"
#include "core/platform/ProgramStart.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Uncodec.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/Process.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/SystemFolder.h"
#include "core/platform/RemovableDrive.h"
#include "core/ui/Uncomboitems.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

TEST(Codec, Cp949RoundTripIncludesExtensionSyllables)
{
    // The blank-separated mix puts one-byte and two-byte characters side by side: four syllables
    // are 8 bytes, " abc " adds 5 and ☞ adds 2, which is the 15 that Cp949Length has to return.
    const QString text = QString::fromUtf8("홍길동똠 abc ☞");
    // The last pair, 8c63, is 똠. Its second byte 0x63 lies in the ASCII range, so code that looks
    // for double-byte characters by the high bit alone would misread it.
    EXPECT_EQ(ToCp949(QString::fromUtf8("홍길동똠")).toHex(), QByteArray("c8abb1e6b5bf8c63"));
    EXPECT_EQ(FromCp949(ToCp949(text)), text);
    EXPECT_EQ(Cp949Length(text), 15);
}

TEST(CutTextBytes, CutsOnWholeCharacters)
{
    // The limit n counts CP949 bytes although the literals are UTF-8: 가 takes three bytes in the
    // source and two against the limit. So "가나다라" with 5 keeps 가나 (4 bytes), because a third
    // syllable would need 6.
    struct Case
    {
        const char *text;
        int n;
        const char *want;
    } cases[] = {
        {"abcdefg가나", 8, "abcdefg"},   // byte 8 is a lead byte: 7 kept
        {"abcdefgh가", 8, "abcdefgh"},   // ASCII: 8 kept
        {"abcdef가나", 8, "abcdef가"},   // the character ends on byte 8
        {" abc ", 8, "abc"},             // short, trimmed
        {"가나다라", 5, "가나"},
        {"똠똠똠", 3, "똠"},             // UHC extension syllables are double-byte too
        {"\t가 \r\n", 10, "가"},         // control characters trimmed
        {"abc", 0, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CutTextBytes(QString::fromUtf8(c.text), c.n), QString::fromUtf8(c.want)) << c.text << " " << c.n;
    // A trail byte may look like a lead byte; only walking from the start tells them apart.
    const QByteArray bytes = ToCp949(QString::fromUtf8("a똠b"));
    // The bytes are 61 8c 63 62. A cut at 2 would end on the lead byte 8c, so it falls back to 1;
    // a cut at 3 ends on the trail byte 63 and keeps the pair whole.
    EXPECT_EQ(CutCp949Bytes(bytes, 2), QByteArray("a"));
    EXPECT_EQ(CutCp949Bytes(bytes, 3), ToCp949(QString::fromUtf8("a똠")));
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own program
// folder and files written by one test are not seen by the next.
class PathTest : public ::testing::Test
{
protected:
    TempProgramFolder folder;
};

TEST_F(PathTest, StoredPathsResolveUnderTheProgramFolder)
{
    // "Sub" and "Logo.jpg" exist in mixed case on purpose. The table asks for them as "sub" and
    // "logo.jpg", and the result has to carry the spelling found on disk, since a case-sensitive
    // file system would not open the other one.
    QDir(folder.Path()).mkpath("system/Sub");
    folder.WriteFile("system/Logo.jpg", "x");
    const QString root = folder.Path();
    struct Case
    {
        // A name that does not exist yet keeps the spelling it was given, as Tarnwick.ini, x.ini
        // and Backup do here; the "system" folder is spelled in lower case in either event. A
        // trailing backslash survives as a slash.
        QString stored, want;
    } cases[] = {
        {".\\System\\Tarnwick.ini", root + "system/Tarnwick.ini"}, // one folder whatever its case
        {"System\\logo.jpg", root + "system/Logo.jpg"},
        {".\\SYSTEM\\sub\\x.ini", root + "system/Sub/x.ini"},
        {".\\Backup\\", root + "Backup/"},
        {"/etc/hostname", "/etc/hostname"},
        {"c:\\voip_fail.txt", root + "voip_fail.txt"}, // a drive root stands for the program folder
        {"x", root + "x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetExeRelativePath(c.stored), c.want) << c.stored.toStdString();

    // The base may or may not end in a slash; the joined path has exactly one separator in both
    // cases. An empty base means the program folder.
    EXPECT_EQ(JoinPath(root + "a/", "b.txt"), root + "a/b.txt");
    EXPECT_EQ(JoinPath(root + "a", "b.txt"), root + "a/b.txt");
    EXPECT_EQ(JoinPath(QString(), ".\\System\\t.ini"), root + "system/t.ini");
    // Of the second argument just the file name counts: c:\pics is dropped, and Logo.jpg is looked
    // for under the given sub folder.
    EXPECT_EQ(GetExeSubPath("System", "c:\\pics\\Logo.jpg"), root + "system/Logo.jpg");
    EXPECT_EQ(GetExeSubPath(QString(), "Data_Voice"), root + "Data_Voice");
    EXPECT_EQ(BuildExeSubPath(".\\System", "timealram.ini"), root + "system/timealram.ini");
}

// "system" and "System" are one folder: a twin of another case merges into "system", what
// cannot move is named and stays, a link is not followed, and a settings folder made anew is
// spelled "system" whatever case the path was written in.
TEST_F(PathTest, OneSettingsFolderWhateverItsCase)
{
    const QString root = folder.Path();
    // Empties the program folder between the cases, so that the folder listings compared below
    // hold nothing of the case before.
    auto reset = [&] {
        for (const QString &entry : QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            const QFileInfo info(root + entry);
            // A link must be unlinked as a file. Removing it recursively as a folder would go
            // through it and delete the contents of its target, here the x.wav that has to survive
            // to the end of the test.
            if (info.isSymLink() || info.isFile())
                QFile::remove(root + entry);
            else
                QDir(root + entry).removeRecursively();
        }
    };
    // The listing is sorted with regard to case, capitals first, which is why the expected texts
    // read "System system" and put Tarnwick.ini before alram01.wav.
    auto entries = [&](const QString &sub) {
        return QDir(root + sub).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name).join(' ');
    };
    QTemporaryDir elsewhere;
    struct Case
    {
        const char *what;
        std::function<void()> prepare;
        // After the merge, top lists the program folder and system lists the settings folder; left
        // holds the paths the merge could not move, relative to the program folder.
        QString top, system, left;
    } cases[] = {
        {"sounds beside the settings",
         [&] {
             folder.WriteFile("system/Tarnwick.ini", "[A]");
             folder.WriteFile("system/alram01.wav", "RIFF alarm");
             // Same name and same bytes as the file in "system": the twin copy is dropped without
             // being reported, so "System" ends up empty and disappears.
             folder.WriteFile("System/alram01.wav", "RIFF alarm");
             folder.WriteFile("System/cti_bell_00.wav", "RIFF bell");
             folder.WriteFile("System/logo.jpg", "jpg");
         },
         "system", "Tarnwick.ini alram01.wav cti_bell_00.wav logo.jpg", ""},
        {"only the other spelling",
         [&] { folder.WriteFile("SYSTEM/Tarnwick.ini", "[A]"); }, "system", "Tarnwick.ini", ""},
        {"a file of that name with other bytes stays where it is",
         [&] {
             folder.WriteFile("system/history_temp.txt", "mine");
             // The names differ in case only, so the two files count as the same one. As their
             // bytes differ, neither may overwrite the other: the older one stays and is named,
             // while logo.jpg beside it still moves.
             folder.WriteFile("System/History_Temp.txt", "older");
             folder.WriteFile("System/logo.jpg", "jpg");
         },
         "System system", "history_temp.txt logo.jpg", "System/History_Temp.txt"},
        {"a link of the other spelling is not followed",
         [&] {
             folder.WriteFile("system/Tarnwick.ini", "[A]");
             // The link points to a folder outside the program folder. It stays in place and is
             // not reported as left over, and its x.wav must not turn up in "system".
             QFile::link(elsewhere.path(), root + "System");
             QFile(elsewhere.filePath("x.wav")).open(QIODevice::WriteOnly);
         },
         "System system", "Tarnwick.ini", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        c.prepare();
        QStringList left = platform::MergeSystemFolders(root);
        left.replaceInStrings(root, QString());
        EXPECT_EQ(left.join(' '), c.left);
        EXPECT_EQ(entries(QString()), c.top);
        EXPECT_EQ(entries("system"), c.system);
        // In the last two cases an entry spelled exactly "System" is still there, yet the path has
        // to lead to "system". An exact match must not win over the settled spelling.
        EXPECT_EQ(GetExeRelativePath("System\\logo.jpg"), root + "system/logo.jpg");
    }
    EXPECT_TRUE(QFile::exists(elsewhere.filePath("x.wav")));

    // No settings folder yet: a file written through either spelling makes "system".
    reset();
    QComboBox combo;
    combo.addItem("0212345678");
    // The folder was just emptied, so saving has to create the settings folder itself before it
    // can write the file.
    SaveComboItems(&combo, ".\\System\\history_temp.txt");
    QFile made(GetExeRelativePath("System\\cti_defaultinfo.ini"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(made).absolutePath()));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    EXPECT_EQ(entries(QString()), "system");
}

TEST_F(PathTest, SettingsAreFoundFromAnyCurrentDirectory)
{
    folder.WriteFile("system/Tarnwick.ini", "[A]\r\nk=1\r\n");
    const QString old = QDir::currentPath();
    // From the root directory a relative ".\system" would lead nowhere, so reading 1 instead of
    // the default 0 proves that the path was built from the program folder.
    QDir::setCurrent("/");
    EXPECT_EQ(TIniFile(GetExeRelativePath(".\\system\\Tarnwick.ini")).ReadInteger("A", "k", 0), 1);
    SetCurrentDirToExe();
    // The current directory is reported with links resolved, while the temporary folder may have
    // been reached through one, so the expected side is made canonical as well.
    EXPECT_EQ(QDir::currentPath() + '/', QDir(folder.Path()).canonicalPath() + '/');
    // The current directory belongs to the whole process; without this, later tests would inherit
    // it.
    QDir::setCurrent(old);
}

TEST(FileNamePart, Table)
{
    struct Case
    {
        // Both separators count, and a path ending in one has no file name part: "c:\dir\" gives
        // an empty text, not "dir".
        const char *path, *want;
    } cases[] = {{"abc.txt", "abc.txt"}, {"c:\\a\\b.jpg", "b.jpg"}, {"/x/y/z", "z"}, {"c:\\dir\\", ""}, {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(GetFileNamePart(c.path), QString(c.want)) << c.path;
}

TEST(Scramble, RoundTripsThroughTheSettingsFile)
{
    TempProgramFolder folder;
    TIniFile ini(folder.File("system/Tarnwick.ini"));
    // Quotes, blanks at either end and "=" are what an INI reader might strip or split on; the
    // Korean texts need more than one byte per character, and the empty text must come back empty
    // too.
    const char *passwords[] = {"secret", "1234", "a b", "\"quoted\"", " lead", "trail ", "비밀번호", "암호똠x", "x=y", ""};
    for (const char *p : passwords) {
        const QString plain = QString::fromUtf8(p);
        ini.WriteBytes("USER_INFO", "user_pwd", ScrambleText(plain));
        const QByteArray stored = ini.ReadBytes("USER_INFO", "user_pwd", {});
        EXPECT_EQ(DecodeStoredPassword(stored), plain) << p;
    }
    // ASCII passwords keep the classic one-byte form: same length, no letter or digit first.
    const QByteArray classic = ScrambleText("abc123");
    EXPECT_EQ(classic.size(), 6);
    EXPECT_EQ(UnscrambleText(classic, 6), "abc123");
    EXPECT_GE(static_cast<unsigned char>(classic[0]), 0x80); // never an ASCII letter or digit
    // A value written by hand in plain text is taken as it stands.
    EXPECT_EQ(DecodeStoredPassword("plain1"), "plain1");
    // One plain value starts with a letter and one with a digit. A scrambled ASCII password starts
    // at 0x80 or above, so neither of them can be taken for one.
    EXPECT_EQ(DecodeStoredPassword("9lives"), "9lives");
}

TEST(MessageResultText, Table)
{
    struct Case
    {
        // The leading number decides, so "100xyz" reads as 100. Codes without a text, an empty
        // code and one with no number all give an empty text instead of an error.
        const char *code, *want;
    } cases[] = {{"504", "일일 최대 전송량 초과"}, {"100", "MMSC 전달 성공"}, {"100xyz", "MMSC 전달 성공"},
                 {"901", "결과대기 시간초과"},    {"204", ""},               {"0", ""},
                 {"", ""},                         {"abc", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(GetMessageResultText(c.code), QString::fromUtf8(c.want)) << c.code;
}

TEST(ResolveHost, OnlyNamesStartingWithALetterAreLookedUp)
{
    EXPECT_EQ(ResolveHostAddress("192.168.0.5"), "192.168.0.5");
    EXPECT_EQ(ResolveHostAddress("localhost"), "127.0.0.1");
    // The top-level name "invalid" is reserved and never resolves, so this is the failing lookup:
    // the name itself comes back, not an empty text.
    EXPECT_EQ(ResolveHostAddress("no-such-host.invalid"), "no-such-host.invalid");
    const QString longName = QString(40, 'a');
    EXPECT_EQ(ResolveHostAddress(longName), longName);
}

TEST(RemovableDrive, BusTypeFromTheDeviceTree)
{
    QTemporaryDir sys;
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sys.path()).constData(), &st), 0);
    // Rebuilds the sysfs entry of a block device, dev/block/major:minor, for the device that holds
    // the temporary folder. The same folder then serves both as the file asked about and as the
    // sysfs root.
    const QString dev = QStringLiteral("%1/dev/block/%2:%3").arg(sys.path()).arg(major(st.st_dev)).arg(minor(st.st_dev));
    struct Case
    {
        const char *devicePath;
        int want;
    } cases[] = {
        {"devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", platform::BusUsb},
        {"devices/pci0000:00/0000:00:1e.0/fw0/fw0.0/block/sdc", platform::BusIeee1394},
        {"devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda2", platform::BusOther},
    };
    QDir().mkpath(sys.path() + "/dev/block");
    for (const Case &c : cases) {
        const QString target = sys.path() + '/' + c.devicePath;
        QDir().mkpath(target);
        // A link cannot be made over an existing name, so the one of the previous case goes first.
        // In the first round there is nothing to remove and the result is ignored.
        QFile::remove(dev);
        ASSERT_TRUE(QFile::link(target, dev));
        EXPECT_EQ(platform::GetDriveBusType(sys.path(), sys.path()), c.want) << c.devicePath;
    }
    QFile::remove(dev);
    // Two ways to know nothing: the device has no entry under the sysfs root, or the file itself
    // cannot be examined. Both give BusUnknown and not BusOther.
    EXPECT_EQ(platform::GetDriveBusType(sys.path(), sys.path()), platform::BusUnknown);
    EXPECT_EQ(platform::GetDriveBusType("/no/such/file", sys.path()), platform::BusUnknown);
}

TEST(RemovableDrive, AskedOncePerRun)
{
    ResetRemovableBusCache();
    // The answer depends on the machine that runs the test, so no value is expected, just the same
    // one from the second call.
    const bool first = IsProgramOnRemovableBus();
    EXPECT_EQ(IsProgramOnRemovableBus(), first);
}

TEST_F(PathTest, RunProgramPassesArgumentsWithoutAShell)
{
    // A stand-in sibling program that writes its arguments, one per line.
    folder.WriteFile("Sibling", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args.txt\"\n");
    // The script is started as a program of its own, which needs the execute permission.
    QFile::setPermissions(folder.File("Sibling"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Blanks, quotes, $( ), ";" and "|" would be split or evaluated on a shell's command line.
    // Here each of the five entries has to arrive as one argument, unchanged.
    const QStringList args = {"PARAM_TODAY", "two words", "it's \"quoted\"", "$(touch pwned)", "a;b|c"};
    // The ".exe" name finds the sibling without that suffix. args.txt is read right afterwards, so
    // with true as the last argument the call must not return before the program has ended; a
    // result other than 0 means it ran.
    EXPECT_NE(RunProgram("Sibling.exe", args, true), 0);
    EXPECT_EQ(QString::fromUtf8(folder.ReadFile("args.txt")), args.join('\n') + '\n');
    EXPECT_FALSE(QFile::exists(folder.File("pwned")));
    EXPECT_EQ(RunProgram("Missing.exe", {}, true), 0);
}

TEST_F(PathTest, ComboItemsRoundTripAsCp949Lines)
{
    QComboBox combo;
    combo.addItems({QString::fromUtf8("010-1234-5678 홍길동"), "02-555-0000"});
    SaveComboItems(&combo, ".\\System\\history_temp.txt");
    // Each line ends in CR LF, the last one included, and the text is stored as CP949 rather than
    // UTF-8.
    EXPECT_EQ(folder.ReadFile("system/history_temp.txt"), ToCp949(QString::fromUtf8("010-1234-5678 홍길동\r\n02-555-0000\r\n")));
    QComboBox loaded;
    // Loading replaces what the box held: the count below is 2, where appending would make it 3.
    loaded.addItem("old");
    LoadComboItems(&loaded, ".\\System\\history_temp.txt");
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(loaded.itemText(0), QString::fromUtf8("010-1234-5678 홍길동"));
    LoadComboItems(&loaded, ".\\System\\none.txt"); // missing file: left alone
    EXPECT_EQ(loaded.count(), 2);
}

} // namespace
