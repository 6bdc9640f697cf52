/*
 * Puts the messaging service behind the rest of the program: it opens the message windows and
 * sends automatic messages. A window call blocks in a local event loop until the window is gone.
 * An automatic send copies the settings and account into a job, runs it on its own thread and
 * returns at once; the outcome comes back later through the sender's event loop, where it is
 * stored, perhaps shown, and signalled. Settings, account and last result are shared through Dm.
 */
#include "messaging/Unsmsservice.h"

#include "messaging/Unsmsdialogs.h"
#include "messaging/Unsmsmain.h"
#include "messaging/Unsmssettings.h"
#include "messaging/Unsmsserver.h"

#include "core/data/Undm.h"
#include "core/shell/Unhandoff.h"
#include "core/shell/Unlistwindow.h"
#include "core/text/Untext.h"
#include "core/platform/WorkerThreads.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QTabWidget>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
// The window runs modally until it closes (it deletes itself on close).
void RunModal(TfrmSmsMain *window)
{
    window->setWindowModality(Qt::ApplicationModal);
    // If the window is already deleted when show() returns, its destroyed signal has come before
    // the loop runs and the quit is lost; without this guard exec() would then wait forever.
    QPointer<TfrmSmsMain> alive(window);
    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (alive)
        loop.exec();
}
} // namespace

// --- Automatic messages -----------------------------------------------------------------

TSmsAutoSender::TSmsAutoSender(QObject *parent) : QObject(parent) {}

TSmsAutoSender::~TSmsAutoSender()
{
    WaitIdle(15000);
}

// True means only that a worker was started; the send's outcome arrives later through Finished.
// False means there is no data module or this message is switched off.
bool TSmsAutoSender::Send(const QString &number, const SmsAutoMessage SmsSettings::*group)
{
    if (!Dm)
        return false;
    const SmsAutoMessage &message = Dm->SmsSettings.*group;
    if (message.flag != 1)
        return false;
    // The worker gets copies, so later edits to the settings do not reach a send under way.
    AutoSmsJob job;
    job.settings = Dm->SmsSettings;
    job.account = Dm->MessagingAccount;
    job.number = number;
    job.title = message.title;
    job.text = message.text;
    job.picture = message.img;
    job.request_time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Overlapping sends need different connection names; the counter gives autosms-1, autosms-2
    // and so on.
    job.connectionName = QStringLiteral("autosms-%1").arg(++sequence_);
    job.connectTimeoutSec = 5;
    job.upload = upload;
    auto result = std::make_shared<int>(kAutoRefused);
    QThread *thread = QThread::create([job, result] { *result = RunAutoSms(job); });
    ++pending_;
    // With this as context the handler runs in the sender's thread, so pending_ and Record need no
    // lock, but the count drops only when that thread processes events.
    connect(thread, &QThread::finished, this, [this, thread, result] {
        thread->deleteLater();
        --pending_;
        Record(*result);
    });
    platform::TrackWorker(thread);
    thread->start();
    return true;
}

// A refused send (-100) leaves the stored result alone, yet Finished is still emitted. Results 1
// and 0 are stored silently; -1 and -2 are stored and also reported.
void TSmsAutoSender::Record(int result)
{
    if (result != kAutoRefused && Dm) {
        Dm->SmsSettings.last_auto_result = result;
        SaveSmsAutoSendResult(Dm->SmsSettings);
        if (result < 0) {
            if (failureNotice) {
                failureNotice(result);
            } else {
                auto *notice = new TfrmSmsAutoResult();
                notice->setAttribute(Qt::WA_DeleteOnClose);
                // Modeless, so the handler returns without waiting for the user.
                notice->setModal(false);
                notice->labCode->setText(QString::number(result));
                notice->labDoc->setText(Dm->SmsSettings.last_auto_text);
                notice->show();
            }
        }
    }
    Q_EMIT Finished(result);
}

bool TSmsAutoSender::WaitIdle(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (pending_ > 0 && !deadline.hasExpired()) {
        // The finished handlers arrive as events; sleeping alone would leave pending_ unchanged
        // until the timeout. Other events run here too, so callers must expect re-entry.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return pending_ == 0;
}

// --- Service ----------------------------------------------------------------------------

TSmsService::TSmsService() = default;

TSmsService::~TSmsService()
{
    // Can block for up to 15 seconds while the sender's destructor waits for running sends.
    delete sender_;
}

TSmsAutoSender *TSmsService::AutoSender()
{
    if (!sender_)
        sender_ = new TSmsAutoSender();
    return sender_;
}

void TSmsService::LoadSmsSettings(SmsSettings &settings)
{
    ::LoadSmsSettings(settings);
    // Compared by address: loading into a separate copy leaves the shared account as it is.
    if (Dm && &settings == &Dm->SmsSettings)
        LoadMessagingAccount(Dm->MessagingAccount);
}

void TSmsService::OpenSmsWindow(QWidget *owner, const QList<SmsRecipient> &recipients)
{
    auto *window = new TfrmSmsMain(owner);
    SizeSmsWindow(window);
    window->pcSms->setCurrentWidget(window->tsSms);
    // One recipient is added as the user would; a list from the contact list quietly.
    const bool quiet = recipients.size() > 1;
    // Numbers of nine characters or fewer are skipped, ten or more are added. The quiet choice
    // counts the list before this filter.
    for (const SmsRecipient &r : recipients)
        if (r.number.size() > 9)
            window->AddRecipient(r.name, r.number, quiet);
    RunModal(window);
}

void TSmsService::OpenSmsSettingsWindow(QWidget *owner)
{
    auto *window = new TfrmSmsMain(owner);
    SizeSmsWindow(window);
    window->pcSms->setCurrentWidget(window->tsConfig);
    RunModal(window);
}

void TSmsService::OfferMessageDrafts(QWidget *owner)
{
    // Those waiting now, each offered once: one taken and kept again comes back at the next
    // start, not at once.
    QSet<QString> waiting = TfrmSmsMain::WaitingDrafts();
    while (!waiting.isEmpty()) {
        auto *window = new TfrmSmsMain(owner);
        SizeSmsWindow(window);
        window->pcSms->setCurrentWidget(window->tsSms);
        if (!window->OfferDrafts(&waiting)) {
            // This window was never shown, so no close will delete it.
            delete window;
            return;
        }
        RunModal(window);
    }
}

// On cancel the three outputs keep the caller's values.
bool TSmsService::ChooseSmsScope(QWidget *owner, int &scope, bool &fromCurrent, bool &withHome)
{
    TfrmSmsmode dialog(owner);
    dialog.exec();
    if (dialog.ok != 1)
        return false;
    scope = dialog.SendMode();
    fromCurrent = dialog.cbAfter->isChecked();
    withHome = dialog.cbHome->isChecked();
    return true;
}

void TSmsService::ShowAutoResultNotice(int result, const QString &text)
{
    TfrmSmsAutoResult notice;
    notice.labCode->setText(QString::number(result));
    notice.labDoc->setText(text);
    notice.exec();
}

bool TSmsService::SendAutoSmsOnRing(const QString &number)
{
    return AutoSender()->Send(number, &SmsSettings::autosend_callring);
}

bool TSmsService::SendAutoSmsAfterCall(const QString &number)
{
    return AutoSender()->Send(number, &SmsSettings::autosend_callafter);
}

bool TSmsService::SendAutoSmsAfterMissedCall(const QString &number)
{
    return AutoSender()->Send(number, &SmsSettings::autosend_ringafter);
}

void RegisterMessagingSubsystem()
{
    RegisterMessaging(std::make_unique<TSmsService>());
    // The factory only builds the window inside the given panel; it neither shows it nor runs a
    // loop.
    RegisterListWindow(kSmsListWindowTag, [](QWidget *pnView) -> QWidget * {
        auto *window = new TfrmSmsMain(pnView, true);
        window->pcSms->setCurrentWidget(window->tsSms);
        return window;
    });
}
