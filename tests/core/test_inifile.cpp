// The settings files must stay byte-compatible with what the Windows programs read and write.
#include "TestSupport.h"

#include "core/text/Uncodec.h"
#include "core/settings/Uninifile.h"

namespace {

QByteArray K(const char *utf8)
{
    return ToCp949(QString::fromUtf8(utf8));
}

class IniTest : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    QString path = folder.File("system/t.ini");
    void Write(const QByteArray &bytes) { folder.WriteFile("system/t.ini", bytes); }
    QByteArray Bytes() const { return folder.ReadFile("system/t.ini"); }
};

TEST_F(IniTest, Reads)
{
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
        const char *key;
        int def, want;
    } ints[] = {{"num", 0, -12}, {"bad", 7, 7}, {"empty", 5, 5}, {"missing", 3, 3}, {"hex", 0, 255}, {"hex2", 0, 16}};
    for (const IntCase &c : ints)
        EXPECT_EQ(ini.ReadInteger("USER_INFO", c.key, c.def), c.want) << c.key;

    EXPECT_TRUE(ini.SectionExists("Other"));
    EXPECT_FALSE(ini.SectionExists("none"));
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
        EXPECT_EQ(Bytes(), c.after) << c.name;
    }
}

TEST_F(IniTest, CreatesFileAndFolderAndKeepsLineEndings)
{
    TIniFile ini(folder.File("newdir/new.ini"));
    ASSERT_TRUE(ini.WriteString("S", "a", "1"));
    ASSERT_TRUE(ini.WriteString("S", "b", "2"));
    EXPECT_EQ(folder.ReadFile("newdir/new.ini"), QByteArray("[S]\r\na=1\r\nb=2\r\n"));

    Write("[S]\na=1"); // a file edited by hand on Linux, no final line break
    TIniFile unix(path);
    unix.WriteString("S", "b", "2");
    EXPECT_EQ(Bytes(), QByteArray("[S]\na=1\nb=2\n"));
}

TEST_F(IniTest, NothingIsCached)
{
    Write("[S]\r\na=1\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 1);
    Write("[S]\r\na=2\r\n"); // the companion program writes the same file
    EXPECT_EQ(ini.ReadInteger("S", "a", 0), 2);
}

TEST_F(IniTest, RawBytesRoundTrip)
{
    TIniFile ini(path);
    const QByteArray raw("\xB0\x9C\xFE\x81", 4); // not valid CP949 text
    ini.WriteBytes("S", "pwd", raw);
    EXPECT_EQ(ini.ReadBytes("S", "pwd", {}), raw);
}

} // namespace
