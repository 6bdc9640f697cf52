#pragma once
// The settings records of the neighbouring subsystems (telephony, messaging, printing). The
// data module holds them for the whole run beside the core's own settings records; each
// subsystem's loader fills them through its service (services/), and until one registers
// the members keep the defaults below.
#include <QString>

#include <array>

// ".\system\cti.ini": every telephony setting of this PC, one field per key (the telephony
// subsystem's loader and saver know the keys, their order and their widths). The member
// defaults are the loader's defaults where they need no file; the loader fills the rest.
struct CtiSettings
{
    // CTI_INFO, first part.
    int recording_room_free_mbyte = 300;
    int cti_is_rec_downpath = 0;
    QString cti_rec_downpath;
    int cti_view_form_position_x = 0;
    int cti_view_form_position_y = 0;
    int is_open = 0;        // run-time: 1 while the IP-PBX or CTI-server link is connected
    int autorun = 0;        // 1: the telephony link is set to run
    int is_open_out = 0;    // run-time
    int autorun_out = 0;
    int auto_recording = 0;
    int cti_phone_view = 1;
    int cti_popup_mode = 1; // 0 never, 1 always, 2 only while the main window is in the tray
    int cti_popup_mykeyno = 0;
    int cti_recall_popup = 1;
    int cti_download_delete = 1;
    int cti_is_in2in_skip = 1;
    int is_info_save = 0;
    int mm_volum = 0;       // run-time, always 0
    int cti_is_memory = 0;
    int top_show = 1;       // 1: pop-ups stay on top
    int device_offset = 0;  // 0 none, 13 IP phone, 15 CTI-server client, 16 IP-PBX, others serial
    int device_offset_out = 0;
    QString com_port;
    QString com_speed = QStringLiteral("19200");
    QString cti_device_in_model = QStringLiteral("NO");
    QString com_port_out;
    QString com_speed_out = QStringLiteral("19200");
    QString cti_device_out_model = QStringLiteral("NO");
    QString pabx_mode = QStringLiteral("A");
    QString intel_head;
    QString intel_tail;     // also the key cti_intel_tail
    QString cti_ddd = QStringLiteral("02");
    QString cti_keyphoneno; // the own extension or direct number
    QString cti_intel_middle;
    QString cti_prenum;     // prefix dialled before outside numbers
    QString cti_mode = QStringLiteral("A");
    QString cti_callme = QStringLiteral("**");
    QString cti_codec = QStringLiteral("ul");
    QString cti_sox_effect = QStringLiteral("gain -n");
    // CTI_INFO, second part.
    int redial_num = 1;
    int redial_waittime = 30;
    int dtmf_gain = 99;
    int reflash_time = 5;
    int view_time = 12;     // seconds a caller pop-up stays; 0: until closed
    int dial_ontime = 99;
    int dial_offtime = 99;
    int redial_num_out = 1;
    int redial_waittime_out = 30;
    int dtmf_gain_out = 99;
    int reflash_time_out = 5;
    int dial_ontime_out = 99;
    int dial_offtime_out = 99;
    int maninfo_mode = 0;   // 1: a known caller jumps into the contact list
    int cti_keyphone_cid_mode = 1; // 0 own extension only, 1 all calls, 2 none
    QString cti_connect_sound_file;
    QString cti_connect_sound_file2;
    int cti_connect_sound = 0;
    QString cti_connect_sound2_file;
    int cti_connect_sound2 = 0;
    QString rec_path;       // recording folder
    QString cti_rec_player;
    int is_sound_zip = 1;
    int limit_sound = 10;
    int limit_stop_record = 30;
    int is_public = 0;
    int is_autoip = 0;
    QString main_ip = QStringLiteral("127.0.0.1");
    int main_port = 3060;
    QString mm_input_format;
    QString cti_mypbx_ip = QStringLiteral("127.0.0.1");
    int cti_mypbx_port = 5038;
    QString cti_mypbx_id = QStringLiteral("admin");
    QString cti_mypbx_pwd;  // the manager secret; never traced
    // Manager login: 0 plain (the default), 1 the MD5 challenge.
    int cti_mypbx_auth_md5 = 0;
    int cti_mypbx_ftp_port = 21;
    QString cti_mypbx_ftp_id = QStringLiteral("root");
    QString cti_mypbx_ftp_pwd;
    int voip_ftp_upload_mode = 0;
    QString voip_ftp_upload_domain;
    QString voip_ftp_upload_port;
    QString voip_ftp_upload_id;
    QString voip_ftp_upload_password;
    QString voip_ftp_upload_url;
    // MOIMSTONE_INFO.
    int voip_moimstone_type = 0;
    int voip_moimstone_model = 1;
    QString voip_moimstone_phone_version;
    QString voip_moimstone_macaddress;
    QString voip_moimstone_ip;
    QString voip_moimstone_sm;
    QString voip_moimstone_gw;
    QString voip_moimstone_port = QStringLiteral("7531");
    QString voip_moimstone_id;
    QString voip_moimstone_password;
    QString voip_moimstone_telno;
    int voip_moimstone_vol_rington = 8;
    int voip_moimstone_vol_handset = 8;
    int voip_moimstone_vol_headset = 8;
    int voip_moimstone_vol_speaker = 8;
    int voip_moimstone_mic_handset = 8;
    int voip_moimstone_mic_headset = 8;
    int voip_moimstone_mic_speaker = 8;
    QString voip_moimstone_earpiece_mode = QStringLiteral("A");
    QString voip_moimstone_url;
    QString voip_moimstone_cfa_number;
    QString voip_moimstone_auto_recording_skiptime = QStringLiteral("2.0");
    int cti_remotecall_firstring = 0;
    // CTI_INFO, last part: fonts of the pop-ups.
    QString view_main_fontname = QStringLiteral("Tahoma");
    int view_main_fontsize = 30;
    int view_main_fontbold = 0;
    QString view_sub_fontname = QStringLiteral("Tahoma");
    int view_sub_fontsize = 10;
    int view_sub_fontbold = 0;
    int cti_device_channel[10][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1},
                                     {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    int response_innum = 0;
    // TRANSFER_INFO.
    int transfer_mode = 0;
    QString transfer_telno;
    QString transfer_start;
    QString transfer_end;
    QString transfer_start_time;
    QString transfer_end_time;
};

// One automatic message around calls: on flag, text, title and JPEG picture path.
struct SmsAutoMessage
{
    int flag = 0;    // one byte: 0 or 1
    QString text;    // char[2002]; lines joined by "\r\n"
    QString title;   // char[82]
    QString img;     // char[80]; empty: no picture
};

// ".\system\smsclient.ini" and ".\system\smspay.ini". Text widths are the byte sizes of
// NUL-terminated CP949 fields: a text holds at most width - 1 bytes.
struct SmsSettings
{
    // Section SMS_INFO; the connection keys are read, never written.
    QString host;     // char[40]  "sms_kestrelon_serverip,"
    QString port;     // char[8]   "sms_kestrelon_dbport,"
    QString database; // char[40]  sms_kestrelon_dbname
    QString user;     // char[40]  sms_kestrelon_serverid
    QString password; // char[40]  sms_kestrelon_serverpwd
    // The picture upload's login on the configured host (read, never written).
    int ftp_port = 2002;   // sms_kestrelon_ftpport
    QString ftp_user;      // char[40] sms_kestrelon_ftpid
    QString ftp_password;  // char[40] sms_kestrelon_ftppwd
    QString KESTRELON_ID;  // char[41]
    QString KESTRELON_PWD; // char[41]
    int SMS_AGREE = 0;     // 1: the service terms are agreed; sending needs it
    QString ANY_PASSWORD;  // char[4]: "1" or "0"
    std::array<QString, 4> RTEL;      // char[21] each: RTEL1 .. RTEL4
    QString URL_MMS_WEBIMAGE;         // char[120]
    std::array<QString, 10> EXAMTITLE; // char[21] each: EXAMTITLE0 .. EXAMTITLE9
    // Section SMS_URLCALLBACK_INFO.
    int autosend_firstcall = 1;          // one byte
    int autosend_already_seek_mode = 1;  // one byte: 0 contact book, 1 call log
    QString autosend_already_seek_days;  // char[10]
    QString autosend_callback_tel;       // char[22]
    SmsAutoMessage autosend_callring;    // while a call rings
    SmsAutoMessage autosend_callafter;   // after an answered call
    SmsAutoMessage autosend_ringafter;   // after a ring that ended unanswered
    // smspay.ini, section SMS_INFO.
    int last_auto_result = 1; // autosend_last_result: negative when the last one failed
    QString last_auto_text;   // char[82] autosend_last_result_doc
};

// The messaging account (section MessagingAccount of smsclient.ini): the service hands
// these values out; the program only reads them.
struct MessagingAccount
{
    QString account_code; // ext_smspwd of every queue row; sending is refused while empty
    QString sms_id;       // ext_smsid of every queue row and the filter of the monthly counts
    QString sw_key;       // ext_swkey: the installation identifier
    std::array<float, 3> price{};    // won per SMS, LMS, MMS without VAT
    std::array<int, 3> monthly_max{}; // monthly maximum of SMS, LMS, MMS
};

// The 11 report titles of "prnsetup.ini".
struct PrintTitles
{
    std::array<QString, 11> titles;
};
