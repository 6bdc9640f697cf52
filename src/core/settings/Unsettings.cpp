/*
 * Moves the settings records between memory and four INI files, and writes two facts to the
 * registry. A load opens one TIniFile and reads it through a SectionReader per section, giving
 * each key its default and each text its width. A save opens the file, holds it in a WriteBatch
 * and writes through SectionWriters; failures add to g_failedWrites, which the savers that return
 * a result compare before and after. Nothing ties a loaded key to its saved twin but the spelling
 * of the name and the section, so both sides must change together.
 */
#include "core/platform/ProgramStart.h"
#include "core/settings/Unsettings.h"

#include "core/text/Uncodec.h"
#include "core/settings/Undbpath.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/ProgramFolder.h"
#include "core/platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include <algorithm>
#include <initializer_list>

namespace {

// Sections of Tarnwick.ini.
const QString kRunMode = QStringLiteral("RUN_MODE");
// Shared by several groups: the user's own data, the list settings, the day-view switches and the
// dates of the last checks are all stored here, so a new key must not reuse a name from another
// group.
const QString kUserInfo = QStringLiteral("USER_INFO");
const QString kCidInfo = QStringLiteral("CID_INFO");
const QString kUserFieldInfo = QStringLiteral("USER_FIELD_INFO");
const QString kMenuTools = QStringLiteral("MENU_TOOLS");
const QString kFormInfo = QStringLiteral("FORM_INFO");
const QString kGridFont = QStringLiteral("GRID_FONT");
const QString kLinkTools = QStringLiteral("LINK_TOOLS");
const QString kPhotoPathInfo = QStringLiteral("PHOTO_PATH_INFO");
const QString kGraphReportInfo = QStringLiteral("GRAPH_REPORT_INFO");
const QString kSeekStartDate = QStringLiteral("SEEK_STARTDATE");

// The installation's own addresses. They are defaults only: each can be overridden in the
// file that holds it (the operator and fax addresses are fixed by the browser settings).
const QString kUpdateHost = QStringLiteral("ftp.kestrelon.co.kr");
const QString kUpdateUser = QStringLiteral("TarnwickId");
const QString kUpdatePassword = QStringLiteral("BexmoulTRAQZva"); // FTP login, plain by design
const QString kUpdatePort = QStringLiteral("2002");
const QString kDefaultVersion = QStringLiteral("Ver:01.00_2014/03/01:0");
const QString kPartnerHomepage = QStringLiteral("http://www.kestrelon.co.kr");
const QString kOfficeTel = QStringLiteral("1577-0000");
const QString kOperatorHome = QStringLiteral("http://www.kt.com");
const QString kFaxService = QStringLiteral("http://fax.kt.com");
const QString kWebMail = QStringLiteral("https://mail.naver.com");
const QString kBlankPage = QStringLiteral("about:blank");

const QString kDefaultFont = QStringLiteral("맑은 고딕");

// The toolbar's default colour: the system button-face colour, stored as a signed integer.
constexpr int kButtonFaceColour = int(0x8000000Fu);
// All three colour bytes are equal, so the value is the same in either byte order; in the file it
// stands as 16777215.
constexpr int kWhite = 0xFFFFFF;

// Null means that the system clock is asked at each use.
QDateTime g_now;
// Zero means not set; ScreenWidth() then asks the primary screen.
int g_screenWidth = 0;

QDateTime Now()
{
    return g_now.isNull() ? QDateTime::currentDateTime() : g_now;
}

QString Today()
{
    // Ten bytes, which fits the narrowest field that takes it as a default (12 bytes, so 11 of
    // text).
    return Now().toString(QStringLiteral("yyyy-MM-dd"));
}

int ScreenWidth()
{
    if (g_screenWidth > 0)
        return g_screenWidth;
    // The cast gives null when there is no application object or when it is one without a GUI, and
    // the screen is then not asked. The result 0 stands for an unknown width, so callers must test
    // for it before they compare.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            return screen->geometry().width();
    }
    return 0;
}

QString VersionIniPath()
{
    // The second character is a backslash and not a colon, so the text counts as relative and is
    // put behind the program folder.
    return GetExeRelativePath(QStringLiteral(".\\system\\version.ini"));
}

QString SwinfoIniPath()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\swinfo.ini"));
}

QString BrowseIniPath()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\browse.ini"));
}

// Reads of one section of one file; every text is cut so it fits its field (width bytes
// with the terminating NUL), on a whole double-byte character.
class SectionReader
{
public:
    SectionReader(const TIniFile &ini, const QString &section) : ini_(ini), section_(section) {}

    // The width counts the terminating NUL: a width of 20 leaves 19 bytes, which is nine Korean
    // characters of two bytes each, the odd byte staying unused.
    QString Text(const char *key, const QString &def, int width) const
    {
        return ini_.ReadField(section_, QLatin1String(key), def, width);
    }
    int Int(const char *key, int def) const { return ini_.ReadInteger(section_, QLatin1String(key), def); }

private:
    // Only a reference, so the TIniFile must outlive the reader. The section name below is a copy,
    // which lets callers pass a temporary.
    const TIniFile &ini_;
    QString section_;
};

// Writes that failed since the start; a saver compares the count before and after.
int g_failedWrites = 0;

// Counts a failed write and hands the result through. The counter is never set back, so a saver
// remembers its value at the start and takes any difference at the end as a failure of its own
// writes, those of the savers it calls included.
bool NoteWrite(bool written)
{
    if (!written)
        ++g_failedWrites;
    return written;
}

// Holds the writes of one record save so that its file is written once.
class WriteBatch
{
public:
    explicit WriteBatch(TIniFile &ini) : ini_(ini) { ini_.BeginUpdate(); }
    // The file is written here, at the end of the scope, and this is where a failure of the batch
    // is counted. Declare the batch after its TIniFile, so that it is destroyed first, and let its
    // scope end before g_failedWrites is compared.
    ~WriteBatch() { NoteWrite(ini_.EndUpdate()); }
    // A copy would call EndUpdate() a second time for a single BeginUpdate().
    WriteBatch(const WriteBatch &) = delete;
    WriteBatch &operator=(const WriteBatch &) = delete;

private:
    TIniFile &ini_;
};

// Counterpart of SectionReader, but without widths: a text is handed over at its full length and
// is cut only when it is read again. Several writers may take turns on one file, because the batch
// gathers their writes whatever the section.
class SectionWriter
{
public:
    SectionWriter(TIniFile &ini, const QString &section) : ini_(ini), section_(section) {}

    void Text(const char *key, const QString &value) { NoteWrite(ini_.WriteString(section_, QLatin1String(key), value)); }
    void Int(const char *key, int value) { NoteWrite(ini_.WriteInteger(section_, QLatin1String(key), value)); }

private:
    TIniFile &ini_;
    QString section_;
};

// The first of "folder\file" that exists, in the order given, as the stored Windows text
// (a drive such as "c:" stands for the program folder here); empty when none exists.
QString FindProgramInFolders(std::initializer_list<const char *> folders, const char *file)
{
    for (const char *folder : folders) {
        const QString candidate = QString::fromLatin1(folder) + '\\' + QLatin1String(file);
        // Only the test uses the resolved path. What is returned keeps the Windows spelling, so it
        // has to go through GetExeRelativePath again before the program can be found on the host.
        if (QFileInfo::exists(GetExeRelativePath(candidate)))
            return candidate;
    }
    return {};
}

// The host's own program for a slot when none of the Windows folders holds one.
QString FindHostProgram(std::initializer_list<const char *> names)
{
#ifdef Q_OS_WIN
    // On Windows the folder lists alone decide, and a slot without a match stays empty.
    Q_UNUSED(names);
#else
    for (const char *name : names) {
        // Looks through the host's PATH and gives an absolute path, or an empty text when the name
        // is not there. The names are tried in order of preference.
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return found;
    }
#endif
    return {};
}

// What an empty tool-link slot 0 to 5 is filled with at load.
QString DefaultToolLink(int slot)
{
    QString found;
    switch (slot) {
    case 0:
        // The order of the folders is the preference. No host program stands in for this slot, so
        // without a match it stays empty and is searched for again at the next load.
        found = FindProgramInFolders({"c:\\hnc\\hwp70", "c:\\hnc\\hwp65", "c:\\hnc\\hwp60", "c:\\hnc\\hwp50",
                                      "c:\\hnc\\hwp", "c:\\hwp"},
                                     "hwp.exe");
        break;
    case 1:
        // The first match wins here too: with both Office10 and Office14 present, the program in
        // Office10 is taken.
        found = FindProgramInFolders({"c:\\Program Files\\Microsoft Office\\Office",
                                      "c:\\Program Files\\Microsoft Office\\Office10",
                                      "c:\\Program Files\\Microsoft Office\\Office11",
                                      "c:\\Program Files\\Microsoft Office\\Office12",
                                      "c:\\Program Files\\Microsoft Office\\Office13",
                                      "c:\\Program Files\\Microsoft Office\\Office14"},
                                     "excel.exe");
        if (found.isEmpty())
            found = FindHostProgram({"localc", "libreoffice"});
        break;
    case 2:
        found = FindProgramInFolders({"C:\\Program Files\\Internet Explorer"}, "iexplore.exe");
        if (found.isEmpty())
            found = FindHostProgram({"x-www-browser", "firefox-esr", "firefox", "chromium"});
        break;
    case 3:
        found = FindProgramInFolders({"c:\\WINDOWS"}, "explorer.exe");
        if (found.isEmpty())
            found = FindHostProgram({"xdg-open"});
        break;
    case 4:
        found = FindProgramInFolders({"c:\\WINDOWS"}, "notepad.exe");
        if (found.isEmpty())
            found = FindHostProgram({"gedit", "mousepad", "kwrite"});
        break;
    case 5:
        // This slot holds a web address and not a program, so there is nothing to look for on the
        // disk.
        found = kWebMail;
        break;
    default:
        break;
    }
    // Matches the tb_link fields, which are read with a width of 100: 99 bytes of text and the
    // NUL. A default cut here therefore comes back unchanged after a save and a load.
    return CutToBytes(found, 99);
}

// A folder setting defaults to the program folder's own folder of that kind; a bare drive
// root that a Windows installation wrote ("C:\") names nothing here and is read the same way.
static QString ProgramSubfolder(const QString &ownFolder)
{
    // Joined without a separator, because the program folder already ends in one.
    return platform::ProgramFolder() + ownFolder;
}

static QString FolderOrDefault(const QString &stored, const QString &ownFolder)
{
#ifdef Q_OS_WIN
    // A drive root is a real folder on Windows, so the stored text is kept as it is.
    Q_UNUSED(ownFolder);
    return stored;
#else
    // Matches a lone letter and colon with at most one separator: "C:", "C:\" and "d:/" give the
    // program's own folder, while "C:\Photo" is returned as stored. An empty value does not match
    // either and stays empty. Blanks are trimmed for the test only.
    static const QRegularExpression driveRoot(QStringLiteral("^[A-Za-z]:[\\\\/]?$"));
    return driveRoot.match(stored.trimmed()).hasMatch() ? ProgramSubfolder(ownFolder) : stored;
#endif
}

// The groups of the user record, on a file the caller has open.
void LoadListSettingsFrom(const TIniFile &ini, UserSettings &s)
{
    const SectionReader ui(ini, kUserInfo);
    s.list_starting_maxlist = ui.Text("list_starting_maxlist", QStringLiteral("전체자료"), 20);
    // 150 is both the default and the lower limit: a stored 90 is raised to 150, a stored 300 is
    // kept. The next save writes the raised value back.
    s.list_pnbottom_height = std::max(ui.Int("list_pnbottom_height", 150), 150);
    const int width = ScreenWidth();
    // The screen width affects only the default. A known width up to 1024 gives 113; a wider
    // screen, or an unknown width of 0, gives 170. A value in the file wins over both.
    s.list_photo_width = ui.Int("list_photo_width", (width > 0 && width <= 1024) ? 113 : 170);
    s.list_pc_mode = ui.Int("list_pc_mode", 0);
    s.list_fixed_col = ui.Int("list_fixed_col", 0);
    s.list_sort_mode = ui.Int("list_sort_mode", 1);
    // Two cases lead to the same folder: a missing key takes the default passed to Text, and a
    // bare drive root is replaced by FolderOrDefault. The last argument must therefore name the
    // same subfolder as the default.
    s.working_photo_path = FolderOrDefault(ui.Text("working_photo_path", ProgramSubfolder(QStringLiteral("Doc")), 255),
                                           QStringLiteral("Doc"));
    s.zipcode_seekmode = ui.Int("zipcode_seekmode", 1);
}

// Works on a file the caller has open and already holds in a batch, so that SaveUserSettings and
// SaveListSettings share it and each still writes the file once.
void SaveListSettingsFrom(TIniFile &ini, const UserSettings &s)
{
    SectionWriter ui(ini, kUserInfo);
    ui.Text("list_starting_maxlist", s.list_starting_maxlist);
    ui.Int("list_pnbottom_height", s.list_pnbottom_height);
    ui.Int("list_photo_width", s.list_photo_width);
    ui.Int("list_pc_mode", s.list_pc_mode);
    ui.Int("list_fixed_col", s.list_fixed_col);
    ui.Int("list_sort_mode", s.list_sort_mode);
    ui.Text("working_photo_path", s.working_photo_path);
    ui.Int("zipcode_seekmode", s.zipcode_seekmode);
}

void LoadPhotoPathsFrom(const TIniFile &ini, UserSettings &s)
{
    const SectionReader photo(ini, kPhotoPathInfo);
    // Both photo paths start out at the same folder; they differ only once the file gives them
    // different values.
    s.photo_path_man = FolderOrDefault(photo.Text("photo_path_man", ProgramSubfolder(QStringLiteral("Photo")), 255),
                                       QStringLiteral("Photo"));
    s.photo_path_man_etc = FolderOrDefault(
        photo.Text("photo_path_man_etc", ProgramSubfolder(QStringLiteral("Photo")), 255), QStringLiteral("Photo"));
}

void SavePhotoPathsFrom(TIniFile &ini, const UserSettings &s)
{
    SectionWriter photo(ini, kPhotoPathInfo);
    photo.Text("photo_path_man", s.photo_path_man);
    photo.Text("photo_path_man_etc", s.photo_path_man_etc);
}

} // namespace

// Fixes the time from which the date defaults are worked out; a null value goes back to the system
// clock. It has to be called before a load to have an effect on it, since loaded records keep the
// texts they were given.
void SetSettingsClock(const QDateTime &now)
{
    g_now = now;
}

// Replaces the measured width for the list_photo_width default. Zero or a negative number goes
// back to asking the screen.
void SetSettingsScreenWidth(int width)
{
    g_screenWidth = width;
}

// ---------------------------------------------------------------------------- user record

QString LoginTokenFileValue(const QString &token)
{
    // An empty token is stored as an empty value and not as the bare prefix. The prefix alone
    // fails the token form at load, and as it starts with a letter it would be taken for a
    // password typed by hand.
    return token.isEmpty() ? QString() : QStringLiteral("tok1$") + token;
}

QString LoginTokenFromFileValue(const QString &value)
{
    // Exactly 64 lower-case hexadecimal digits must follow the prefix. Anything shorter, longer or
    // in upper case gives an empty result, and LoadUserSettings then treats the value as a
    // password.
    static const QRegularExpression form(QStringLiteral("^tok1\\$([0-9a-f]{64})$"));
    const QRegularExpressionMatch m = form.match(value.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

void LoadUserSettings(UserSettings &s)
{
    {
        const TIniFile ini(TarnwickIniPath());
        s.IS_DEBUG_MODE = SectionReader(ini, kRunMode).Int("IS_DEBUG_MODE", 0);

        const SectionReader ui(ini, kUserInfo);
        s.office = ui.Text("office", QString(), 23);
        s.regno = ui.Text("regno", QString(), 23);
        s.zip = ui.Text("zip", QString(), 10);
        s.ddd = ui.Text("ddd", QString(), 7);
        s.addr1 = ui.Text("addr1", QString(), 81);
        s.addr2 = ui.Text("addr2", QString(), 81);
        s.utel = ui.Text("utel", QString(), 17);
        s.ufax = ui.Text("ufax", QString(), 17);
        s.uphon = ui.Text("uphon", QString(), 17);
        // During a login the id, token and password in memory are the ones in use, so loading the
        // settings again must not replace them with what the file holds.
        if (!s.logged_in) {
            s.user_id = ui.Text("user_id", QString(), 23);
            // The key holds the stored login's token. A file of an earlier build holds the
            // password there instead: typed by hand it starts with a letter or a digit and
            // is taken as it stands, anything else is the scrambled form those builds wrote.
            // The login replaces it with a token at once.
            const QByteArray stored = ini.ReadBytes(kUserInfo, QStringLiteral("user_pwd"), {});
            // Latin-1 turns each byte into one character, so even scrambled bytes that are not
            // valid CP949 pass through the conversion and simply fail the token form.
            s.login_token = LoginTokenFromFileValue(QString::fromLatin1(stored));
            // Token and password exclude each other after a load: a recognised token clears the
            // password, otherwise the token is empty and the value is decoded. The 22 bytes are
            // what a field of width 23 holds.
            s.user_pwd = s.login_token.isEmpty() ? CutToBytes(DecodeStoredPassword(stored), 22) : QString();
        }
        s.www = ui.Text("www", QString(), 82);
        s.email = ui.Text("email", QString(), 82);
        // Set and not read: whatever com_mode the file holds, the record has 1 after each load.
        s.com_mode = 1;
        s.is_tel_autoform = ui.Int("is_tel_autoform", 1);
        s.is_excel_export_mode = ui.Int("is_excel_export_mode", 0);
        s.is_zipmode = ui.Int("is_zipmode", 0);
        s.is_autoupgrade = ui.Int("is_autoupgrade", 1);
        s.is_shownotice = ui.Int("is_shownotice", 1);
        s.is_end_autobackup = ui.Int("is_end_autobackup", 1);
        s.is_pic_preview = ui.Int("is_pic_preview", 1);
        s.is_daily_grid_line_view = ui.Int("is_daily_grid_line_view", 1);
        s.is_daily_show_month = ui.Int("is_daily_show_month", 1);
        s.is_daily_show_marryday = ui.Int("is_daily_show_marryday", 1);
        s.is_daily_show_birthday = ui.Int("is_daily_show_birthday", 1);
        s.is_daily_show_userday0 = ui.Int("is_daily_show_userday0", 1);
        s.is_daily_show_userday1 = ui.Int("is_daily_show_userday1", 1);
        s.is_daily_show_familyday = ui.Int("is_daily_show_familyday", 1);
        s.is_daily_show_specialday = ui.Int("is_daily_show_specialday", 1);
        s.is_daily_show_specdate = ui.Int("is_daily_show_specdate", 1);
        s.is_daily_tidewatch_show = ui.Int("is_daily_tidewatch_show", 0);
        s.is_ddname_autoadd = ui.Int("is_ddname_autoadd", 0);
        s.is_daily_tidewatch_birthday = ui.Int("is_daily_tidewatch_birthday", 1);
        s.is_daily_tidewatch_marryday = ui.Int("is_daily_tidewatch_marryday", 1);
        s.is_daily_tidewatch_userday = ui.Int("is_daily_tidewatch_userday", 1);
        s.backup_days = ui.Int("backup_days", 7);
        // Taken once, so that both dates below get the same day even when midnight passes between
        // the two reads.
        const QString today = Today();
        s.backup_lastdate = ui.Text("backup_lastdate", today, 20);
        s.upgrade_lastcheckdate = ui.Text("upgrade_lastcheckdate", today, 20);
        // Unlike the two dates above, a missing key here gives a fixed day in the past and not
        // today.
        s.tide_watch_lastdate = ui.Text("tide_watch_lastdate", QStringLiteral("2010-01-01"), 20);
        // Ten days back and written without separators, down to the minute: on the 15th at 09:30
        // the text ends in 050930. These are 12 characters, well within the 19 the field holds.
        s.notice_lastcheckdate =
            ui.Text("notice_lastcheckdate", Now().addDays(-10).toString(QStringLiteral("yyyyMMddhhmm")), 20);
        s.listmemo_sort_index = ui.Int("listmemo_sort_index", 1);
        s.default_ddd = ui.Text("default_ddd", QStringLiteral("02"), 6);
        s.prn_label_default = ui.Text("prn_label_default", QStringLiteral("집"), 10);
        s.prn_jonching_default = ui.Text("prn_jonching_default", QStringLiteral("귀하"), 21);
        s.com_host = ui.Text("com_host", QString(), 45);
        s.com_port = ui.Text("com_port", QStringLiteral("21"), 10);
        s.com_id = ui.Text("com_id", QString(), 25);
        s.com_pwd = ui.Text("com_pwd", QString(), 25);

        s.is_cid = SectionReader(ini, kCidInfo).Int("is_cid", 0);

        const SectionReader fields(ini, kUserFieldInfo);
        s.userdate_0 = fields.Text("userdate_0", QString(), 42);
        s.userdate_1 = fields.Text("userdate_1", QString(), 42);
        s.userfield_0 = fields.Text("userfield_0", QString(), 82);
        s.userfield_1 = fields.Text("userfield_1", QString(), 82);
        s.userfield_2 = fields.Text("userfield_2", QString(), 82);
        s.userfield_3 = fields.Text("userfield_3", QString(), 82);
        s.userfield_4 = fields.Text("userfield_4", QString(), 82);

        const SectionReader menu(ini, kMenuTools);
        s.toolbar_batang_mode = menu.Int("toolbar_batang_mode", 1);
        s.toolbar_batang_img = menu.Text("toolbar_batang_img", QString(), 82);
        s.toolbar_batang_color = menu.Int("toolbar_batang_color", kButtonFaceColour);

        // Read from the user section although it stands between the menu keys here;
        // SaveUserSettings writes it there as well.
        s.batang = ui.Text("batang", QString(), 85);

        for (int i = 0; i < int(s.tb_link.size()); ++i) {
            QString &slot = s.tb_link[size_t(i)];
            // Goes to the file directly because the key is put together from the slot number,
            // while SectionReader takes fixed names. The size of the tb_link array alone sets how
            // many keys are read.
            slot = ini.ReadField(kLinkTools, QStringLiteral("tb_link_%1").arg(i), QString(), 100);
            // Filled again at every load, so a program installed later is picked up; a slot
            // the user set (to anything) is left alone.
            if (slot.isEmpty() && i <= 5)
                slot = DefaultToolLink(i);
        }

        // Where the program runs from decides the default only. After the first save the stored
        // value counts, even when the program folder is moved to another kind of drive.
        s.dbchange_show = ui.Int("dbchange_show", IsProgramOnRemovableBus() ? 1 : 0);
        // Fixed at 1 in the same way as com_mode; the key is still written by a save.
        s.show_tbbase = 1;
        s.show_tbsystem = ui.Int("show_tbsystem", 0);
        s.show_commode = ui.Int("show_commode", 0);
        s.show_save_id = ui.Int("show_save_id", 0);
        s.show_save_pwd = ui.Int("show_save_pwd", 0);
        s.show_login_pwd = ui.Int("show_login_pwd", 1);
        s.show_config_pwd = ui.Int("show_config_pwd", 0);
        s.show_tongjang_pwd = ui.Int("show_tongjang_pwd", 0);
        s.show_daily_birthday = ui.Int("show_daily_birthday", 1);

        const SectionReader form(ini, kFormInfo);
        s.form_edit_position = form.Int("form_edit_position", 1);
        s.newdata_point = form.Int("newdata_point", 0);

        // The program folder ends in the host's separator; the sub-folder takes the same.
        s.phonebook_name =
            ui.Text("phonebook_name", platform::ProgramFolder() + QStringLiteral("Database/phonebook.trv"), 225);

        // In this section a missing FCOLOR key gives 0 and a missing BCOLOR key gives white, each
        // on its own, so a file may set just some of them.
        const SectionReader font(ini, kGridFont);
        s.NAME_FCOLOR = font.Int("NAME_FCOLOR", 0);
        s.NAME_BCOLOR = font.Int("NAME_BCOLOR", kWhite);
        s.CONCERN_FCOLOR = font.Int("CONCERN_FCOLOR", 0);
        s.CONCERN_BCOLOR = font.Int("CONCERN_BCOLOR", kWhite);
        s.OFFICE_FCOLOR = font.Int("OFFICE_FCOLOR", 0);
        s.OFFICE_BCOLOR = font.Int("OFFICE_BCOLOR", kWhite);
        s.HPHONE_FCOLOR = font.Int("HPHONE_FCOLOR", 0);
        s.HPHONE_BCOLOR = font.Int("HPHONE_BCOLOR", kWhite);
        s.TELH_FCOLOR = font.Int("TELH_FCOLOR", 0);
        s.TELH_BCOLOR = font.Int("TELH_BCOLOR", kWhite);
        s.TELO_FCOLOR = font.Int("TELO_FCOLOR", 0);
        s.TELO_BCOLOR = font.Int("TELO_BCOLOR", kWhite);
        s.FONT_NAME = font.Text("FONT_NAME", kDefaultFont, 40);
        // Older installations stored a font without Korean glyphs.
        if (s.FONT_NAME == QLatin1String("Tahoma"))
            s.FONT_NAME = kDefaultFont;
        s.FONT_SIZE = font.Int("FONT_SIZE", 10);
        s.FONT_BOLD = font.Int("FONT_BOLD", 0);

        // These two groups use the file object already open, so the whole record comes from one
        // reading of the file.
        LoadListSettingsFrom(ini, s);
        LoadPhotoPathsFrom(ini, s);
    }
    // The version and the update login live in version.ini, so this opens a second file. It also
    // sets s.version, which the block above leaves alone.
    LoadVersionInfo(s);
    LoadNetworkFlag(s);
}

// Writes the whole record, then version.ini and the registry flag. The result is true only when no
// INI write failed in between, in either file; the registry write is not counted.
bool SaveUserSettings(const UserSettings &s)
{
    const int failedBefore = g_failedWrites;
    // On a first start the folder may not exist yet, and the file could not be created in it.
    // mkpath also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(TarnwickIniPath()).absolutePath());
    {
        // Private, because the file holds the login token and the value of com_pwd. The braces
        // around this block matter: the batch ends with them, so its failure is counted before the
        // function compares.
        TIniFile ini(TarnwickIniPath(), TIniFile::Access::Private);
        WriteBatch batch(ini);
        SectionWriter ui(ini, kUserInfo);
        ui.Text("name", s.name);
        ui.Text("office", s.office);
        ui.Text("regno", s.regno);
        ui.Text("zip", s.zip);
        ui.Text("ddd", s.ddd);
        ui.Text("addr1", s.addr1);
        ui.Text("addr2", s.addr2);
        ui.Text("utel", s.utel);
        ui.Text("ufax", s.ufax);
        ui.Text("uphon", s.uphon);
        ui.Text("user_id", s.user_id);
        // Only the token, never the password in any form.
        ui.Text("user_pwd", LoginTokenFileValue(s.login_token));
        ui.Text("www", s.www);
        ui.Text("email", s.email);
        ui.Int("com_mode", s.com_mode);
        ui.Int("is_tel_autoform", s.is_tel_autoform);
        ui.Int("is_excel_export_mode", s.is_excel_export_mode);
        ui.Int("is_zipmode", s.is_zipmode);
        ui.Int("is_autoupgrade", s.is_autoupgrade);
        ui.Int("is_shownotice", s.is_shownotice);
        ui.Int("is_end_autobackup", s.is_end_autobackup);
        ui.Int("is_pic_preview", s.is_pic_preview);
        ui.Int("is_daily_grid_line_view", s.is_daily_grid_line_view);
        ui.Int("is_daily_show_month", s.is_daily_show_month);
        ui.Int("is_daily_show_marryday", s.is_daily_show_marryday);
        ui.Int("is_daily_show_birthday", s.is_daily_show_birthday);
        ui.Int("is_daily_show_userday0", s.is_daily_show_userday0);
        ui.Int("is_daily_show_userday1", s.is_daily_show_userday1);
        ui.Int("is_daily_show_familyday", s.is_daily_show_familyday);
        ui.Int("is_daily_show_specialday", s.is_daily_show_specialday);
        ui.Int("is_daily_show_specdate", s.is_daily_show_specdate);
        ui.Int("is_daily_tidewatch_show", s.is_daily_tidewatch_show);
        ui.Int("is_ddname_autoadd", s.is_ddname_autoadd);
        ui.Int("is_daily_tidewatch_birthday", s.is_daily_tidewatch_birthday);
        ui.Int("is_daily_tidewatch_marryday", s.is_daily_tidewatch_marryday);
        ui.Int("is_daily_tidewatch_userday", s.is_daily_tidewatch_userday);
        ui.Int("backup_days", s.backup_days);
        ui.Text("backup_lastdate", s.backup_lastdate);
        ui.Text("upgrade_lastcheckdate", s.upgrade_lastcheckdate);
        ui.Text("tide_watch_lastdate", s.tide_watch_lastdate);
        ui.Int("listmemo_sort_index", s.listmemo_sort_index);
        ui.Text("default_ddd", s.default_ddd);
        ui.Text("prn_label_default", s.prn_label_default);
        ui.Text("prn_jonching_default", s.prn_jonching_default);
        ui.Text("com_host", s.com_host);
        ui.Text("com_port", s.com_port);
        ui.Text("com_id", s.com_id);
        ui.Text("com_pwd", s.com_pwd);

        // A writer for a single key can be a temporary: the write is held by the batch on the
        // file, not by the writer.
        SectionWriter(ini, kCidInfo).Int("is_cid", s.is_cid);

        SectionWriter fields(ini, kUserFieldInfo);
        fields.Text("userdate_0", s.userdate_0);
        fields.Text("userdate_1", s.userdate_1);
        fields.Text("userfield_0", s.userfield_0);
        fields.Text("userfield_1", s.userfield_1);
        fields.Text("userfield_2", s.userfield_2);
        fields.Text("userfield_3", s.userfield_3);
        fields.Text("userfield_4", s.userfield_4);

        SectionWriter menu(ini, kMenuTools);
        menu.Int("toolbar_batang_mode", s.toolbar_batang_mode);
        menu.Text("toolbar_batang_img", s.toolbar_batang_img);
        menu.Int("toolbar_batang_color", s.toolbar_batang_color);

        ui.Text("batang", s.batang);
        // A copy in the user section. LoadUserSettings takes the version from version.ini, so
        // changing this key alone has no effect on the next load.
        ui.Text("version", s.version);

        // The key is built from the slot number, so the write bypasses SectionWriter and has to be
        // counted by hand. A slot that the load filled with a default is written like one the user
        // chose, and later loads then keep it.
        for (int i = 0; i < int(s.tb_link.size()); ++i)
            NoteWrite(ini.WriteString(kLinkTools, QStringLiteral("tb_link_%1").arg(i), s.tb_link[size_t(i)]));

        ui.Int("dbchange_show", s.dbchange_show);
        ui.Int("show_tbbase", s.show_tbbase);
        ui.Int("show_tbsystem", s.show_tbsystem);
        ui.Int("show_commode", s.show_commode);
        ui.Int("show_save_id", s.show_save_id);
        ui.Int("show_save_pwd", s.show_save_pwd);
        ui.Int("show_login_pwd", s.show_login_pwd);
        ui.Int("show_config_pwd", s.show_config_pwd);
        ui.Int("show_tongjang_pwd", s.show_tongjang_pwd);
        ui.Int("show_daily_birthday", s.show_daily_birthday);

        SectionWriter form(ini, kFormInfo);
        form.Int("form_edit_position", s.form_edit_position);
        form.Int("newdata_point", s.newdata_point);

        ui.Text("phonebook_name", s.phonebook_name);

        SectionWriter font(ini, kGridFont);
        font.Int("NAME_FCOLOR", s.NAME_FCOLOR);
        font.Int("NAME_BCOLOR", s.NAME_BCOLOR);
        font.Int("CONCERN_FCOLOR", s.CONCERN_FCOLOR);
        font.Int("CONCERN_BCOLOR", s.CONCERN_BCOLOR);
        font.Int("OFFICE_FCOLOR", s.OFFICE_FCOLOR);
        font.Int("OFFICE_BCOLOR", s.OFFICE_BCOLOR);
        font.Int("HPHONE_FCOLOR", s.HPHONE_FCOLOR);
        font.Int("HPHONE_BCOLOR", s.HPHONE_BCOLOR);
        font.Int("TELH_FCOLOR", s.TELH_FCOLOR);
        font.Int("TELH_BCOLOR", s.TELH_BCOLOR);
        font.Int("TELO_FCOLOR", s.TELO_FCOLOR);
        font.Int("TELO_BCOLOR", s.TELO_BCOLOR);
        font.Text("FONT_NAME", s.FONT_NAME);
        font.Int("FONT_SIZE", s.FONT_SIZE);
        font.Int("FONT_BOLD", s.FONT_BOLD);

        // Still inside the batch, so these groups go to disk together with the rest of the record.
        SaveListSettingsFrom(ini, s);
        SavePhotoPathsFrom(ini, s);
    }
    // Comes after the block so that the first file is finished before the next one is opened. Its
    // failures raise the same counter and thus reach the result below.
    SaveVersionInfo(s);
    SaveNetworkFlag(s);
    return g_failedWrites == failedBefore;
}

// ------------------------------------------------------------------ groups on their own

void LoadListSettings(UserSettings &s)
{
    // Reads the file afresh and replaces just the list members of the record; everything else in s
    // keeps its value.
    const TIniFile ini(TarnwickIniPath());
    LoadListSettingsFrom(ini, s);
}

// Reports nothing to the caller; a failed write shows only in g_failedWrites.
void SaveListSettings(const UserSettings &s)
{
    TIniFile ini(TarnwickIniPath());
    WriteBatch batch(ini);
    SaveListSettingsFrom(ini, s);
}

// Writes two day-view switches and, on request, the date, so a small change does not rewrite the
// whole user record. With withLastDate false the date in the file stays as it is. The result is
// worked out as in SaveUserSettings.
bool SaveDayViewSettings(const UserSettings &s, bool withLastDate)
{
    const int failedBefore = g_failedWrites;
    QDir().mkpath(QFileInfo(TarnwickIniPath()).absolutePath());
    {
        // The inner block ends the batch, and with it the write, before the counter is compared.
        TIniFile ini(TarnwickIniPath(), TIniFile::Access::Private);
        WriteBatch batch(ini);
        SectionWriter ui(ini, kUserInfo);
        ui.Int("is_daily_tidewatch_birthday", s.is_daily_tidewatch_birthday);
        ui.Int("is_daily_tidewatch_marryday", s.is_daily_tidewatch_marryday);
        if (withLastDate)
            ui.Text("tide_watch_lastdate", s.tide_watch_lastdate);
    }
    return g_failedWrites == failedBefore;
}

void LoadPhotoPaths(UserSettings &s)
{
    // LoadUserSettings fills the same two members; this way in is for a caller that needs the
    // paths alone.
    const TIniFile ini(TarnwickIniPath());
    LoadPhotoPathsFrom(ini, s);
}

void SavePhotoPaths(const UserSettings &s)
{
    TIniFile ini(TarnwickIniPath());
    // Both paths are written in one go, so the file is replaced once and not twice.
    WriteBatch batch(ini);
    SavePhotoPathsFrom(ini, s);
}

void LoadGraphReportSettings(UserSettings &s)
{
    const TIniFile ini(TarnwickIniPath());
    const SectionReader graph(ini, kGraphReportInfo);
    // Kept as text although the defaults are digits. A width of 4 leaves three characters, so a
    // stored "1234" reads as "123".
    s.graph_addr_start = graph.Text("graph_addr_start", QStringLiteral("1"), 4);
    s.graph_addr_gugan = graph.Text("graph_addr_gugan", QStringLiteral("2"), 4);
}

void SaveGraphReportSettings(const UserSettings &s)
{
    TIniFile ini(TarnwickIniPath());
    WriteBatch batch(ini);
    SectionWriter graph(ini, kGraphReportInfo);
    graph.Text("graph_addr_start", s.graph_addr_start);
    graph.Text("graph_addr_gugan", s.graph_addr_gugan);
}

void LoadSeekStartDates(UserSettings &s)
{
    // Asked once, so that the three searches start from the same day when none of the keys is
    // there.
    const QString today = Today();
    const TIniFile ini(TarnwickIniPath());
    const SectionReader seek(ini, kSeekStartDate);
    s.seek_cash_startdate = seek.Text("seek_cash_startdate", today, 12);
    s.seek_cti_startdate = seek.Text("seek_cti_startdate", today, 12);
    s.seek_memo_startdate = seek.Text("seek_memo_startdate", today, 12);
}

void SaveSeekStartDates(const UserSettings &s)
{
    TIniFile ini(TarnwickIniPath());
    WriteBatch batch(ini);
    // The dates are written as the record holds them; their form is not checked here or at load.
    SectionWriter seek(ini, kSeekStartDate);
    seek.Text("seek_cash_startdate", s.seek_cash_startdate);
    seek.Text("seek_cti_startdate", s.seek_cti_startdate);
    seek.Text("seek_memo_startdate", s.seek_memo_startdate);
}

// Takes the three values directly and does not touch a record in memory. SaveUserSettings writes
// the same keys from its record, so the caller must bring that up to date too, or the next full
// save puts the old values back.
void SaveMenuTools(int mode, const QString &pictureFile, int colour)
{
    TIniFile ini(TarnwickIniPath());
    WriteBatch batch(ini);
    SectionWriter menu(ini, kMenuTools);
    menu.Int("toolbar_batang_mode", mode);
    menu.Text("toolbar_batang_img", pictureFile);
    menu.Int("toolbar_batang_color", colour);
}

// ------------------------------------------------------------ branding, version, browse

void LoadBrandingInfo(BrandingInfo &b)
{
    // Each key falls back to its own default, so a missing file or one with just a few keys still
    // gives a complete record.
    const TIniFile ini(SwinfoIniPath());
    const SectionReader sw(ini, QStringLiteral("SW_BASE_INFO"));
    b.sw_partner = sw.Text("sw_partner", QStringLiteral("(주)Kestrelon"), 30);
    b.sw_name = sw.Text("sw_name", QStringLiteral("Tarnwick"), 40);
    b.sw_homepage = sw.Text("sw_homepage", kPartnerHomepage, 80);
    b.sw_office = sw.Text("sw_office", QStringLiteral("(주)Kestrelon"), 40);
    b.sw_office_tel = sw.Text("sw_office_tel", kOfficeTel, 20);
    b.sw_office_ddname = sw.Text("sw_office_ddname", QStringLiteral("Kestrelon"), 20);
    b.pic_password_batang = sw.Text("pic_password_batang", QStringLiteral("Password.jpg"), 40);
    b.pic_list_title_batang = sw.Text("pic_list_title_batang", QStringLiteral("img_title_batang.gif"), 40);
    b.pic_logo = sw.Text("pic_logo", QStringLiteral("Logo.jpg"), 40);
    b.pic_no_photo = sw.Text("pic_no_photo", QStringLiteral("noPicture.jpg"), 40);
    b.pic_ext_photo = sw.Text("pic_ext_photo", QStringLiteral("noPicture_ext.jpg"), 42);
    // The key's name ends in a blank in every installed file; keys match trimmed.
    b.sw_month_pay = sw.Int("sw_month_pay ", 10000);
}

void LoadVersionInfo(UserSettings &s)
{
    const TIniFile ini(VersionIniPath());
    const SectionReader upgrade(ini, QStringLiteral("UPGRADE"));
    // The two sections are read from one file object, so the version and the update login come
    // from the same state of the file.
    s.version = SectionReader(ini, QStringLiteral("VERSION")).Text("version", kDefaultVersion, 81);
    // The four values fall back one by one: a file that names only a host is used with the default
    // login and port.
    s.upgrade_host = upgrade.Text("host", kUpdateHost, 81);
    s.userid = upgrade.Text("userid", kUpdateUser, 23);
    s.userpwd = upgrade.Text("userpwd", kUpdatePassword, 23);
    s.port = upgrade.Text("port", kUpdatePort, 10);
}

void SaveVersionInfo(const UserSettings &s)
{
    // Private because the file may also hold userpwd. Only the version and the host are written;
    // userid, userpwd and port stay in the file as they were, since a write touches no key but its
    // own.
    TIniFile ini(VersionIniPath(), TIniFile::Access::Private);
    WriteBatch batch(ini);
    SectionWriter(ini, QStringLiteral("VERSION")).Text("version", s.version);
    SectionWriter(ini, QStringLiteral("UPGRADE")).Text("host", s.upgrade_host);
}

void LoadBrowseSettings(BrowseSettings &b)
{
    const TIniFile ini(BrowseIniPath());
    const SectionReader link(ini, QStringLiteral("WEB_LINK"));
    b.show_url = SectionReader(ini, QStringLiteral("SHOW_MODE")).Int("show_url", 0);
    // A missing address becomes the browser's blank page, so the link still opens something. Texts
    // are cut to 119 bytes, which also shortens a longer stored address.
    b.www_address = link.Text("www_address", kBlankPage, 120);
    // The home page is the operator's, whatever the file says; the browser settings may
    // change it only until the next load.
    b.www_home = kOperatorHome;
    // Fixed like the home page above, and SaveBrowseSettings does not write it.
    b.fax_service = kFaxService;
    b.www_logo = link.Text("www_logo", kBlankPage, 120);
    b.www_news = link.Text("www_news", kBlankPage, 120);
    b.www_tv = link.Text("www_tv", kBlankPage, 120);
    b.www_util = link.Text("www_util", kBlankPage, 120);
    b.www_notice = link.Text("www_notice", kBlankPage, 120);
    b.www_upgradeinfo = link.Text("www_upgradeinfo", kBlankPage, 120);
    b.www_db_not_connect = link.Text("www_db_not_connect", kBlankPage, 120);
}

void SaveBrowseSettings(const BrowseSettings &b)
{
    TIniFile ini(BrowseIniPath());
    WriteBatch batch(ini);
    SectionWriter(ini, QStringLiteral("SHOW_MODE")).Int("show_url", b.show_url);
    SectionWriter link(ini, QStringLiteral("WEB_LINK"));
    link.Text("www_address", b.www_address);
    // Stored for the file's sake only: the next load sets this member from kOperatorHome again.
    link.Text("www_home", b.www_home);
    link.Text("www_logo", b.www_logo);
    link.Text("www_news", b.www_news);
    link.Text("www_tv", b.www_tv);
    link.Text("www_util", b.www_util);
    // The last address written. LoadBrowseSettings also reads www_upgradeinfo and
    // www_db_not_connect; a save leaves those two in the file as they are.
    link.Text("www_notice", b.www_notice);
}

// --------------------------------------------------------------------------- registry

void SaveExePathToRegistry()
{
    // The value is the program folder with its closing separator and not the path of the
    // executable file, in spite of the name ExePath.
    platform::RegistryWrite(QStringLiteral("Software\\TarnwickExtOstel"), QStringLiteral("TarnwickExtInfo"),
                            QStringLiteral("ExePath"), platform::ProgramFolder());
}

void LoadNetworkFlag(UserSettings &s)
{
    // Every installation runs networked; the stored value is never consulted.
    s.is_network = 1;
}

// The record is not looked at, so the parameter has no name: 1 is written each time, which agrees
// with what LoadNetworkFlag sets.
void SaveNetworkFlag(const UserSettings &)
{
    platform::RegistryWrite(QStringLiteral("Software"), QStringLiteral("TarnwickOstel"), QStringLiteral("is_network"), 1);
}
