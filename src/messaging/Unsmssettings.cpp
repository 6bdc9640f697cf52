/*
 * Moves the messaging settings between an SmsSettings or MessagingAccount object and two ini
 * files, one for the settings and one for the result of the last automatic send. Loading gives
 * absent keys a default and reads the second file last; saving writes a narrower set of keys, and
 * the send result has a loader and a saver of its own. The automatic message groups go through one
 * key table in both directions. Their multi-line texts pass through WriteIniLines and
 * ReadIniLines, which must agree on the key numbering and the end marker.
 */
#include "messaging/Unsmssettings.h"

#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/text/Untext.h"

namespace {
const QString kInfo = QStringLiteral("SMS_INFO");
const QString kCallback = QStringLiteral("SMS_URLCALLBACK_INFO");
const QString kAccount = QStringLiteral("MessagingAccount");
const QString kEndOfItem = QStringLiteral("END_OF_ITEM");

// What a NUL-terminated field of `width` bytes holds of the text.
QString Field(const QString &text, int width)
{
    // One byte of the width is kept for the terminator, so a width of 2002 leaves at most 2001
    // bytes of text.
    return CutToBytes(text, width - 1);
}

QString Read(const TIniFile &ini, const QString &section, const char *key, const QString &def, int width)
{
    return ini.ReadField(section, QLatin1String(key), def, width);
}

// Ties a group's base key to its member in SmsSettings. Load and save walk the same table, so
// their key names cannot drift apart: for autosend_callring the flag is stored under the key
// itself, and the rest under the key plus _title, _img, and _0, _1 and so on for the text lines.
struct AutoKeys
{
    const char *key;
    SmsAutoMessage SmsSettings::*group;
};
constexpr AutoKeys kAutoGroups[] = {
    {"autosend_callring", &SmsSettings::autosend_callring},
    {"autosend_callafter", &SmsSettings::autosend_callafter},
    {"autosend_ringafter", &SmsSettings::autosend_ringafter},
};

} // namespace

QString SmsClientIniPath()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\smsclient.ini"));
}

QString SmsPayIniPath()
{
    return GetExeRelativePath(QStringLiteral(".\\system\\smspay.ini"));
}

QString DefaultSmsServerHost()
{
    return QStringLiteral("sms.kestrelon.co.kr");
}

void LoadSmsSettings(SmsSettings &s)
{
    const TIniFile ini(SmsClientIniPath());
    s.host = Read(ini, kInfo, "sms_kestrelon_serverip,", DefaultSmsServerHost(), 40);
    s.port = Read(ini, kInfo, "sms_kestrelon_dbport,", QStringLiteral("3306"), 8);
    s.database = Read(ini, kInfo, "sms_kestrelon_dbname", QStringLiteral("kestrelonsmsdb"), 40);
    s.user = Read(ini, kInfo, "sms_kestrelon_serverid", QStringLiteral("kestrelonsms"), 40);
    s.password = Read(ini, kInfo, "sms_kestrelon_serverpwd", QStringLiteral("[kolt!wen]"), 40);
    s.ftp_port = ini.ReadInteger(kInfo, QStringLiteral("sms_kestrelon_ftpport"), 2002);
    s.ftp_user = Read(ini, kInfo, "sms_kestrelon_ftpid", QStringLiteral("DytTvpyofwysHl"), 40);
    s.ftp_password = Read(ini, kInfo, "sms_kestrelon_ftppwd", QStringLiteral("PenKorbEsa"), 40);
    s.KESTRELON_ID = Read(ini, kInfo, "KESTRELON_ID", QString(), 41);
    s.KESTRELON_PWD = Read(ini, kInfo, "KESTRELON_PWD", QString(), 41);
    s.SMS_AGREE = ini.ReadInteger(kInfo, QStringLiteral("SMS_AGREE"), 0);
    s.ANY_PASSWORD = Read(ini, kInfo, "ANY_PASSWORD", QStringLiteral("0"), 4);
    // The array counts from 0 but the keys from 1: RTEL[0] is RTEL1 and RTEL[3] is RTEL4. The
    // EXAMTITLE keys below count from 0 like their array. SaveSmsSettings uses the same two
    // numberings, and a change on one side alone would shift the values.
    for (int i = 0; i < 4; ++i)
        s.RTEL[i] = ini.ReadField(kInfo, QStringLiteral("RTEL%1").arg(i + 1), QString(), 21);
    s.URL_MMS_WEBIMAGE = Read(ini, kInfo, "URL_MMS_WEBIMAGE", QStringLiteral("http://www.kestrelon.co.kr/bd_image"), 120);
    s.autosend_firstcall = ini.ReadByte(kCallback, QStringLiteral("autosend_firstcall"), 1);
    s.autosend_already_seek_mode = ini.ReadByte(kCallback, QStringLiteral("autosend_already_seek_mode"), 1);
    s.autosend_already_seek_days = Read(ini, kCallback, "autosend_already_seek_days", QStringLiteral("60"), 10);
    s.autosend_callback_tel = Read(ini, kCallback, "autosend_callback_tel", QString(), 22);
    for (const AutoKeys &g : kAutoGroups) {
        SmsAutoMessage &m = s.*(g.group);
        const QString key = QLatin1String(g.key);
        m.flag = ini.ReadByte(kCallback, key, 0);
        m.title = ini.ReadField(kCallback, key + QStringLiteral("_title"), QString(), 82);
        m.img = ini.ReadField(kCallback, key + QStringLiteral("_img"), QString(), 80);
        QString text;
        ReadIniLines(ini, kCallback, key, text);
        // ReadIniLines sets no bound on the joined text, so the limit for the whole message, line
        // breaks included, is applied here.
        m.text = Field(text, 2002);
    }
    static const char *const kTitles[10] = {"사랑", "우정", "축하", "사과", "안부", "감사", "기념", "유머", "종교", "기타"};
    // Each title falls back on its own: a file holding just EXAMTITLE3 still gets the built-in
    // words for the other nine.
    for (int i = 0; i < 10; ++i)
        s.EXAMTITLE[i] = ini.ReadField(kInfo, QStringLiteral("EXAMTITLE%1").arg(i), U(kTitles[i]), 21);
    // The last result lives in the other ini file; reading it here spares callers a second load.
    LoadSmsAutoSendResult(s);
}

bool SaveSmsSettings(const SmsSettings &s)
{
    TIniFile ini(SmsClientIniPath(), TIniFile::Access::Private); // it holds the passwords
    ini.BeginUpdate();
    // The results are gathered with &=, which does not short-circuit: a failed key turns the
    // answer to false, but the later keys are still written and EndUpdate is still reached.
    bool ok = ini.WriteString(kInfo, QStringLiteral("KESTRELON_ID"), s.KESTRELON_ID);
    ok &= ini.WriteString(kInfo, QStringLiteral("KESTRELON_PWD"), s.KESTRELON_PWD);
    ok &= ini.WriteInteger(kInfo, QStringLiteral("SMS_AGREE"), s.SMS_AGREE);
    ok &= ini.WriteString(kInfo, QStringLiteral("ANY_PASSWORD"), s.ANY_PASSWORD);
    for (int i = 0; i < 4; ++i)
        ok &= ini.WriteString(kInfo, QStringLiteral("RTEL%1").arg(i + 1), s.RTEL[i]);
    ok &= ini.WriteString(kInfo, QStringLiteral("URL_MMS_WEBIMAGE"), s.URL_MMS_WEBIMAGE);
    ok &= ini.WriteInteger(kCallback, QStringLiteral("autosend_firstcall"), s.autosend_firstcall);
    ok &= ini.WriteInteger(kCallback, QStringLiteral("autosend_already_seek_mode"), s.autosend_already_seek_mode);
    ok &= ini.WriteString(kCallback, QStringLiteral("autosend_already_seek_days"), s.autosend_already_seek_days);
    ok &= ini.WriteString(kCallback, QStringLiteral("autosend_callback_tel"), s.autosend_callback_tel);
    for (const AutoKeys &g : kAutoGroups) {
        const SmsAutoMessage &m = s.*(g.group);
        const QString key = QLatin1String(g.key);
        ok &= ini.WriteInteger(kCallback, key, m.flag);
        ok &= ini.WriteString(kCallback, key + QStringLiteral("_title"), m.title);
        ok &= ini.WriteString(kCallback, key + QStringLiteral("_img"), m.img);
        ok &= WriteIniLines(ini, kCallback, key, m.text);
    }
    for (int i = 0; i < 10; ++i)
        ok &= ini.WriteString(kInfo, QStringLiteral("EXAMTITLE%1").arg(i), s.EXAMTITLE[i]);
    // The closing step counts too, so true means that every write and EndUpdate succeeded.
    ok &= ini.EndUpdate();
    return ok;
}

void LoadSmsAutoSendResult(SmsSettings &s)
{
    const TIniFile ini(SmsPayIniPath());
    // With no stored result the number is 1 and the text empty.
    s.last_auto_result = ini.ReadInteger(kInfo, QStringLiteral("autosend_last_result"), 1);
    s.last_auto_text = Read(ini, kInfo, "autosend_last_result_doc", QString(), 82);
}

// Touches just the two result keys, so recording a send leaves the user's settings in
// smsclient.ini alone.
bool SaveSmsAutoSendResult(const SmsSettings &s)
{
    TIniFile ini(SmsPayIniPath());
    ini.BeginUpdate();
    bool ok = ini.WriteInteger(kInfo, QStringLiteral("autosend_last_result"), s.last_auto_result);
    ok &= ini.WriteString(kInfo, QStringLiteral("autosend_last_result_doc"), s.last_auto_text);
    ok &= ini.EndUpdate();
    return ok;
}

void LoadMessagingAccount(MessagingAccount &a)
{
    const TIniFile ini(SmsClientIniPath());
    // Starts from a fresh object, so nothing of an earlier account stays behind in a field that is
    // not read below.
    a = MessagingAccount();
    a.account_code = ini.ReadString(kAccount, QStringLiteral("account_code"), QString());
    a.sms_id = ini.ReadString(kAccount, QStringLiteral("sms_id"), QString());
    a.sw_key = ini.ReadString(kAccount, QStringLiteral("sw_key"), QString());
    static const char *const kKinds[3] = {"sms", "lms", "mms"};
    for (int i = 0; i < 3; ++i) {
        const QString kind = QLatin1String(kKinds[i]);
        // toFloat gives 0 for text that is not a number, the same as for a missing key. The index
        // follows kKinds: price[1] comes from price_lms and monthly_max[1] from max_lms.
        a.price[i] = ini.ReadString(kAccount, QStringLiteral("price_") + kind, QStringLiteral("0")).toFloat();
        a.monthly_max[i] = ini.ReadInteger(kAccount, QStringLiteral("max_") + kind, 0);
    }
}

// Two lines a and b become _0 = a, _1 = b and _2 = END_OF_ITEM; an empty text writes just the
// marker under _0. Higher numbers left by an earlier, longer text are not removed here: the marker
// stops the reader before it gets to them.
bool WriteIniLines(TIniFile &ini, const QString &section, const QString &key, const QString &text)
{
    // Both the split and the length limit work on CP949 bytes. The second byte of a CP949
    // character is never below 0x41, so a CR LF found here is a real line break and not part of a
    // character.
    const QByteArray bytes = ToCp949(text);
    bool ok = true;
    int n = 0;
    qsizetype pos = 0;
    auto write = [&](const QByteArray &line) {
        ok &= ini.WriteString(section, QStringLiteral("%1_%2").arg(key).arg(n),
                              FromCp949(CutCp949Bytes(line, 2001)));
        ++n;
    };
    for (;;) {
        const qsizetype br = bytes.indexOf("\r\n", pos);
        if (br < 0)
            break;
        write(bytes.mid(pos, br - pos));
        pos = br + 2;
    }
    // Just a rest with content makes another line: the text a followed by CR LF gives _0 = a and
    // the marker under _1, so that closing break does not come back on reading.
    if (pos < bytes.size())
        write(bytes.mid(pos));
    ok &= ini.WriteString(section, QStringLiteral("%1_%2").arg(key).arg(n), kEndOfItem);
    return ok;
}

// The loop has one way out and it returns 1, also for a key that was never written, which leaves
// the text empty.
int ReadIniLines(const TIniFile &ini, const QString &section, const QString &key, QString &text)
{
    text.clear();
    for (int n = 0;; ++n) {
        // The marker doubles as the default, so a missing number ends the loop just as a stored
        // marker does; with another default an incomplete list would never end.
        const QString value = ini.ReadString(section, QStringLiteral("%1_%2").arg(key).arg(n), kEndOfItem);
        if (value == kEndOfItem)
            return 1;
        // An empty line after some text still adds its break: the values a, empty, b come back as
        // a, CR LF, CR LF, b.
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += value;
    }
}
