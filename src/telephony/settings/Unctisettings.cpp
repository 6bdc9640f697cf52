/*
 * Moves the telephony settings between the CtiSettings struct and its INI file, and the
 * installation's login defaults between CtiDefaultInfo and theirs. Two tables tie a section and
 * key to a struct member, a size limit and a direction, and one reader and one writer walk them,
 * so loading and saving share the same names and limits. Loading takes the installation defaults
 * first, lays the PC's own file over them and replaces the caller's struct at the end. Saving
 * collects the keys into one update and reports how that update ended.
 */
#include "telephony/settings/Unctisettings.h"

#include "core/platform/PrivateFolder.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/ui/Unmessage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <variant>
#include <vector>

namespace {

using IntField = int CtiSettings::*;
using TextField = QString CtiSettings::*;

// RW keys go both ways. W marks run-time state that is put in the file but not taken back from it.
// R marks values that are taken from the file but that a save does not write.
enum Access { RW, W, R };

// One table row: where a value sits in the file and which CtiSettings member holds it. A new
// setting needs a row in one of the two tables below, or it is neither loaded nor saved.
struct Key
{
    const char *section;
    const char *key;
    // The member's own type selects the path: an int member goes through the integer calls, a
    // QString member through the text calls with a byte limit. A member of another type does not
    // compile here.
    std::variant<IntField, TextField> field;
    // A text row with 22 keeps at most 21 bytes, since one is set aside for the NUL. For an
    // integer row only the value 1 has an effect, and only on reading.
    int capacity; // text: bytes with the NUL; integers: 1 for the one-byte fields, else 0
    Access access;
};

// Section names. Rows of different sections may be mixed in a table, because each row carries its
// own section.
const char *const kInfo = "CTI_INFO";
const char *const kPhone = "MOIMSTONE_INFO";
const char *const kTransfer = "TRANSFER_INFO";

// In the order a fresh file is written.
const std::vector<Key> &Keys()
{
    using S = CtiSettings;
    // Built on the first call and shared afterwards. Since SaveCtiSettings walks the rows from top
    // to bottom, moving a row changes the layout of a freshly written file.
    static const std::vector<Key> keys = {
        {kInfo, "recording_room_free_mbyte", &S::recording_room_free_mbyte, 0, RW},
        {kInfo, "cti_is_rec_downpath", &S::cti_is_rec_downpath, 0, RW},
        {kInfo, "cti_rec_downpath", &S::cti_rec_downpath, 255, RW},
        {kInfo, "cti_view_form_position_x", &S::cti_view_form_position_x, 0, RW},
        {kInfo, "cti_view_form_position_y", &S::cti_view_form_position_y, 0, RW},
        {kInfo, "is_open", &S::is_open, 0, W},
        {kInfo, "autorun", &S::autorun, 0, RW},
        {kInfo, "is_open_out", &S::is_open_out, 0, W},
        {kInfo, "autorun_out", &S::autorun_out, 0, RW},
        {kInfo, "auto_recording", &S::auto_recording, 0, RW},
        {kInfo, "cti_phone_view", &S::cti_phone_view, 0, RW},
        {kInfo, "cti_popup_mode", &S::cti_popup_mode, 0, RW},
        {kInfo, "cti_popup_mykeyno", &S::cti_popup_mykeyno, 0, RW},
        {kInfo, "cti_recall_popup", &S::cti_recall_popup, 0, RW},
        {kInfo, "cti_download_delete", &S::cti_download_delete, 0, RW},
        {kInfo, "cti_is_in2in_skip", &S::cti_is_in2in_skip, 0, RW},
        {kInfo, "is_info_save", &S::is_info_save, 0, RW},
        {kInfo, "mm_volum", &S::mm_volum, 0, W},
        {kInfo, "cti_is_memory", &S::cti_is_memory, 0, RW},
        {kInfo, "top_show", &S::top_show, 0, RW},
        {kInfo, "device_offset", &S::device_offset, 0, RW},
        {kInfo, "device_offset_out", &S::device_offset_out, 0, RW},
        {kInfo, "com_port", &S::com_port, 10, RW},
        {kInfo, "com_speed", &S::com_speed, 10, RW},
        {kInfo, "cti_device_in_model", &S::cti_device_in_model, 40, RW},
        {kInfo, "com_port_out", &S::com_port_out, 10, RW},
        {kInfo, "com_speed_out", &S::com_speed_out, 10, RW},
        {kInfo, "cti_device_out_model", &S::cti_device_out_model, 40, RW},
        {kInfo, "pabx_mode", &S::pabx_mode, 4, RW},
        {kInfo, "intel_head", &S::intel_head, 12, RW},
        {kInfo, "intel_tail", &S::intel_tail, 12, RW},
        {kInfo, "cti_ddd", &S::cti_ddd, 6, RW},
        {kInfo, "cti_keyphoneno", &S::cti_keyphoneno, 22, RW},
        {kInfo, "cti_intel_middle", &S::cti_intel_middle, 12, RW},
        {kInfo, "cti_intel_tail", &S::intel_tail, 12, RW},
        {kInfo, "cti_prenum", &S::cti_prenum, 8, RW},
        {kInfo, "cti_mode", &S::cti_mode, 8, RW},
        {kInfo, "cti_callme", &S::cti_callme, 6, RW},
        {kInfo, "cti_codec", &S::cti_codec, 20, RW},
        {kInfo, "cti_sox_effect", &S::cti_sox_effect, 40, RW},
        {kInfo, "redial_num", &S::redial_num, 0, RW},
        {kInfo, "redial_waittime", &S::redial_waittime, 0, RW},
        {kInfo, "dtmf_gain", &S::dtmf_gain, 0, RW},
        {kInfo, "reflash_time", &S::reflash_time, 0, RW},
        {kInfo, "view_time", &S::view_time, 0, RW},
        {kInfo, "dial_ontime", &S::dial_ontime, 0, RW},
        {kInfo, "dial_offtime", &S::dial_offtime, 0, RW},
        {kInfo, "redial_num_out", &S::redial_num_out, 0, RW},
        {kInfo, "redial_waittime_out", &S::redial_waittime_out, 0, RW},
        {kInfo, "dtmf_gain_out", &S::dtmf_gain_out, 0, RW},
        {kInfo, "reflash_time_out", &S::reflash_time_out, 0, RW},
        {kInfo, "dial_ontime_out", &S::dial_ontime_out, 0, RW},
        {kInfo, "dial_offtime_out", &S::dial_offtime_out, 0, RW},
        {kInfo, "maninfo_mode", &S::maninfo_mode, 0, RW},
        {kInfo, "cti_keyphone_cid_mode", &S::cti_keyphone_cid_mode, 0, RW},
        {kInfo, "cti_connect_sound_file", &S::cti_connect_sound_file, 255, RW},
        {kInfo, "cti_connect_sound_file2", &S::cti_connect_sound_file2, 255, RW},
        {kInfo, "cti_connect_sound", &S::cti_connect_sound, 0, RW},
        {kInfo, "cti_connect_sound2_file", &S::cti_connect_sound2_file, 255, RW},
        {kInfo, "cti_connect_sound2", &S::cti_connect_sound2, 0, RW},
        {kInfo, "rec_path", &S::rec_path, 255, RW},
        {kInfo, "cti_rec_player", &S::cti_rec_player, 255, RW},
        {kInfo, "is_sound_zip", &S::is_sound_zip, 0, RW},
        {kInfo, "limit_sound", &S::limit_sound, 0, RW},
        {kInfo, "limit_stop_record", &S::limit_stop_record, 0, RW},
        {kInfo, "is_public", &S::is_public, 0, RW},
        {kInfo, "is_autoip", &S::is_autoip, 0, RW},
        {kInfo, "main_ip", &S::main_ip, 42, RW},
        {kInfo, "main_port", &S::main_port, 0, RW},
        {kInfo, "mm_input_format", &S::mm_input_format, 80, RW},
        {kInfo, "cti_mypbx_ip", &S::cti_mypbx_ip, 42, RW},
        {kInfo, "cti_mypbx_port", &S::cti_mypbx_port, 0, RW},
        {kInfo, "cti_mypbx_id", &S::cti_mypbx_id, 22, RW},
        {kInfo, "cti_mypbx_pwd", &S::cti_mypbx_pwd, 22, RW},
        {kInfo, "cti_mypbx_ftp_port", &S::cti_mypbx_ftp_port, 0, R},
        {kInfo, "cti_mypbx_ftp_id", &S::cti_mypbx_ftp_id, 22, R},
        {kInfo, "cti_mypbx_ftp_pwd", &S::cti_mypbx_ftp_pwd, 22, R},
        {kInfo, "voip_ftp_upload_mode", &S::voip_ftp_upload_mode, 1, RW},
        {kInfo, "voip_ftp_upload_domain", &S::voip_ftp_upload_domain, 41, RW},
        {kInfo, "voip_ftp_upload_port", &S::voip_ftp_upload_port, 6, RW},
        {kInfo, "voip_ftp_upload_id", &S::voip_ftp_upload_id, 22, RW},
        {kInfo, "voip_ftp_upload_password", &S::voip_ftp_upload_password, 22, RW},
        {kInfo, "voip_ftp_upload_url", &S::voip_ftp_upload_url, 82, RW},
        {kPhone, "voip_moimstone_type", &S::voip_moimstone_type, 1, RW},
        {kPhone, "voip_moimstone_model", &S::voip_moimstone_model, 1, RW},
        {kPhone, "voip_moimstone_phone_version", &S::voip_moimstone_phone_version, 25, RW},
        {kPhone, "voip_moimstone_macaddress", &S::voip_moimstone_macaddress, 20, RW},
        {kPhone, "voip_moimstone_ip", &S::voip_moimstone_ip, 32, RW},
        {kPhone, "voip_moimstone_sm", &S::voip_moimstone_sm, 20, RW},
        {kPhone, "voip_moimstone_gw", &S::voip_moimstone_gw, 20, RW},
        {kPhone, "voip_moimstone_port", &S::voip_moimstone_port, 12, RW},
        {kPhone, "voip_moimstone_id", &S::voip_moimstone_id, 22, RW},
        {kPhone, "voip_moimstone_password", &S::voip_moimstone_password, 22, RW},
        {kPhone, "voip_moimstone_telno", &S::voip_moimstone_telno, 20, RW},
        {kPhone, "voip_moimstone_vol_rington", &S::voip_moimstone_vol_rington, 1, RW},
        {kPhone, "voip_moimstone_vol_handset", &S::voip_moimstone_vol_handset, 1, RW},
        {kPhone, "voip_moimstone_vol_headset", &S::voip_moimstone_vol_headset, 1, RW},
        {kPhone, "voip_moimstone_vol_speaker", &S::voip_moimstone_vol_speaker, 1, RW},
        {kPhone, "voip_moimstone_mic_handset", &S::voip_moimstone_mic_handset, 1, RW},
        {kPhone, "voip_moimstone_mic_headset", &S::voip_moimstone_mic_headset, 1, RW},
        {kPhone, "voip_moimstone_mic_speaker", &S::voip_moimstone_mic_speaker, 1, RW},
        {kPhone, "voip_moimstone_earpiece_mode", &S::voip_moimstone_earpiece_mode, 2, RW},
        {kPhone, "voip_moimstone_url", &S::voip_moimstone_url, 82, RW},
        {kPhone, "voip_moimstone_cfa_number", &S::voip_moimstone_cfa_number, 20, RW},
        {kPhone, "voip_moimstone_auto_recording_skiptime", &S::voip_moimstone_auto_recording_skiptime, 5, RW},
        {kPhone, "cti_remotecall_firstring", &S::cti_remotecall_firstring, 0, RW},
        {kInfo, "view_main_fontname", &S::view_main_fontname, 30, RW},
        {kInfo, "view_main_fontsize", &S::view_main_fontsize, 0, RW},
        {kInfo, "view_main_fontbold", &S::view_main_fontbold, 0, RW},
        {kInfo, "view_sub_fontname", &S::view_sub_fontname, 30, RW},
        {kInfo, "view_sub_fontsize", &S::view_sub_fontsize, 0, RW},
        {kInfo, "view_sub_fontbold", &S::view_sub_fontbold, 0, RW},
    };
    return keys;
}

// These rows are kept apart because they are handled after the CTI_DEVICE_n channel values, which
// come from loops and not from a table. The loops over this table do not look at the access
// column, so a W or R row placed here would still be both read and written.
const std::vector<Key> &TailKeys()
{
    using S = CtiSettings;
    static const std::vector<Key> keys = {
        {kInfo, "response_innum", &S::response_innum, 0, RW},
        {kInfo, "cti_mypbx_auth_md5", &S::cti_mypbx_auth_md5, 0, RW},
        {kTransfer, "transfer_mode", &S::transfer_mode, 0, RW},
        {kTransfer, "transfer_telno", &S::transfer_telno, 20, RW},
        {kTransfer, "transfer_start", &S::transfer_start, 12, RW},
        {kTransfer, "transfer_end", &S::transfer_end, 12, RW},
        {kTransfer, "transfer_start_time", &S::transfer_start_time, 3, RW},
        {kTransfer, "transfer_end_time", &S::transfer_end_time, 3, RW},
    };
    return keys;
}

// The serial port keys hold a port name of the stored width ("COM3", "ttyUSB0") or a whole
// device path ("/dev/ttyUSB0", "/dev/serial/by-id/usb-..."), which must reach the port whole.
constexpr int kDevicePathCapacity = 4096;

// Gives the byte limit for one particular value, not just for the key. With the plain limit of 10,
// "/dev/ttyUSB0" would be cut to its first 9 bytes, "/dev/ttyU", and name another device.
int TextCapacity(const Key &k, const QString &value)
{
    // Compares the text of the names; comparing the pointers with == would not be reliable.
    const bool port = qstrcmp(k.key, "com_port") == 0 || qstrcmp(k.key, "com_port_out") == 0;
    // Trimming serves the test only, so a path with leading blanks is still recognised while the
    // value itself keeps them. "COM3" does not start with a slash and stays under the table's
    // limit.
    return port && value.trimmed().startsWith(u'/') ? kDevicePathCapacity : k.capacity;
}

// Fills one member of s. The same member of defaults is handed to the INI call as the fallback
// value, so defaults must be complete before the first call.
void ReadKey(const TIniFile &ini, const Key &k, CtiSettings &s, const CtiSettings &defaults)
{
    const QString section = QLatin1String(k.section);
    const QString key = QLatin1String(k.key);
    if (auto f = std::get_if<IntField>(&k.field)) {
        // f points to the stored member pointer, so it is dereferenced twice: *f is the member
        // pointer and s.*(*f) the integer itself.
        s.**f = k.capacity == 1 ? ini.ReadByte(section, key, defaults.**f)
                                : ini.ReadInteger(section, key, defaults.**f);
    } else {
        const TextField t = std::get<TextField>(k.field);
        const QString value = ini.ReadString(section, key, defaults.*t);
        // The limit depends on the value just read, so it is worked out after the read. The cut
        // covers the fallback too: a default path longer than 254 bytes is shortened just like one
        // from the file.
        s.*t = CutToBytes(value, TextCapacity(k, value) - 1);
    }
}

// Counterpart of ReadKey. It returns nothing; the caller learns the outcome from EndUpdate.
void WriteKey(TIniFile &ini, const Key &k, const CtiSettings &s)
{
    const QString section = QLatin1String(k.section);
    const QString key = QLatin1String(k.key);
    if (auto f = std::get_if<IntField>(&k.field))
        ini.WriteInteger(section, key, s.**f);
    else {
        const QString &value = s.*std::get<TextField>(k.field);
        // Cuts with the same rule as ReadKey, so a text that was saved is not shortened further
        // when it is loaded again.
        ini.WriteString(section, key, CutToBytes(value, TextCapacity(k, value) - 1));
    }
}

// Turns the text ports of CtiDefaultInfo into the integers CtiSettings holds: " 5038 " gives 5038,
// while an empty text, "50a" or a number too large for int gives 0. It does not check for a valid
// port range.
int Number(const QString &text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// Told once a run for each fault: the settings are read again at every start of the link.
void TellRefusedCtiIni(const QString &path, const QString &problem)
{
    static QSet<QString> told;
    // Logged on every refusal, also for a repeated one; only the message box is limited to once
    // for each problem text.
    qWarning("cti.ini not read: %s", qUtf8Printable(problem));
    // Without an application object there is nothing to post the message to. The problem is not
    // marked as told in that case, so a later load can still show it.
    if (told.contains(problem) || !QCoreApplication::instance())
        return;
    told.insert(problem);
    const QString text = QString::fromUtf8("전화 설정 파일을 읽지 않았습니다. 다른 사용자가 고칠 수 있는 파일입니다.\n%1\n"
                                           "기본 설정으로 시작합니다. 파일을 이 사용자만 쓸 수 있게 하십시오 (chmod 600).")
                             .arg(QDir::toNativeSeparators(path));
    // Not in the middle of whatever reads the settings: after it, over the window.
    QTimer::singleShot(0, QCoreApplication::instance(), [text] { ShowMessage(text); });
}

} // namespace

// Loading and saving both take the path from here, so the file that is checked and read is also
// the one that is written.
QString CtiIniPath()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\cti.ini"));
}

QString CtiDefaultInfoPath()
{
    return GetExeRelativePath(QStringLiteral("System\\cti_defaultinfo.ini"));
}

void LoadCtiDefaultInfo(CtiDefaultInfo &info)
{
    // Starts from a fresh struct, so no value of an earlier load survives in the caller's object.
    info = CtiDefaultInfo();
    const TIniFile ini(CtiDefaultInfoPath());
    const QString s = QStringLiteral("CTI_INFO");
    auto plain = [&](const char *key, const char *def, int cap) {
        return ini.ReadField(s, QLatin1String(key), QLatin1String(def), cap);
    };
    // The default is given in readable form and used as it is; only stored bytes are unscrambled.
    // The cut comes last because the limit applies to the readable text, not to its stored form.
    auto scrambled = [&](const char *key, const char *def, int cap) {
        const QByteArray stored = ini.ReadBytes(s, QLatin1String(key), QByteArray());
        return CutToBytes(stored.isEmpty() ? QString::fromLatin1(def) : UnscrambleText(stored), cap - 1);
    };
    info.vedora_port = plain("vedora_port", "9000", 6);
    info.vedora_id = plain("vedora_id", "", 22);
    info.vedora_password = scrambled("vedora_password", "", 22);
    info.vedora_ftp_port = plain("vedora_ftp_port", "", 6);
    info.vedora_ftp_id = plain("vedora_ftp_id", "", 22);
    info.vedora_ftp_password = scrambled("vedora_ftp_password", "", 22);
    info.mypbx_port = plain("mypbx_port", "5038", 6);
    info.mypbx_id = plain("mypbx_id", "admin", 22);
    info.mypbx_password = scrambled("mypbx_password", "mirabelt", 22);
    // The mypbx FTP port and id are stored scrambled, unlike mypbx_port and mypbx_id. The choice
    // for each key must match the one in SaveCtiDefaultInfo, otherwise a saved value comes back
    // garbled.
    info.mypbx_ftp_port = scrambled("mypbx_ftp_port", "21", 6);
    info.mypbx_ftp_id = scrambled("mypbx_ftp_id", "root", 22);
    info.mypbx_ftp_password = scrambled("mypbx_ftp_password", "zq470815", 22);
    info.voip_ftp_upload_mode = ini.ReadByte(s, QStringLiteral("voip_ftp_upload_mode"), 0);
}

bool SaveCtiDefaultInfo(const CtiDefaultInfo &info)
{
    TIniFile ini(CtiDefaultInfoPath(), TIniFile::Access::Private);
    ini.BeginUpdate();
    const QString s = QStringLiteral("CTI_INFO");
    bool ok = true;
    // &= has no short circuit, so the remaining keys are still written after one fails, and ok
    // stays false to the end.
    auto plain = [&](const char *key, const QString &v) { ok &= ini.WriteString(s, QLatin1String(key), v); };
    auto scrambled = [&](const char *key, const QString &v) { ok &= ini.WriteBytes(s, QLatin1String(key), ScrambleText(v)); };
    plain("vedora_port", info.vedora_port);
    plain("vedora_id", info.vedora_id);
    scrambled("vedora_password", info.vedora_password);
    plain("vedora_ftp_port", info.vedora_ftp_port);
    plain("vedora_ftp_id", info.vedora_ftp_id);
    scrambled("vedora_ftp_password", info.vedora_ftp_password);
    plain("mypbx_port", info.mypbx_port);
    plain("mypbx_id", info.mypbx_id);
    scrambled("mypbx_password", info.mypbx_password);
    scrambled("mypbx_ftp_port", info.mypbx_ftp_port);
    scrambled("mypbx_ftp_id", info.mypbx_ftp_id);
    scrambled("mypbx_ftp_password", info.mypbx_ftp_password);
    ok &= ini.WriteInteger(s, QStringLiteral("voip_ftp_upload_mode"), info.voip_ftp_upload_mode);
    plain("voip_ftp_upload_domain", info.voip_ftp_upload_domain);
    plain("voip_ftp_upload_port", info.voip_ftp_upload_port);
    plain("voip_ftp_upload_id", info.voip_ftp_upload_id);
    plain("voip_ftp_upload_password", info.voip_ftp_upload_password);
    plain("voip_ftp_upload_url", info.voip_ftp_upload_url);
    // The update must be closed even when a key failed before. The result is true only if every
    // write and the closing step succeeded.
    ok &= ini.EndUpdate();
    return ok;
}

// Works on a local copy and assigns it once at the end. That replaces the whole struct: a member
// without a row or loop here falls back to its default and does not keep the caller's value.
void LoadCtiSettings(CtiSettings &settings)
{
    CtiDefaultInfo info;
    LoadCtiDefaultInfo(info);
    CtiSettings defaults;
    // These defaults depend on where the program is installed, so they are worked out at run time.
    defaults.cti_connect_sound_file = GetExeRelativePath(QStringLiteral("System\\cti_bell_00.wav"));
    defaults.cti_connect_sound_file2 = GetExeRelativePath(QStringLiteral("System\\cti_bell_03.wav"));
    defaults.cti_connect_sound2_file = GetExeRelativePath(QStringLiteral("System\\cti_dingdong_00.wav"));
    defaults.rec_path = GetExeRelativePath(QStringLiteral(".\\Data_Voice"));
    defaults.cti_rec_player = GetExeRelativePath(QStringLiteral("Quillotune.exe"));
    // Installation logins serve only as fallbacks. If neither file has a port, "5038" from
    // LoadCtiDefaultInfo becomes 5038 here. Once SaveCtiSettings has written the port, id and
    // password to cti.ini, those copies win over later changes in the default file.
    defaults.cti_mypbx_port = Number(info.mypbx_port);
    defaults.cti_mypbx_id = info.mypbx_id;
    defaults.cti_mypbx_pwd = info.mypbx_password;
    // The FTP login rows are R, so a save does not copy these values into cti.ini. They keep
    // following the installation file unless cti.ini has keys of its own for them.
    defaults.cti_mypbx_ftp_port = Number(info.mypbx_ftp_port);
    defaults.cti_mypbx_ftp_id = info.mypbx_ftp_id;
    defaults.cti_mypbx_ftp_pwd = info.mypbx_ftp_password;
    defaults.voip_ftp_upload_mode = info.voip_ftp_upload_mode;
    defaults.voip_moimstone_password = QStringLiteral("lutevarn");

    // The run-time fields are never read.
    defaults.is_open = settings.is_open;
    // Carried over from the caller through defaults, so the values survive on both ways out, the
    // refused file and the normal load.
    defaults.is_open_out = settings.is_open_out;
    defaults.mm_volum = settings.mm_volum;
    CtiSettings loaded = defaults;
    // The file names the program that plays the recordings: one that another user may write
    // (or a link put in its place) is not read.
    const QString path = CtiIniPath();
    // exists() follows links and is false for a link whose target is missing, so links are asked
    // for separately. A file that is simply absent skips the check and the load goes on with the
    // defaults.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        if (const QString problem = platform::CheckOwnFile(path); !problem.isEmpty()) {
            TellRefusedCtiIni(path, problem);
            // Nothing of the refused file is used, and the caller still gets a complete, usable
            // struct.
            settings = defaults;
            return;
        }
    }
    const TIniFile ini(path);
    for (const Key &k : Keys())
        if (k.access != W)
            ReadKey(ini, k, loaded, defaults);
    // Set after the table was read, so it overrides any cti_codec value in the file.
    loaded.cti_codec = QStringLiteral("ul");
    // Forty values, channel_0 to channel_3 in each of the sections CTI_DEVICE_0 to CTI_DEVICE_9. A
    // missing one is read as 1.
    for (int d = 0; d < 10; ++d)
        for (int c = 0; c < 4; ++c)
            loaded.cti_device_channel[d][c] = ini.ReadInteger(QStringLiteral("CTI_DEVICE_%1").arg(d),
                                                              QStringLiteral("channel_%1").arg(c), 1);
    for (const Key &k : TailKeys())
        ReadKey(ini, k, loaded, defaults);
    settings = loaded;
}

bool SaveCtiSettings(const CtiSettings &settings)
{
    // Private access belongs together with the check in LoadCtiSettings: a file that another user
    // may write would be refused at the next load.
    TIniFile ini(CtiIniPath(), TIniFile::Access::Private);
    ini.BeginUpdate(); // one write of the whole file
    for (const Key &k : Keys())
        if (k.access != R)
            WriteKey(ini, k, settings);
    // Placed between the two tables to keep the fixed key order. The bounds and the name patterns
    // must stay the same as in LoadCtiSettings.
    for (int d = 0; d < 10; ++d)
        for (int c = 0; c < 4; ++c)
            ini.WriteInteger(QStringLiteral("CTI_DEVICE_%1").arg(d), QStringLiteral("channel_%1").arg(c),
                             settings.cti_device_channel[d][c]);
    for (const Key &k : TailKeys())
        WriteKey(ini, k, settings);
    // The single result for the whole save; the writes before it are not checked one by one.
    return ini.EndUpdate();
}
