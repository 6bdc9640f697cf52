#pragma once
// What the core, the contact book and the telephony engine use of the messaging subsystem;
// a stand-in answers until the subsystem registers itself.
#include "core/settings/Unsubsystemsettings.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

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
    // At the start: offers the messages kept unsent when the program last ended (or when their
    // window closed), each taken one in a message window of its own; returns when they are
    // dealt with.
    virtual void OfferMessageDrafts(QWidget *) {}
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
