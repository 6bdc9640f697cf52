#pragma once
// The messaging subsystem as the rest of the program reaches it: the service behind
// core/services/Messaging.h, the list window of tag 6, and the automatic messages around
// calls, which run off the window's thread.
#include "core/services/Messaging.h"
#include "core/text/Unresult.h"

#include <QObject>

#include <functional>

inline constexpr int kSmsListWindowTag = 6;

class TSmsAutoSender : public QObject
{
    Q_OBJECT
public:
    explicit TSmsAutoSender(QObject *parent = nullptr);
    ~TSmsAutoSender() override;

    // Queues the group's message for the number when the group is on; true when queued.
    bool Send(const QString &number, const SmsAutoMessage SmsSettings::*group);
    // Waits for every queued send (tests, shutdown); false on timeout.
    bool WaitIdle(int timeoutMs);
    int Pending() const { return pending_; }

    // How a failed send is told during a call: without a modal dialog. Empty: a notice
    // window that does not block.
    std::function<void(int result)> failureNotice;
    // Stands in for the FTP upload (tests).
    std::function<TextResult(const QString &path)> upload;

Q_SIGNALS:
    void Finished(int result);

private:
    void Record(int result);
    int pending_ = 0;
    int sequence_ = 0;
};

class TSmsService : public MessagingService
{
public:
    TSmsService();
    ~TSmsService() override;
    void LoadSmsSettings(SmsSettings &settings) override;
    void OpenSmsWindow(QWidget *owner, const QList<SmsRecipient> &recipients) override;
    void OpenSmsSettingsWindow(QWidget *owner) override;
    void OfferMessageDrafts(QWidget *owner) override;
    bool ChooseSmsScope(QWidget *owner, int &scope, bool &fromCurrent, bool &withHome) override;
    void ShowAutoResultNotice(int result, const QString &text) override;
    bool SendAutoSmsOnRing(const QString &number) override;
    bool SendAutoSmsAfterCall(const QString &number) override;
    bool SendAutoSmsAfterMissedCall(const QString &number) override;

    TSmsAutoSender *AutoSender();

private:
    TSmsAutoSender *sender_ = nullptr;
};

// The subsystem's start: the service and the list window of tag 6.
void RegisterMessagingSubsystem();
