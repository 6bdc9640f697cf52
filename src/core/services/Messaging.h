#pragma once
// What the core and the contact book use of the messaging subsystem; a stand-in answers
// until the subsystem registers itself.
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// ".\system\smsclient.ini" and ".\system\smspay.ini" as the core reads them.
struct SmsSettings
{
    QString host;     // message server, shorter than 40 characters
    QString port;
    QString database;
    QString user;
    QString password;
    int last_auto_result = 0; // negative: the last automatic message failed
    QString last_auto_text;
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
    // The notice of a failed automatic message (TfrmSmsAutoResult): the result code and the
    // stored result text; returns when it closes.
    virtual void ShowAutoResultNotice(int, const QString &) {}
};

MessagingService &Messaging();
void RegisterMessaging(std::unique_ptr<MessagingService> service);
