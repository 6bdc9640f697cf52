// Tests of unit Unsettings: the user record of Tarnwick.ini and version.ini, the groups
// with loaders of their own, the branding and browser files and the registry values.
// Files are compared byte for byte: the order of the keys a saver writes into a new file
// is part of the format other programs (the companion, older installations) rely on.
#include "core/settings/Unsettings.h"

#include "core/text/Uncodec.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/Registry.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A fixture text written in UTF-8 with '\n' line ends, as it lies on disk: CP949 bytes
// with CR LF line ends.
QByteArray Ini(const char *utf8)
{
    QByteArray bytes = ToCp949(QString::fromUtf8(utf8));
    bytes.replace("\n", "\r\n");
    return bytes;
}

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

std::string S(const QString &text)
{
    return text.toStdString();
}

// Shows CP949 file bytes readably when a comparison fails.
std::string Shown(const QByteArray &bytes)
{
    return FromCp949(bytes).replace(QLatin1String("\r\n"), QLatin1String("\\r\\n\n")).toStdString();
}

#define EXPECT_FILE_EQ(actual, expected) EXPECT_EQ(Shown(actual), Shown(expected))

// The key's value (raw bytes) in a file laid out the way the savers write it.
QByteArray ValueOf(const QByteArray &file, const QByteArray &key)
{
    for (const QByteArray &line : file.split('\n')) {
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1).chopped(line.endsWith('\r') ? 1 : 0);
    }
    return {};
}

const QDateTime kNow(QDate(2024, 3, 15), QTime(9, 41, 27));

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<TempProgramFolder>();
        // The registry substitute and the program search of the tool links must not reach
        // the machine's own settings and programs.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, registryDir.path());
        oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(pathDir.path()));
        SetSettingsClock(kNow);
        SetSettingsScreenWidth(1280);
    }

    void TearDown() override
    {
        SetSettingsClock(QDateTime());
        SetSettingsScreenWidth(0);
        qputenv("PATH", oldPath);
        folder.reset();
    }

    void WriteIni(const char *utf8) { folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), Ini(utf8)); }
    QByteArray TarnwickIni() const { return folder->ReadFile(QStringLiteral("system/Tarnwick.ini")); }

    // An executable file, as an installed program would be.
    void Install(const QString &path) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    std::unique_ptr<TempProgramFolder> folder;
    QTemporaryDir registryDir;
    QTemporaryDir pathDir;
    QByteArray oldPath;
};

// The file SaveUserSettings writes into an empty program folder for a freshly loaded
// record: every key in the writer's order, with its default ("%HOME%" is the program
// folder). This text is what fixes the order.
const char *const kDefaultTarnwickIni = R"([USER_INFO]
name=
office=
regno=
zip=
ddd=
addr1=
addr2=
utel=
ufax=
uphon=
user_id=
user_pwd=
www=
email=
com_mode=1
is_tel_autoform=1
is_excel_export_mode=0
is_zipmode=0
is_autoupgrade=1
is_shownotice=1
is_end_autobackup=1
is_pic_preview=1
is_daily_grid_line_view=1
is_daily_show_month=1
is_daily_show_marryday=1
is_daily_show_birthday=1
is_daily_show_userday0=1
is_daily_show_userday1=1
is_daily_show_familyday=1
is_daily_show_specialday=1
is_daily_show_specdate=1
is_daily_tidewatch_show=0
is_ddname_autoadd=0
is_daily_tidewatch_birthday=1
is_daily_tidewatch_marryday=1
is_daily_tidewatch_userday=1
backup_days=7
backup_lastdate=2024-03-15
upgrade_lastcheckdate=2024-03-15
tide_watch_lastdate=2010-01-01
listmemo_sort_index=1
default_ddd=02
prn_label_default=집
prn_jonching_default=귀하
com_host=
com_port=21
com_id=
com_pwd=
batang=
version=Ver:01.00_2014/03/01:0
dbchange_show=0
show_tbbase=1
show_tbsystem=0
show_commode=0
show_save_id=0
show_save_pwd=0
show_login_pwd=1
show_config_pwd=0
show_tongjang_pwd=0
show_daily_birthday=1
phonebook_name=%HOME%Database/phonebook.trv
list_starting_maxlist=전체자료
list_pnbottom_height=150
list_photo_width=170
list_pc_mode=0
list_fixed_col=0
list_sort_mode=1
working_photo_path=%HOME%Doc
zipcode_seekmode=1
[CID_INFO]
is_cid=0
[USER_FIELD_INFO]
userdate_0=
userdate_1=
userfield_0=
userfield_1=
userfield_2=
userfield_3=
userfield_4=
[MENU_TOOLS]
toolbar_batang_mode=1
toolbar_batang_img=
toolbar_batang_color=-2147483633
[LINK_TOOLS]
tb_link_0=
tb_link_1=
tb_link_2=
tb_link_3=
tb_link_4=
tb_link_5=https://mail.naver.com
tb_link_6=
tb_link_7=
tb_link_8=
tb_link_9=
tb_link_10=
tb_link_11=
tb_link_12=
tb_link_13=
tb_link_14=
tb_link_15=
tb_link_16=
tb_link_17=
tb_link_18=
tb_link_19=
[FORM_INFO]
form_edit_position=1
newdata_point=0
[GRID_FONT]
NAME_FCOLOR=0
NAME_BCOLOR=16777215
CONCERN_FCOLOR=0
CONCERN_BCOLOR=16777215
OFFICE_FCOLOR=0
OFFICE_BCOLOR=16777215
HPHONE_FCOLOR=0
HPHONE_BCOLOR=16777215
TELH_FCOLOR=0
TELH_BCOLOR=16777215
TELO_FCOLOR=0
TELO_BCOLOR=16777215
FONT_NAME=맑은 고딕
FONT_SIZE=10
FONT_BOLD=0
[PHOTO_PATH_INFO]
photo_path_man=%HOME%Photo
photo_path_man_etc=%HOME%Photo
)";

QByteArray DefaultTarnwickIni(const QString &home)
{
    QByteArray bytes = Ini(kDefaultTarnwickIni);
    bytes.replace("%HOME%", ToCp949(home));
    return bytes;
}

// ------------------------------------------------------------------ the whole record

TEST_F(SettingsTest, NoFilesGiveEveryDefault)
{
    // Also without the "system" folder: the loaders never need the files to exist.
    for (bool withSystemFolder : {true, false}) {
        SCOPED_TRACE(withSystemFolder ? "empty system folder" : "no system folder");
        if (!withSystemFolder)
            QDir(folder->File(QStringLiteral("system"))).removeRecursively();

        UserSettings s;
        LoadUserSettings(s);

        const std::vector<std::pair<const char *, std::pair<QString, QString>>> texts = {
            {"office", {s.office, ""}},
            {"user_pwd", {s.user_pwd, ""}},
            {"com_port", {s.com_port, "21"}},
            {"FONT_NAME", {s.FONT_NAME, U("맑은 고딕")}},
            {"prn_label_default", {s.prn_label_default, U("집")}},
            {"prn_jonching_default", {s.prn_jonching_default, U("귀하")}},
            {"default_ddd", {s.default_ddd, "02"}},
            {"backup_lastdate", {s.backup_lastdate, "2024-03-15"}},
            {"upgrade_lastcheckdate", {s.upgrade_lastcheckdate, "2024-03-15"}},
            {"tide_watch_lastdate", {s.tide_watch_lastdate, "2010-01-01"}},
            {"notice_lastcheckdate", {s.notice_lastcheckdate, "202403050941"}},
            {"phonebook_name", {s.phonebook_name, folder->Path() + "Database/phonebook.trv"}},
            {"version", {s.version, "Ver:01.00_2014/03/01:0"}},
            {"upgrade host", {s.upgrade_host, "ftp.kestrelon.co.kr"}},
            {"userid", {s.userid, "TarnwickId"}},
            {"port", {s.port, "2002"}},
            {"list_starting_maxlist", {s.list_starting_maxlist, U("전체자료")}},
            // Folders default to the program folder's own, never to a drive root.
            {"working_photo_path", {s.working_photo_path, folder->Path() + "Doc"}},
            {"photo_path_man", {s.photo_path_man, folder->Path() + "Photo"}},
            {"photo_path_man_etc", {s.photo_path_man_etc, folder->Path() + "Photo"}},
            {"tb_link_2", {s.tb_link[2], ""}},
            {"tb_link_5", {s.tb_link[5], "https://mail.naver.com"}},
        };
        for (const auto &[key, pair] : texts)
            EXPECT_EQ(S(pair.first), S(pair.second)) << key;
        // The built-in FTP login of the update server is a setting with this default.
        EXPECT_EQ(s.userpwd, QStringLiteral("BexmoulTRAQZva"));

        const std::vector<std::pair<const char *, std::pair<int, int>>> ints = {
            {"com_mode", {s.com_mode, 1}},
            {"show_tbbase", {s.show_tbbase, 1}},
            {"is_network", {s.is_network, 1}},
            {"toolbar_batang_mode", {s.toolbar_batang_mode, 1}},
            {"toolbar_batang_color", {s.toolbar_batang_color, -2147483633}},
            {"NAME_FCOLOR", {s.NAME_FCOLOR, 0}},
            {"TELO_BCOLOR", {s.TELO_BCOLOR, 16777215}},
            {"FONT_SIZE", {s.FONT_SIZE, 10}},
            {"backup_days", {s.backup_days, 7}},
            {"show_login_pwd", {s.show_login_pwd, 1}},
            {"is_daily_tidewatch_show", {s.is_daily_tidewatch_show, 0}},
            {"form_edit_position", {s.form_edit_position, 1}},
            {"list_pnbottom_height", {s.list_pnbottom_height, 150}},
            {"list_photo_width", {s.list_photo_width, 170}},
            {"list_sort_mode", {s.list_sort_mode, 1}},
            {"zipcode_seekmode", {s.zipcode_seekmode, 1}},
            {"DUTY", {s.DUTY, 0}},
        };
        for (const auto &[key, pair] : ints)
            EXPECT_EQ(pair.first, pair.second) << key;

        // Loading creates nothing.
        EXPECT_FALSE(QFile::exists(folder->File(QStringLiteral("system/Tarnwick.ini"))));
        EXPECT_FALSE(QFile::exists(folder->File(QStringLiteral("system/version.ini"))));
    }
}

TEST_F(SettingsTest, SaveIntoEmptyFolderWritesEveryKeyInWriterOrder)
{
    UserSettings s;
    LoadUserSettings(s);
    s.dbchange_show = 0; // its default depends on the drive the test runs from
    SaveUserSettings(s);

    EXPECT_FILE_EQ(TarnwickIni(), DefaultTarnwickIni(folder->Path()));
    // The version file gets the version and the host only; the FTP login stays out of it.
    EXPECT_FILE_EQ(folder->ReadFile(QStringLiteral("system/version.ini")),
                   Ini("[VERSION]\nversion=Ver:01.00_2014/03/01:0\n[UPGRADE]\nhost=ftp.kestrelon.co.kr\n"));
    EXPECT_EQ(platform::RegistryRead(QStringLiteral("Software"), QStringLiteral("TarnwickOstel"),
                                     QStringLiteral("is_network")).toInt(),
              1);
}

// Every value of a saved file replaced by one of its own (numbers stay numbers), so that a
// key loaded into the wrong field, or saved from the wrong one, shows as a difference.
QByteArray WithDistinctValues(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    int n = 0;
    for (QByteArray &line : lines) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1).chopped(1); // without the CR
        ++n;
        QByteArray replaced;
        bool isNumber = false;
        value.toInt(&isNumber);
        if (key == "com_mode" || key == "show_tbbase")
            replaced = "1"; // forced to 1 by every load
        else if (key == "user_pwd")
            replaced = "tok1$" + QByteArray::number(n).rightJustified(64, '0'); // a stored login token
        else if (isNumber)
            replaced = QByteArray::number(1000 + n);
        else
            replaced = "t" + QByteArray::number(n) + ToCp949(U("가"));
        line = key + '=' + replaced + '\r';
    }
    return lines.join('\n');
}

TEST_F(SettingsTest, EveryKeyRoundTripsThroughItsOwnField)
{
    const QByteArray file = WithDistinctValues(DefaultTarnwickIni(folder->Path()));
    folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), file);
    // The user section's "version" is written from the version file's value.
    folder->WriteFile(QStringLiteral("system/version.ini"),
                      "[VERSION]\r\nversion=" + ValueOf(file, "version") +
                          "\r\n[UPGRADE]\r\nhost=h\r\nuserid=u\r\nuserpwd=p\r\nport=21\r\n");

    UserSettings s;
    s.name = FromCp949(ValueOf(file, "name")); // the login's, never read from the file
    LoadUserSettings(s);

    // Fields whose record order differs from the file's order, spot-checked by name.
    const std::vector<std::pair<const char *, QString>> fields = {
        {"utel", s.utel},
        {"ufax", s.ufax},
        {"uphon", s.uphon},
        {"is_daily_show_familyday", QString::number(s.is_daily_show_familyday)},
        {"is_daily_show_specialday", QString::number(s.is_daily_show_specialday)},
        {"is_daily_tidewatch_show", QString::number(s.is_daily_tidewatch_show)},
        {"is_ddname_autoadd", QString::number(s.is_ddname_autoadd)},
        {"toolbar_batang_color", QString::number(s.toolbar_batang_color)},
        {"tb_link_5", s.tb_link[5]},
        {"tb_link_19", s.tb_link[19]},
        {"CONCERN_BCOLOR", QString::number(s.CONCERN_BCOLOR)},
        {"FONT_NAME", s.FONT_NAME},
        {"list_photo_width", QString::number(s.list_photo_width)},
        {"working_photo_path", s.working_photo_path},
        {"photo_path_man_etc", s.photo_path_man_etc},
    };
    for (const auto &[key, value] : fields)
        EXPECT_EQ(S(value), S(FromCp949(ValueOf(file, key)))) << key;

    QFile::remove(folder->File(QStringLiteral("system/Tarnwick.ini")));
    SaveUserSettings(s);
    EXPECT_FILE_EQ(TarnwickIni(), file);
}

TEST_F(SettingsTest, SaveIntoExistingFileReplacesInPlaceAndKeepsTheRest)
{
    WriteIni(R"(; set up by hand
[user_info]
OFFICE=옛 상호
custom_key=keep me
notice_lastcheckdate=202401010000

[SORT_FIELD]
SORT_FILED_NAME=NAME
)");
    UserSettings s;
    LoadUserSettings(s);
    EXPECT_EQ(S(s.notice_lastcheckdate), "202401010000");
    s.office = U("새 상호");
    SaveUserSettings(s);

    const QByteArray file = TarnwickIni();
    // The present key keeps its line and spelling; the missing ones follow the section's
    // last line; the notice stamp is read but never written.
    EXPECT_TRUE(file.startsWith(Ini(R"(; set up by hand
[user_info]
OFFICE=새 상호
custom_key=keep me
notice_lastcheckdate=202401010000
name=
regno=
)"))) << Shown(file);
    EXPECT_TRUE(file.contains(Ini("zipcode_seekmode=1\n\n[SORT_FIELD]\nSORT_FILED_NAME=NAME\n[CID_INFO]\nis_cid=0\n")))
        << Shown(file);
    EXPECT_EQ(file.count("office="), 0);
    EXPECT_EQ(file.count("OFFICE="), 1);
}

// A file carried over from a Windows installation names drive roots ("C:\\"), which name
// nothing here: the photo and document folders are then the program folder's own.
TEST_F(SettingsTest, DriveRootFoldersFromAWindowsFileBecomeTheProgramFolders)
{
    WriteIni(R"([USER_INFO]
working_photo_path=C:\
[PHOTO_PATH_INFO]
photo_path_man=c:
photo_path_man_etc=/srv/scans
)");
    UserSettings s;
    LoadUserSettings(s);
    EXPECT_EQ(S(s.working_photo_path), S(folder->Path() + "Doc"));
    EXPECT_EQ(S(s.photo_path_man), S(folder->Path() + "Photo"));
    EXPECT_EQ(S(s.photo_path_man_etc), "/srv/scans");
}

TEST_F(SettingsTest, PresentEmptyKeysReadEmptyNotTheirDefault)
{
    WriteIni(R"([USER_INFO]
com_port=
default_ddd=
tide_watch_lastdate=
prn_label_default=
list_starting_maxlist=
working_photo_path=
[GRID_FONT]
FONT_NAME=
[PHOTO_PATH_INFO]
photo_path_man=
)");
    folder->WriteFile(QStringLiteral("system/version.ini"), "[UPGRADE]\r\nuserid=\r\nport=\r\n");
    UserSettings s;
    LoadUserSettings(s);
    for (const QString *field : {&s.com_port, &s.default_ddd, &s.tide_watch_lastdate, &s.prn_label_default,
                                 &s.list_starting_maxlist, &s.working_photo_path, &s.FONT_NAME, &s.photo_path_man,
                                 &s.userid, &s.port})
        EXPECT_EQ(S(*field), "");
    // The neighbours that are missing still get their defaults.
    EXPECT_EQ(S(s.photo_path_man_etc), S(folder->Path() + "Photo"));
    EXPECT_EQ(S(s.upgrade_host), "ftp.kestrelon.co.kr");
}

TEST_F(SettingsTest, IntegersAndTheirFallbacks)
{
    struct Case
    {
        const char *section;
        const char *key;
        const char *stored; // nullptr: the key is missing
        int screenWidth;
        int UserSettings::*field;
        int expected;
    };
    const Case cases[] = {
        {"USER_INFO", "backup_days", "abc", 1280, &UserSettings::backup_days, 7},
        {"USER_INFO", "backup_days", "", 1280, &UserSettings::backup_days, 7},
        {"USER_INFO", "backup_days", "0", 1280, &UserSettings::backup_days, 0},
        {"USER_INFO", "backup_days", " 14 ", 1280, &UserSettings::backup_days, 14},
        {"MENU_TOOLS", "toolbar_batang_color", "abc", 1280, &UserSettings::toolbar_batang_color, -2147483633},
        {"MENU_TOOLS", "toolbar_batang_color", "-2147483633", 1280, &UserSettings::toolbar_batang_color, -2147483633},
        {"GRID_FONT", "NAME_BCOLOR", "12x", 1280, &UserSettings::NAME_BCOLOR, 16777215},
        {"USER_INFO", "list_pnbottom_height", "80", 1280, &UserSettings::list_pnbottom_height, 150},
        {"USER_INFO", "list_pnbottom_height", "-5", 1280, &UserSettings::list_pnbottom_height, 150},
        {"USER_INFO", "list_pnbottom_height", "300", 1280, &UserSettings::list_pnbottom_height, 300},
        {"USER_INFO", "list_pnbottom_height", "abc", 1280, &UserSettings::list_pnbottom_height, 150},
        {"USER_INFO", "list_photo_width", nullptr, 1024, &UserSettings::list_photo_width, 113},
        {"USER_INFO", "list_photo_width", nullptr, 1025, &UserSettings::list_photo_width, 170},
        {"USER_INFO", "list_photo_width", nullptr, 1280, &UserSettings::list_photo_width, 170},
        {"USER_INFO", "list_photo_width", "200", 1024, &UserSettings::list_photo_width, 200},
        {"USER_INFO", "list_photo_width", "abc", 1024, &UserSettings::list_photo_width, 113},
        // Forced whatever the file says.
        {"USER_INFO", "com_mode", "0", 1280, &UserSettings::com_mode, 1},
        {"USER_INFO", "show_tbbase", "0", 1280, &UserSettings::show_tbbase, 1},
        {"RUN_MODE", "IS_DEBUG_MODE", "1", 1280, &UserSettings::IS_DEBUG_MODE, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + (c.stored ? c.stored : "(missing)") + ", screen " +
                     std::to_string(c.screenWidth));
        const std::string text = std::string("[") + c.section + "]\n" +
                                 (c.stored ? std::string(c.key) + "=" + c.stored + "\n" : std::string("other=1\n"));
        WriteIni(text.c_str());
        SetSettingsScreenWidth(c.screenWidth);
        UserSettings s;
        LoadUserSettings(s);
        EXPECT_EQ(s.*c.field, c.expected);
    }
}

TEST_F(SettingsTest, TextRulesOfTheLoader)
{
    struct Case
    {
        const char *file;
        std::function<QString(const UserSettings &)> field;
        const char *expected;
    };
    const Case cases[] = {
        // Only the exact spelling of the old font is replaced.
        {"[GRID_FONT]\nFONT_NAME=Tahoma\n", [](const UserSettings &s) { return s.FONT_NAME; }, "맑은 고딕"},
        {"[GRID_FONT]\nFONT_NAME=tahoma\n", [](const UserSettings &s) { return s.FONT_NAME; }, "tahoma"},
        {"[GRID_FONT]\nFONT_NAME=굴림\n", [](const UserSettings &s) { return s.FONT_NAME; }, "굴림"},
        // Blanks and one pair of quotes around a value are not part of it.
        {"[USER_INFO]\noffice=  \"한빛 상사\"  \n", [](const UserSettings &s) { return s.office; }, "한빛 상사"},
        {"[user_info]\nEMail=kim@example.com\n", [](const UserSettings &s) { return s.email; }, "kim@example.com"},
        // Texts longer than their field are cut on a whole Korean character.
        {"[USER_INFO]\noffice=a가나다라마바사아자차카\n", [](const UserSettings &s) { return s.office; },
         "a가나다라마바사아자차"},
        {"[USER_INFO]\noffice=가나다라마바사아자차카타\n", [](const UserSettings &s) { return s.office; },
         "가나다라마바사아자차카"},
        {"[USER_INFO]\nzip=1234567890\n", [](const UserSettings &s) { return s.zip; }, "123456789"},
        {"[USER_INFO]\ndefault_ddd=0312345\n", [](const UserSettings &s) { return s.default_ddd; }, "03123"},
        {"[USER_INFO]\nlist_starting_maxlist=전체자료전체자료전체자료\n",
         [](const UserSettings &s) { return s.list_starting_maxlist; }, "전체자료전체자료전"},
        {"[USER_INFO]\nuser_pwd=abcdefghijklmnopqrstuvwxyz\n", [](const UserSettings &s) { return s.user_pwd; },
         "abcdefghijklmnopqrstuv"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        WriteIni(c.file);
        UserSettings s;
        LoadUserSettings(s);
        EXPECT_EQ(S(c.field(s)), c.expected);
    }
}

// Rights come only from the user's row at the login: no id written into the file, the
// administrator's included, grants any.
TEST_F(SettingsTest, NoIdInTheFileGrantsRights)
{
    const std::pair<const char *, int> cases[] = {{"admin", 0}, {"Admin", 0}, {"ADMIN", 0}, {"admin2", 0}, {"kim", 0}};
    for (const auto &[id, flag] : cases) {
        SCOPED_TRACE(id);
        WriteIni((std::string("[USER_INFO]\nuser_id=") + id + "\n").c_str());
        UserSettings s; // before any login: every right 0
        LoadUserSettings(s);
        EXPECT_EQ(s.DUTY, flag);
        EXPECT_EQ(s.READOK, flag);
        EXPECT_EQ(s.WRITEOK, flag);
        EXPECT_EQ(s.DELETEOK, flag);
    }
}

TEST_F(SettingsTest, LoginFieldsSurviveAReload)
{
    WriteIni("[USER_INFO]\nname=From file\nuser_id=kim\noffice=Office\n");
    UserSettings s;
    s.name = U("홍길동");
    s.officeid = QStringLiteral("OFF1");
    s.SHARE = QStringLiteral("TTTTTTTTTTTTTTTTTTTTTTTTT");
    s.DUTY = 1;
    s.WRITEOK = 1;
    s.kphone = QStringLiteral("201");
    s.isrec = QStringLiteral("T");
    s.field_titles[0] = {QStringLiteral("NAME"), U("이름")};
    LoadUserSettings(s);

    EXPECT_EQ(S(s.name), "홍길동"); // the name is written, never read
    EXPECT_EQ(S(s.officeid), "OFF1");
    EXPECT_EQ(S(s.SHARE), "TTTTTTTTTTTTTTTTTTTTTTTTT");
    EXPECT_EQ(s.DUTY, 1);
    EXPECT_EQ(s.WRITEOK, 1);
    EXPECT_EQ(s.READOK, 0);
    EXPECT_EQ(S(s.kphone), "201");
    EXPECT_EQ(S(s.isrec), "T");
    EXPECT_EQ(S(s.field_titles[0].FTITLE), "이름");
    EXPECT_EQ(S(s.office), "Office");
}

// ----------------------------------------------------------------------- user_pwd

TEST_F(SettingsTest, StoredPasswordPlainOrScrambled)
{
    struct Case
    {
        const char *name;
        QByteArray stored;
        const char *expected;
    };
    const Case cases[] = {
        {"plain, letter first", "secret", "secret"},
        {"plain, digit first", "1234", "1234"},
        {"scrambled", ScrambleText(QStringLiteral("secret")), "secret"},
        {"scrambled, digit first", ScrambleText(QStringLiteral("9lives")), "9lives"},
        {"empty", "", ""},
        {"a login token is no password", "tok1$" + QByteArray(64, 'a'), ""},
        {"a token of the wrong length is an older plain value", "tok1$" + QByteArray(63, 'a'),
         "tok1$aaaaaaaaaaaaaaaaa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), "[USER_INFO]\r\nuser_pwd=" + c.stored + "\r\n");
        UserSettings s;
        LoadUserSettings(s);
        EXPECT_EQ(S(s.user_pwd), c.expected);
    }
}

TEST_F(SettingsTest, PasswordsNeverReachTheFileOnlyTheLoginToken)
{
    const QString token = QStringLiteral("0123456789abcdef").repeated(4);
    const char *passwords[] = {"secret", "9lives", "비밀번호1", "한글", "pa ss", " lead", "trail ", "q\"uote\"",
                               "'x'", "a=b", "", "0123456789012345678901"};
    for (const char *password : passwords) {
        for (const bool withToken : {false, true}) {
            SCOPED_TRACE(std::string(password) + (withToken ? " with a token" : ""));
            QFile::remove(folder->File(QStringLiteral("system/Tarnwick.ini")));
            UserSettings s;
            s.user_pwd = U(password);
            s.login_token = withToken ? token : QString();
            SaveUserSettings(s);

            const QByteArray file = TarnwickIni();
            const QByteArray stored = ValueOf(file, "user_pwd");
            if (std::string(password).size() > 3) {
                EXPECT_FALSE(file.contains(ToCp949(U(password)))) << "password in plain text";
                EXPECT_FALSE(file.contains(ScrambleText(U(password)))) << "password scrambled";
            }
            EXPECT_EQ(stored, withToken ? "tok1$" + token.toLatin1() : QByteArray());

            UserSettings loaded;
            LoadUserSettings(loaded);
            EXPECT_TRUE(loaded.user_pwd.isEmpty());
            EXPECT_EQ(loaded.login_token, withToken ? token : QString());
        }
    }
}

// -------------------------------------------------------------------- tool links

TEST_F(SettingsTest, EmptyToolLinksAreFilledFromInstalledProgramsAtEveryLoad)
{
    // "c:\..." of the stored paths lies in the program folder here; names match in any case.
    Install(folder->File(QStringLiteral("hnc/hwp60/hwp.exe")));
    Install(folder->File(QStringLiteral("hnc/hwp/hwp.exe")));
    Install(folder->File(QStringLiteral("Program Files/Microsoft Office/Office12/EXCEL.EXE")));
    Install(folder->File(QStringLiteral("windows/explorer.exe")));
    Install(pathDir.path() + QStringLiteral("/x-www-browser"));

    struct Case
    {
        const char *file;
        int slot;
        QString expected;
    };
    const Case cases[] = {
        {"", 0, "c:\\hnc\\hwp60\\hwp.exe"}, // the first folder of the list that holds it
        {"", 1, "c:\\Program Files\\Microsoft Office\\Office12\\excel.exe"},
        {"", 2, pathDir.path() + "/x-www-browser"}, // no Windows browser: the host's
        {"", 3, "c:\\WINDOWS\\explorer.exe"},
        {"", 4, ""},                               // nothing installed
        {"[LINK_TOOLS]\ntb_link_3=\n", 3, "c:\\WINDOWS\\explorer.exe"}, // empty: refilled
        {"[LINK_TOOLS]\ntb_link_3=my.exe\n", 3, "my.exe"},             // set: kept
        {"[LINK_TOOLS]\ntb_link_5=\n", 5, "https://mail.naver.com"},
        {"[LINK_TOOLS]\ntb_link_6=\n", 6, ""}, // slots from 6 on have no default
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " slot " + std::to_string(c.slot));
        WriteIni(c.file);
        UserSettings s;
        LoadUserSettings(s);
        EXPECT_EQ(S(s.tb_link[size_t(c.slot)]), S(c.expected));
    }

    // A program installed after the first load is found by the next one.
    UserSettings s;
    LoadUserSettings(s);
    SaveUserSettings(s);
    Install(folder->File(QStringLiteral("windows/notepad.exe")));
    LoadUserSettings(s);
    EXPECT_EQ(S(s.tb_link[4]), "c:\\WINDOWS\\notepad.exe");
}

// ------------------------------------------------------------- groups on their own

TEST_F(SettingsTest, GroupSaversWriteTheirKeysInOrder)
{
    UserSettings s;
    s.list_starting_maxlist = QStringLiteral("2000");
    s.list_pnbottom_height = 300;
    s.list_photo_width = 222;
    s.list_pc_mode = 2;
    s.list_fixed_col = 1;
    s.list_sort_mode = 0;
    s.working_photo_path = U("/home/kim/고객");
    s.zipcode_seekmode = 1;
    s.photo_path_man = U("/home/kim/사진");
    s.photo_path_man_etc = QStringLiteral("/tmp");
    s.graph_addr_start = QStringLiteral("3");
    s.graph_addr_gugan = QStringLiteral("4");
    s.seek_cash_startdate = QStringLiteral("2024-01-02");
    s.seek_cti_startdate = QStringLiteral("2024-02-03");
    s.seek_memo_startdate = QStringLiteral("2024-03-04");

    struct Case
    {
        const char *name;
        std::function<void()> save;
        const char *expected;
    };
    const Case cases[] = {
        {"list", [&] { SaveListSettings(s); }, R"([USER_INFO]
list_starting_maxlist=2000
list_pnbottom_height=300
list_photo_width=222
list_pc_mode=2
list_fixed_col=1
list_sort_mode=0
working_photo_path=/home/kim/고객
zipcode_seekmode=1
)"},
        {"photo", [&] { SavePhotoPaths(s); }, "[PHOTO_PATH_INFO]\nphoto_path_man=/home/kim/사진\nphoto_path_man_etc=/tmp\n"},
        {"graph", [&] { SaveGraphReportSettings(s); }, "[GRAPH_REPORT_INFO]\ngraph_addr_start=3\ngraph_addr_gugan=4\n"},
        {"seek", [&] { SaveSeekStartDates(s); },
         "[SEEK_STARTDATE]\nseek_cash_startdate=2024-01-02\nseek_cti_startdate=2024-02-03\n"
         "seek_memo_startdate=2024-03-04\n"},
        {"menu tools", [] { SaveMenuTools(2, U("배경.jpg"), 16777215); },
         "[MENU_TOOLS]\ntoolbar_batang_mode=2\ntoolbar_batang_img=배경.jpg\ntoolbar_batang_color=16777215\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(folder->File(QStringLiteral("system/Tarnwick.ini")));
        c.save();
        EXPECT_FILE_EQ(TarnwickIni(), Ini(c.expected));
    }

    // And each group's loader reads back what its saver wrote.
    QFile::remove(folder->File(QStringLiteral("system/Tarnwick.ini")));
    SaveListSettings(s);
    SavePhotoPaths(s);
    SaveGraphReportSettings(s);
    SaveSeekStartDates(s);
    UserSettings r;
    LoadListSettings(r);
    LoadPhotoPaths(r);
    LoadGraphReportSettings(r);
    LoadSeekStartDates(r);
    EXPECT_EQ(S(r.working_photo_path), "/home/kim/고객");
    EXPECT_EQ(r.list_photo_width, 222);
    EXPECT_EQ(r.list_sort_mode, 0);
    EXPECT_EQ(S(r.photo_path_man), "/home/kim/사진");
    EXPECT_EQ(S(r.graph_addr_gugan), "4");
    EXPECT_EQ(S(r.seek_memo_startdate), "2024-03-04");
}

TEST_F(SettingsTest, ListSaverUpdatesAnExistingFileInPlace)
{
    // The list's splitter moved: only the values change, every other byte stays.
    WriteIni(R"([USER_INFO]
user_id=kim
list_photo_width=170
; the list's own keys
list_pnbottom_height=150
[SORT_FIELD]
SORT_DESC_MODE=1
)");
    UserSettings s;
    LoadListSettings(s);
    s.list_photo_width = 240;
    s.list_pc_mode = 3;
    SaveListSettings(s);
    EXPECT_FILE_EQ(TarnwickIni(), Ini(R"([USER_INFO]
user_id=kim
list_photo_width=240
; the list's own keys
list_pnbottom_height=150
list_starting_maxlist=전체자료
list_pc_mode=3
list_fixed_col=0
list_sort_mode=1
working_photo_path=%HOME%Doc
zipcode_seekmode=1
[SORT_FIELD]
SORT_DESC_MODE=1
)").replace("%HOME%", ToCp949(folder->Path())));
}

TEST_F(SettingsTest, GroupDefaultsAndCuts)
{
    UserSettings s;
    LoadSeekStartDates(s);
    LoadGraphReportSettings(s);
    EXPECT_EQ(S(s.seek_cash_startdate), "2024-03-15");
    EXPECT_EQ(S(s.seek_cti_startdate), "2024-03-15");
    EXPECT_EQ(S(s.seek_memo_startdate), "2024-03-15");
    EXPECT_EQ(S(s.graph_addr_start), "1");
    EXPECT_EQ(S(s.graph_addr_gugan), "2");

    WriteIni("[SEEK_STARTDATE]\nseek_cti_startdate=2023-12-31 23:59:59\n[GRAPH_REPORT_INFO]\ngraph_addr_start=12345\n");
    LoadSeekStartDates(s);
    LoadGraphReportSettings(s);
    EXPECT_EQ(S(s.seek_cash_startdate), "2024-03-15");
    EXPECT_EQ(S(s.seek_cti_startdate), "2023-12-31 ");
    EXPECT_EQ(S(s.graph_addr_start), "123");
    // The whole-record load leaves these groups alone.
    UserSettings whole;
    LoadUserSettings(whole);
    EXPECT_EQ(S(whole.seek_cti_startdate), "");
    EXPECT_EQ(S(whole.graph_addr_start), "");
}

// ------------------------------------------------------------------ other files

TEST_F(SettingsTest, BrandingDefaultsAndStoredValues)
{
    BrandingInfo b;
    LoadBrandingInfo(b);
    EXPECT_EQ(S(b.sw_partner), "(주)Kestrelon");
    EXPECT_EQ(S(b.sw_name), "Tarnwick");
    EXPECT_EQ(S(b.sw_office_ddname), "Kestrelon");
    EXPECT_EQ(S(b.pic_list_title_batang), "img_title_batang.gif");
    EXPECT_EQ(S(b.pic_ext_photo), "noPicture_ext.jpg");
    EXPECT_EQ(b.sw_month_pay, 10000);

    struct Case
    {
        const char *file;
        std::function<QString(const BrandingInfo &)> field;
        const char *expected;
    };
    const Case cases[] = {
        // Installed files spell the key with its trailing blank or without.
        {"[SW_BASE_INFO]\nsw_month_pay =25000\n", [](const BrandingInfo &b) { return QString::number(b.sw_month_pay); },
         "25000"},
        {"[SW_BASE_INFO]\nsw_month_pay=30000\n", [](const BrandingInfo &b) { return QString::number(b.sw_month_pay); },
         "30000"},
        {"[SW_BASE_INFO]\nsw_month_pay =abc\n", [](const BrandingInfo &b) { return QString::number(b.sw_month_pay); },
         "10000"},
        {"[SW_BASE_INFO]\npic_list_title_batang=title.gif\n",
         [](const BrandingInfo &b) { return b.pic_list_title_batang; }, "title.gif"},
        {"[SW_BASE_INFO]\nsw_partner=(주)가나다라마바사아자차카타파하\n",
         [](const BrandingInfo &b) { return b.sw_partner; }, "(주)가나다라마바사아자차카타"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        folder->WriteFile(QStringLiteral("system/swinfo.ini"), Ini(c.file));
        BrandingInfo info;
        LoadBrandingInfo(info);
        EXPECT_EQ(S(c.field(info)), c.expected);
    }
}

TEST_F(SettingsTest, VersionFileKeepsItsLoginWhenSaved)
{
    folder->WriteFile(QStringLiteral("system/version.ini"), Ini(R"([VERSION]
version=Ver:02.10_2020/05/05:3
[UPGRADE]
host=old.example.com
userid=office7
userpwd=p@ss
port=21
)"));
    UserSettings s;
    LoadVersionInfo(s);
    EXPECT_EQ(S(s.version), "Ver:02.10_2020/05/05:3");
    EXPECT_EQ(S(s.upgrade_host), "old.example.com");
    EXPECT_EQ(S(s.userid), "office7");
    EXPECT_EQ(S(s.userpwd), "p@ss");
    EXPECT_EQ(S(s.port), "21");

    s.version = QStringLiteral("Ver:02.11_2021/01/01:0");
    s.upgrade_host = QStringLiteral("new.example.com");
    s.userid = QStringLiteral("changed");
    s.userpwd = QStringLiteral("changed");
    SaveVersionInfo(s);
    EXPECT_FILE_EQ(folder->ReadFile(QStringLiteral("system/version.ini")), Ini(R"([VERSION]
version=Ver:02.11_2021/01/01:0
[UPGRADE]
host=new.example.com
userid=office7
userpwd=p@ss
port=21
)"));
}

TEST_F(SettingsTest, BrowseSettingsHomeIsAlwaysTheOperators)
{
    BrowseSettings b;
    LoadBrowseSettings(b);
    EXPECT_EQ(b.show_url, 0);
    for (const QString *link : {&b.www_address, &b.www_logo, &b.www_news, &b.www_tv, &b.www_util, &b.www_notice,
                                &b.www_upgradeinfo, &b.www_db_not_connect})
        EXPECT_EQ(S(*link), "about:blank");
    EXPECT_EQ(S(b.www_home), "http://www.kt.com");
    EXPECT_EQ(S(b.fax_service), "http://fax.kt.com");

    folder->WriteFile(QStringLiteral("system/browse.ini"), Ini(R"([WEB_LINK]
www_home=http://mine.example.com
www_upgradeinfo=http://upgrade.example.com
www_db_not_connect=file:///help.htm
[SHOW_MODE]
show_url=abc
)"));
    b.start_page = QStringLiteral("http://asked.example.com");
    LoadBrowseSettings(b);
    EXPECT_EQ(S(b.www_home), "http://www.kt.com");
    EXPECT_EQ(S(b.www_upgradeinfo), "http://upgrade.example.com");
    EXPECT_EQ(S(b.www_db_not_connect), "file:///help.htm");
    EXPECT_EQ(S(b.start_page), "http://asked.example.com"); // a work slot, not a setting
    EXPECT_EQ(b.show_url, 0);

    // The saver writes the address bar flag and seven links, the home slot among them; the
    // two read-only links are left as they are.
    b.show_url = 1;
    b.www_news = U("http://뉴스.example.com");
    b.www_home = QStringLiteral("http://changed.example.com");
    SaveBrowseSettings(b);
    EXPECT_FILE_EQ(folder->ReadFile(QStringLiteral("system/browse.ini")), Ini(R"([WEB_LINK]
www_home=http://changed.example.com
www_upgradeinfo=http://upgrade.example.com
www_db_not_connect=file:///help.htm
www_address=about:blank
www_logo=about:blank
www_news=http://뉴스.example.com
www_tv=about:blank
www_util=about:blank
www_notice=about:blank
[SHOW_MODE]
show_url=1
)"));

    // Into an empty folder: the order of the saver.
    QFile::remove(folder->File(QStringLiteral("system/browse.ini")));
    SaveBrowseSettings(b);
    EXPECT_FILE_EQ(folder->ReadFile(QStringLiteral("system/browse.ini")), Ini(R"([SHOW_MODE]
show_url=1
[WEB_LINK]
www_address=about:blank
www_home=http://changed.example.com
www_logo=about:blank
www_news=http://뉴스.example.com
www_tv=about:blank
www_util=about:blank
www_notice=about:blank
)"));
}

TEST_F(SettingsTest, RegistryValues)
{
    SaveExePathToRegistry();
    EXPECT_EQ(S(platform::RegistryRead(QStringLiteral("Software\\TarnwickExtOstel"), QStringLiteral("TarnwickExtInfo"),
                                       QStringLiteral("ExePath"))
                    .toString()),
              S(folder->Path()));

    // The flag is 1 whatever the record or the store holds.
    platform::RegistryWrite(QStringLiteral("Software"), QStringLiteral("TarnwickOstel"), QStringLiteral("is_network"), 0);
    UserSettings s;
    s.is_network = 0;
    SaveNetworkFlag(s);
    EXPECT_EQ(platform::RegistryRead(QStringLiteral("Software"), QStringLiteral("TarnwickOstel"),
                                     QStringLiteral("is_network"))
                  .toInt(),
              1);
    LoadNetworkFlag(s);
    EXPECT_EQ(s.is_network, 1);
}

// A record load reads each of its files once, and a save writes each once, with one sync:
// at start-up a per-key rewrite cost a disk sync for every key. A save that changes nothing
// writes nothing.
TEST_F(SettingsTest, RecordLoadAndSaveTouchEachFileOnce)
{
    WriteIni("[USER_INFO]\noffice=Kept\n[LINK_TOOLS]\ntb_link_0=x\n");
    folder->WriteFile(QStringLiteral("system/version.ini"), Ini("[VERSION]\nversion=1\n"));
    UserSettings s;
    auto before = TIniFile::Counts();
    LoadUserSettings(s);
    auto after = TIniFile::Counts();
    EXPECT_EQ(after.reads - before.reads, 2); // Tarnwick.ini and version.ini
    EXPECT_EQ(after.writes, before.writes);

    s.addr1 = U("서울시 강남구");
    before = TIniFile::Counts();
    SaveUserSettings(s);
    after = TIniFile::Counts();
    EXPECT_EQ(after.writes - before.writes, 2);
    EXPECT_EQ(after.reads - before.reads, 2);

    before = after;
    SaveUserSettings(s);
    SaveListSettings(s);
    SavePhotoPaths(s);
    EXPECT_EQ(TIniFile::Counts().writes, before.writes) << "nothing changed, nothing written";

    UserSettings again;
    LoadUserSettings(again);
    EXPECT_EQ(S(again.office), "Kept");
    EXPECT_EQ(S(again.addr1), S(s.addr1));
}

// An address from the database may hold a line break; stored, it must not become a section
// of its own that a later load reads (here: the debug switch).
TEST_F(SettingsTest, ALineBreakInARecordTextStaysInItsKey)
{
    UserSettings s;
    LoadUserSettings(s);
    s.addr1 = U("a\r\n[RUN_MODE]\r\nIS_DEBUG_MODE=1");
    s.addr2 = U("b\nx=1");
    SaveUserSettings(s);
    UserSettings again;
    LoadUserSettings(again);
    EXPECT_EQ(again.IS_DEBUG_MODE, 0);
    EXPECT_EQ(S(again.addr1), S(U("a [RUN_MODE] IS_DEBUG_MODE=1")));
    EXPECT_EQ(S(again.addr2), "b x=1");
    EXPECT_FALSE(TIniFile(folder->File(QStringLiteral("system/Tarnwick.ini"))).ValueExists("USER_INFO", "x"));
}

TEST_F(SettingsTest, FilesAreFoundFromAnyCurrentDirectory)
{
    WriteIni("[USER_INFO]\noffice=Found\n");
    const QString old = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    UserSettings s;
    LoadUserSettings(s);
    QDir::setCurrent(old);
    EXPECT_EQ(S(s.office), "Found");
}

} // namespace
