#pragma once
// What the core and the contact book use of the telephony subsystem. The subsystem
// registers its implementation at start; until then (and in programs without it) the
// stand-in below answers: empty routines, zeroed records, loaders that fill defaults.
#include "core/data/Unrecords.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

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

class TelephonyService
{
public:
    virtual ~TelephonyService() = default;

    virtual void LoadCtiSettings(CtiSettings &settings);
    virtual void StartCti() {}
    virtual void StopCti() {}
    // Starts a new call in the record ("수신", "걸기", ...).
    virtual void NewCallRecord(CurrentCallRecord &record, const QString &direction);
    // Links earlier call rows without a contact whose number contains one of the numbers.
    virtual void LinkCallsToCustomer(const QString &oid, const QString &name, const QString &office,
                                     const QStringList &numbers);
    // The dial pad with the contact's numbers (the items of its number box, `selected` the
    // one chosen at first) and the prepared outgoing call (its ADDROID, NAME and OFFICE name
    // the contact on the pad); returns when it closes.
    virtual void OpenDialPad(QWidget *owner, const QStringList &numbers, int selected,
                             const CurrentCallRecord &prepared);

    // What the main window calls at construction, show and close. The telephony code reaches
    // the main window's caller panel, IP-phone panel, trace memos and status labels through
    // the global frmAddrmain.
    virtual void OpenPhonesWindow() {} // the extension state window "내선 정보", one instance
    virtual void FreePhonesWindow() {}
    virtual void CtiCreateHook() {}
    virtual void LoadPhoneList() {} // refills the main window's trunk table
    // Empties labSubcmd and shows the text in labState in the colour.
    virtual void SetCtiState(const QString &, const QColor &) {}
    virtual void ShowRecordState(int) {} // 22: idle
    virtual void ClearPhonePanel(bool /*keepDial*/) {}
    virtual void LoadCallHistory() {}
    virtual void SaveCallHistory() {}
    virtual void ArrangeCtiPanel() {}
    virtual void CtiStartedHook() {}
    virtual void CtiShowHook() {}
    virtual void QueuePendingRecordings() {}
    virtual void CancelLocalRecording() {}
    virtual void StopLocalRecording() {}
    // The sound hooks of the clock's alarm.
    virtual void PlaySoundFile(const QString &) {}
    virtual void StopSound() {}
};

TelephonyService &Telephony();
void RegisterTelephony(std::unique_ptr<TelephonyService> service);
