#pragma once
// What the core, the contact book and the telephony engine use of the messaging subsystem;
// a stand-in answers until the subsystem registers itself.
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

class QWidget;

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

struct SmsRecipient
{
    QString name;
    QString number;
};

class MessagingService
{
public:
    virtual ~MessagingService() = default;
    virtual void LoadSmsSettings(SmsSettings &settings);
    // The message window with these recipients; returns when it closes.
    virtual void OpenSmsWindow(QWidget *owner, const QList<SmsRecipient> &recipients);
    // The message window on its settings page ("환경설정"); returns when it closes.
    virtual void OpenSmsSettingsWindow(QWidget *) {}
    // The contact list's recipient scope ("대상 선택"): false when cancelled; else scope 0 all
    // listed rows, 1 marked rows, 2 block-selected rows, fromCurrent "from the current row
    // on", withHome "the home phone too".
    virtual bool ChooseSmsScope(QWidget *, int &, bool &, bool &) { return false; }
    // The notice of a failed automatic message (TfrmSmsAutoResult): the result code and the
    // stored result text; returns when it closes.
    virtual void ShowAutoResultNotice(int, const QString &) {}

    // Automatic messages around calls, for the telephony engine. Each tests its message's on
    // flag and, when it is on, queues the message for the caller's number and returns at
    // once: the send runs after the caller's handler, off the window's thread, and its
    // result is recorded in smspay.ini. The caller applies the first-call rule
    // (autosend_firstcall and the earlier-call search) before calling.
    //   ring:        SendAutoSmsOnRing (after the pop-up is up)
    //   answered:    SendAutoSmsAfterCall when the phone was off the hook at the end
    //   unanswered:  SendAutoSmsAfterMissedCall when it was on the hook
    // Returns true when the message was queued (its flag is on).
    virtual bool SendAutoSmsOnRing(const QString &) { return false; }
    virtual bool SendAutoSmsAfterCall(const QString &) { return false; }
    virtual bool SendAutoSmsAfterMissedCall(const QString &) { return false; }
};

MessagingService &Messaging();
void RegisterMessaging(std::unique_ptr<MessagingService> service);
