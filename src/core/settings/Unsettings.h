#pragma once
// The settings records of the main program and their loaders and savers: the user's
// record (".\system\Tarnwick.ini" with the update settings of ".\system\version.ini"),
// the groups of that record that windows load and save on their own, the branding texts
// (".\system\swinfo.ini"), the browser addresses (".\system\browse.ini") and the two
// registry values.
//
// Every loader fills every field it owns: from the key when it is present (an empty value
// included), from the key's default otherwise. Texts are cut to their field's width on a
// whole double-byte character, so a hand-edited file can't make a field overrun. Every
// saver writes its keys in a fixed order, which is the order they take in a file it
// creates. Each call reads its file once, and a saver writes it once, however many keys
// it holds.
#include <QDateTime>
#include <QString>

#include <array>

// One user-defined caption of a contact column (table ADDRINFO).
struct FieldTitleEntry
{
    QString FNAME;  // char[16]: the ADDR column name
    QString FTITLE; // char[30]: the user's caption for it
};
using FieldTitleTable = std::array<FieldTitleEntry, 15>;

// The logged-in user's identity, rights and options. Fields marked "login" are filled from
// the user's USERINFO row at login; no settings key feeds them, so a reload keeps them.
// Text widths are the byte sizes of the stored NUL-terminated CP949 fields: a text holds
// at most width - 1 bytes.
struct UserSettings
{
    FieldTitleTable field_titles; // from ADDRINFO, not stored in the settings file

    int IS_DEBUG_MODE = 0; // RUN_MODE, read only
    // The rights flags, SHARE and officeid come only from the USERINFO row the login took;
    // no key of the file feeds them.
    int DUTY = 0;          // login
    int READOK = 0;        // login
    int WRITEOK = 0;       // login
    int DELETEOK = 0;      // login
    // Set by the login: from then on user_id and user_pwd are the logged-in row's, and a
    // reload of the file (which another program or a failed save may have left holding
    // another account) no longer changes them.
    bool logged_in = false;
    QString name;          // char[27]; login; written, never read
    QString office;        // char[23]
    QString regno;         // char[23]
    QString zip;           // char[10]; also login
    QString ddd;           // char[7]
    QString addr1;         // char[81]; also login
    QString addr2;         // char[81]; also login
    QString utel;          // char[17]; also login
    QString uphon;         // char[17]; also login
    QString ufax;          // char[17]
    QString officeid;      // char[23]; login
    QString user_id;       // char[23]; also login
    QString user_pwd;      // char[23]; also login; never written: only an older file holds it
    QString login_token;   // the stored login; on disk as the user_pwd key's value
    QString user_oid;      // login: USERINFO.OID of the row; never stored
    QString SHARE;         // char[30]; login: the rights string
    QString www;           // char[82]
    QString email;         // char[82]; also login
    int com_mode = 0;      // one byte; always 1 after a load
    QString com_host;      // char[45]
    QString com_port;      // char[10]
    QString com_id;        // char[25]
    QString com_pwd;       // char[25]; plain on disk
    QString batang;        // char[85]
    QString FONT_NAME;     // char[40]
    QString toolbar_batang_img;      // char[82]
    std::array<QString, 20> tb_link; // char[100] each; slot 2 is the web browser program
    QString prn_label_default;       // char[10]
    QString prn_jonching_default;    // char[21]
    QString userdate_0;    // char[42]
    QString userdate_1;    // char[42]
    QString userfield_0;   // char[82]
    QString userfield_1;   // char[82]
    QString userfield_2;   // char[82]
    QString userfield_3;   // char[82]
    QString userfield_4;   // char[82]
    QString version;       // char[81]; version.ini
    QString upgrade_host;  // char[81]; version.ini, the update server
    QString userid;        // char[23]; version.ini
    QString userpwd;       // char[23]; version.ini, plain on disk
    QString port;          // char[10]; version.ini
    QString backup_lastdate;       // char[20]
    QString upgrade_lastcheckdate; // char[20]
    QString tide_watch_lastdate;   // char[20]
    QString notice_lastcheckdate;  // char[20]; read only
    QString phonebook_name;        // char[225]
    int dbchange_show = 0;
    int show_tbbase = 0; // always 1 after a load
    int show_tbsystem = 0;
    int toolbar_batang_mode = 0;
    int toolbar_batang_color = 0;
    int show_commode = 0;
    int show_save_id = 0;
    int show_save_pwd = 0;
    int show_login_pwd = 0;
    int show_config_pwd = 0;
    int show_tongjang_pwd = 0;
    int show_daily_birthday = 0;
    int listmemo_sort_index = 0;
    int NAME_FCOLOR = 0;
    int NAME_BCOLOR = 0;
    int CONCERN_FCOLOR = 0;
    int CONCERN_BCOLOR = 0;
    int OFFICE_FCOLOR = 0;
    int OFFICE_BCOLOR = 0;
    int HPHONE_FCOLOR = 0;
    int HPHONE_BCOLOR = 0;
    int TELH_FCOLOR = 0;
    int TELH_BCOLOR = 0;
    int TELO_FCOLOR = 0;
    int TELO_BCOLOR = 0;
    int FONT_SIZE = 0;
    int FONT_BOLD = 0;
    int form_edit_position = 0;
    int newdata_point = 0;
    int is_network = 0; // always 1 after a load
    int is_cid = 0;
    int is_tel_autoform = 0;
    int is_excel_export_mode = 0;
    int is_zipmode = 0;
    int is_autoupgrade = 0;
    int is_shownotice = 0;
    int is_end_autobackup = 0;
    int is_pic_preview = 0;
    int is_daily_grid_line_view = 0;
    int is_daily_show_month = 0;
    int is_daily_show_marryday = 0;
    int is_daily_show_birthday = 0;
    int is_daily_show_specialday = 0;
    int is_daily_show_familyday = 0;
    int is_daily_show_specdate = 0;
    int is_daily_show_userday0 = 0;
    int is_daily_show_userday1 = 0;
    int is_daily_tidewatch_birthday = 0;
    int is_daily_tidewatch_marryday = 0;
    int is_daily_tidewatch_userday = 0;
    int is_daily_tidewatch_show = 0;
    int is_ddname_autoadd = 0;
    int backup_days = 0;
    // Contact list options (LoadListSettings / SaveListSettings).
    int list_pnbottom_height = 0;
    int list_photo_width = 0;
    int list_pc_mode = 0;
    int list_fixed_col = 0;
    int list_sort_mode = 0;
    int zipcode_seekmode = 0;
    QString default_ddd;           // char[6]
    QString working_photo_path;    // char[255]
    QString list_starting_maxlist; // char[20]
    QString photo_path_man;        // char[255]
    QString photo_path_man_etc;    // char[255]
    QString graph_addr_start;      // char[4]
    QString graph_addr_gugan;      // char[4]
    QString seek_cash_startdate;   // char[12]
    QString seek_cti_startdate;    // char[12]
    QString seek_memo_startdate;   // char[12]
    QString kphone;     // char[22]; login: the extension number
    QString iscid;      // char[2]; login: "T" or "F"
    QString isctiadmin; // char[2]; login
    QString isrec;      // char[2]; login
    QString isrecread;  // char[2]; login
    QString isrecdel;   // char[2]; login
};

// Branding texts and picture names of the installation; read only.
struct BrandingInfo
{
    QString sw_partner;            // char[30]
    QString sw_name;               // char[40]
    QString sw_homepage;           // char[80]
    QString sw_office;             // char[40]
    QString sw_office_tel;         // char[20]
    QString sw_office_ddname;      // char[20]
    QString pic_password_batang;   // char[40]
    QString pic_list_title_batang; // char[40]; the title strip of the list windows
    QString pic_logo;              // char[40]
    QString pic_no_photo;          // char[40]
    QString pic_ext_photo;         // char[42]
    int sw_month_pay = 0;
};

// Addresses of the embedded browser and of the help and notice pages; every address is a
// char[120].
struct BrowseSettings
{
    int show_url = 0;           // 1: the browser shows its address bar
    QString www_address;        // default page of the browser
    QString www_logo;           // the logo page
    QString www_home;           // always the operator's address after a load
    QString start_page;         // the address the browser is asked to open; never stored
    QString www_news;
    QString www_tv;
    QString www_util;
    QString www_notice;
    QString fax_service;        // the web fax service; never stored
    QString www_upgradeinfo;    // read only
    QString www_db_not_connect; // read only
};

// The form the stored login's token takes in the user_pwd key: "tok1$" and 64 hex digits,
// which no password of at most 16 characters can be, nor the scrambled form of one. The
// reader gives the token of such a value, or an empty string for anything else.
QString LoginTokenFileValue(const QString &token);
QString LoginTokenFromFileValue(const QString &value);

// The whole user record: the main sections of Tarnwick.ini, the version file, the registry
// flag, the contact list options and the picture folders.
void LoadUserSettings(UserSettings &settings);
// False when the file could not be written (read-only file or folder, full disk); the
// caller tells the user. "Tarnwick.ini" and "version.ini" hold passwords: they are kept
// mode 0600.
bool SaveUserSettings(const UserSettings &settings);

// Groups loaded and saved on their own by the windows that use them.
void LoadListSettings(UserSettings &settings);
void SaveListSettings(const UserSettings &settings);
void LoadPhotoPaths(UserSettings &settings);
void SavePhotoPaths(const UserSettings &settings);
void LoadGraphReportSettings(UserSettings &settings);
void SaveGraphReportSettings(const UserSettings &settings);
void LoadSeekStartDates(UserSettings &settings);
void SaveSeekStartDates(const UserSettings &settings);
void SaveMenuTools(int mode, const QString &pictureFile, int colour);
// The keys the companion program owns: its two boxes and, when `withLastDate`, the day it
// was told not to show again. Nothing else of the file is touched, so what the main
// program changed while the companion was open stays.
bool SaveDayViewSettings(const UserSettings &settings, bool withLastDate);

void LoadBrandingInfo(BrandingInfo &info);
// The version and update-server fields of the user record; the saver writes only the
// version and the host.
void LoadVersionInfo(UserSettings &settings);
void SaveVersionInfo(const UserSettings &settings);
void LoadBrowseSettings(BrowseSettings &settings);
void SaveBrowseSettings(const BrowseSettings &settings);

// Registry values. Nothing in the system reads them back: the flag is always 1.
void SaveExePathToRegistry();
void LoadNetworkFlag(UserSettings &settings);
void SaveNetworkFlag(const UserSettings &settings);

// The moment the date defaults are computed from, and the screen width that picks the
// default of the list's picture panel. The program leaves both alone; a null moment or a
// width of 0 goes back to the clock and the primary screen.
void SetSettingsClock(const QDateTime &now);
void SetSettingsScreenWidth(int width);
