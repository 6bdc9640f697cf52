#include "core/text/Unnetworktext.h"
#include "core/data/Undm.h"
#include "core/data/Unrowwriter.h"

#include "core/data/Undatanotice.h"
#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"
#include "core/data/Unstartread.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/SocketWatch.h"
#include "core/platform/WorkerThreads.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLocale>
#include <QMutex>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>
#include <QUuid>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

#include <memory>

TDm *Dm = nullptr;

namespace {
const QString kReadConnection = QStringLiteral("fdbAddr");
const QString kUpdateConnection = QStringLiteral("fdbAddr_update");
const QString kMessageConnection = QStringLiteral("adConnection");

// Runs on a worker thread; nothing here touches the program's own connections. The name
// is made here: a server's host name waits for the name service.
FirebirdServerProbe ProbeServer(const DatabasePathSettings &path, const DatabaseLogin &login, int timeoutMs)
{
    return ProbeFirebirdServer(BuildDatabaseName(path), {login.user, login.password}, path.clientserver_mode != 0,
                               timeoutMs);
}

} // namespace

QPointer<QThread> StartEarlyAttach()
{
    // Read and laid out here, before the worker starts: the environment the client library
    // reads is set on this thread only.
    DatabasePathSettings path;
    LoadDatabasePath(path);
    const DatabaseLogin login = LoadDatabaseLogin();
    if (!PrepareFirebirdEnvironment().isEmpty() && path.clientserver_mode == 0)
        return nullptr;
    // The first window's reads, warmed after the attach on a file of this PC: a server keeps
    // the pages every PC of the office reads in its own memory, and is not asked for more at
    // the start than the login needs.
    const QList<StartRead> reads = path.clientserver_mode == 0 ? CurrentStartReads() : QList<StartRead>();
    // Never waited for: a server that does not answer keeps it as long as the bounded
    // connect's own worker; it deletes itself once it ends.
    QThread *worker = platform::NewTrackedWorker([path, login, reads] {
        if (ProbeServer(path, login, TDm::kConnectTimeoutMs).answered)
            RunStartReads(BuildDatabaseName(path), login.user, login.password, reads);
    });
    worker->start();
    return worker;
}

TDm::TDm(QObject *parent) : QObject(parent)
{
    Dm = this;
    restoreTimer_ = new QTimer(this);
    rowWriter_ = new TRowWriter; // deleted first in the destructor: it drains
    restoreTimer_->setSingleShot(true);
    restoreTimer_->setInterval(kRestoreIntervalMs);
    connect(restoreTimer_, &QTimer::timeout, this, &TDm::TryRestore);

    LoadBrandingInfo(Branding);
    InitItemListCatalog(ItemListCatalog);
    SetDatabaseErrorHandler([this](const QSqlError &error) { return fibErrorFIBErrorEvent(error); });
}

TDm::~TDm()
{
    // The rows handed over reach the database before its connections go.
    delete rowWriter_;
    rowWriter_ = nullptr;
    SetDatabaseErrorHandler({});
    CloseConnections();
    DisconnectMessageServer();
    if (Dm == this)
        Dm = nullptr;
}

bool TDm::IsDatabaseConnected() const
{
    return fdbAddr.isValid() && fdbAddr.isOpen();
}

bool TDm::OpenConnections(const QString &name)
{
    const DatabaseLogin login = LoadDatabaseLogin();
    LastConnectError = PrepareFirebirdEnvironment();
    if (!LastConnectError.isEmpty() && DatabasePathSettings.clientserver_mode == 0)
        return false;
    databaseName_ = name;
    databaseUser_ = login.user;
    databasePassword_ = login.password;
    fdbAddr = AddFirebirdConnection(kReadConnection, name, {login.user, login.password});
    fdbAddr_update = AddFirebirdConnection(kUpdateConnection, name, {login.user, login.password});
    const bool deferred = deferUpdate_;
    deferUpdate_ = false;
    // The window's own connections: a statement the server leaves unanswered is cut at the
    // bound and counts as a lost connection.
    if (!OpenWatchedConnection(fdbAddr) || (!deferred && !OpenWatchedConnection(fdbAddr_update))) {
        const QSqlDatabase &failed = fdbAddr.isOpen() ? fdbAddr_update : fdbAddr;
        LastConnectError = ConnectErrorText(FailureOn(failed, failed.lastError()));
        CloseConnections();
        return false;
    }
    rowWriter_->SetDatabase(name, {login.user, login.password}, !deferred);
    LastConnectError.clear();
    return true;
}

QSqlQuery TDm::fqrTemp()
{
    if (IsDatabaseConnected() && !fdbAddr_update.isOpen())
        OpenDeferredConnections();
    return QSqlQuery(fdbAddr_update);
}

bool TDm::OpenDeferredConnections()
{
    if (!IsDatabaseConnected())
        return false;
    // Lost meanwhile: the restore opens both connections once the server answers; an open now
    // would wait for the silent server a second time.
    if (lost_ && !fdbAddr_update.isOpen()) {
        TellConnectionLost(QString());
        return false;
    }
    // Asked for before the probe of OpenDeferredConnectionsLater has answered (a statement
    // wants the update connection now): the open is watched, so a server that has stopped
    // answering is cut within the window's bound.
    if (!fdbAddr_update.isOpen() && !OpenWatchedConnection(fdbAddr_update)) {
        // Gone since the read connection opened: the lost-connection path takes it from here.
        ReportDatabaseError(FailureOn(fdbAddr_update, fdbAddr_update.lastError()));
        return false;
    }
    rowWriter_->SetDatabase(databaseName_, {databaseUser_, databasePassword_});
    return true;
}

void TDm::OpenDeferredConnectionsLater()
{
    if (!IsDatabaseConnected() || fdbAddr_update.isOpen() || deferredProbe_)
        return;
    if (ServerLabel().isEmpty()) {
        OpenDeferredConnections();
        return;
    }
    // Asked on a worker first: the window that has just shown never waits on the server.
    deferredProbe_ = true;
    const DatabaseLogin login = LoadDatabaseLogin();
    QPointer<TDm> self(this);
    QThread *worker = platform::NewTrackedWorker([self, name = databaseName_, login] {
        const FirebirdServerProbe probe =
            ProbeFirebirdServer(name, {login.user, login.password}, true, kConnectTimeoutMs);
        QMetaObject::invokeMethod(
            qApp,
            [self, answered = probe.answered] {
                if (!self)
                    return;
                self->deferredProbe_ = false;
                if (platform::SocketWatch::QuitWasAsked() || !self->IsDatabaseConnected() || self->lost_)
                    return;
                if (answered)
                    self->OpenDeferredConnections();
                else
                    self->LoseConnection();
            },
            Qt::QueuedConnection);
    });
    worker->start();
}

void TDm::LoseConnection()
{
    if (lost_)
        return;
    lost_ = true;
    lostToSilence_ = WatchCutConnection(fdbAddr) || WatchCutConnection(fdbAddr_update);
    // The window's two connections go to one server: once it counts as lost, a save that goes
    // on from a failed read to the other connection must not wait out the watch's question a
    // second time. Both fail at once until the restore opens them again.
    CutWatchedConnection(fdbAddr);
    CutWatchedConnection(fdbAddr_update);
    Q_EMIT ConnectionLabelChanged(QStringLiteral("X"));
    if (!restoreRunning_)
        restoreTimer_->start(kRestoreIntervalMs);
    TellConnectionLost(QString());
}

TDm::ConnectOutcome TDm::OpenConnectionsBounded()
{
    // A local file is the embedded engine's: no network to wait for.
    if (DatabasePathSettings.clientserver_mode == 0)
        return OpenConnections(BuildDatabaseName(DatabasePathSettings)) ? ConnectOutcome::Connected
                                                                         : ConnectOutcome::Failed;
    const DatabaseLogin login = LoadDatabaseLogin();
    PrepareFirebirdEnvironment();
    connectCancelled_ = false;
    // The window stays live meanwhile: its own code keeps from starting a second connect
    // (a connect asked for during this wait is refused, see ConnectDatabase).
    const FirebirdServerProbe probe = WaitForFirebirdServer(
        [path = DatabasePathSettings] { return BuildDatabaseName(path); }, {login.user, login.password},
        kConnectTimeoutMs, kConnectTimeoutMs + kLoginAnswerTimeoutMs,
        [this](QEventLoop *loop) { connectLoop_ = loop; }, StoredServerLabel(DatabasePathSettings));
    if (connectCancelled_) {
        LastConnectError.clear();
        return ConnectOutcome::Cancelled;
    }
    if (!probe.answered) {
        LastConnectError = probe.error;
        return ConnectOutcome::Failed;
    }
    // The server has just answered: the program's own connections open at once.
    return OpenConnections(probe.databaseName) ? ConnectOutcome::Connected : ConnectOutcome::Failed;
}

void TDm::CancelConnect()
{
    if (!connectLoop_)
        return;
    connectCancelled_ = true;
    connectLoop_->quit();
}

void TDm::CloseConnections()
{
    // A stalled server would keep a plain close (its detach) waiting for good.
    CloseWatchedConnection(fdbAddr);
    CloseWatchedConnection(fdbAddr_update);
}

bool TDm::ConnectDatabase(bool showError)
{
    if (IsDatabaseConnected())
        return true;
    // Asked again while a connect waits for its server (by an event of that wait): the
    // first one decides; this one neither fails nor tells.
    if (connectLoop_)
        return false;
    // Read afresh: a sibling program may have changed the path.
    LoadDatabasePath(DatabasePathSettings);
    const ConnectOutcome outcome = OpenConnectionsBounded();
    if (outcome == ConnectOutcome::Cancelled)
        return false;
    if (outcome == ConnectOutcome::Failed) {
        if (showError)
            ShowConnectError();
        CreateMarkerFile(QStringLiteral("restruct.rbd"));
        return false;
    }
    lost_ = false;
    restoreTimer_->stop();
    // Told before a long upgrade too: the client library's first attach put its own quit
    // handlers in place, and ours go back on top with this, so a quit reaches the upgrade.
    Q_EMIT ConnectionLabelChanged(QString::fromUtf8("◈"));
    if (!UpgradeSchema()) {
        // The program is ending: it goes on with the upgrade at its next start.
        CloseConnections();
        Q_EMIT ConnectionLabelChanged(QString::fromUtf8("◇"));
        return false;
    }
    return true;
}

bool TDm::UpgradeSchema()
{
    // The usual case costs one read of the version.
    const int version = ReadSchemaVersion(fdbAddr);
    if (version == kSchemaVersion) {
        LastUpgrade = UpgradeResult();
        LastUpgrade.fromVersion = LastUpgrade.version = version;
        return true;
    }
    if (version < kSchemaVersion) {
        // The steps run on connections of their own on a worker thread, so the window stays
        // painted and a step that takes long can say so.
        QMutex mutex;
        UpgradeProgress progress;
        QElapsedTimer stageClock;
        UpgradeResult result;
        const QString name = databaseName_;
        const FirebirdLogin login{databaseUser_, databasePassword_};
        QThread *worker = QThread::create([&] {
            result = UpgradeDatabaseNamed(
                name, login,
                [&](const UpgradeProgress &now) {
                    QMutexLocker lock(&mutex);
                    if (now.stage != progress.stage)
                        stageClock.start();
                    progress = now;
                },
                [] { return platform::QuitSignalArrived(); });
        });
        QEventLoop loop;
        connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
        QTimer poll;
        poll.setInterval(100);
        QString shown;
        bool anyShown = false;
        const std::function<void(const QString &, qint64, qint64)> notice =
            upgradeProgressNotice ? upgradeProgressNotice : [](const QString &t, qint64 done, qint64 total) {
                DataNotices().Progress(t, done, total);
            };
        connect(&poll, &QTimer::timeout, &loop, [&] {
            UpgradeProgress now;
            {
                QMutexLocker lock(&mutex);
                if (progress.stage.isEmpty() || (!anyShown && stageClock.elapsed() < kUpgradeNoticeDelayMs))
                    return;
                now = progress;
            }
            QString text = QString::fromUtf8("데이터베이스를 새 형식으로 바꾸는 중입니다.\n%1").arg(now.stage);
            static const QLocale korean(QLocale::Korean, QLocale::SouthKorea);
            if (now.total >= 0)
                text += QString::fromUtf8("\n연락처 %1 / %2").arg(korean.toString(now.done), korean.toString(now.total));
            if (text == shown)
                return;
            shown = text;
            anyShown = true;
            notice(text, now.done, now.total);
        });
        poll.start();
        worker->start();
        if (!worker->isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        worker->wait();
        delete worker;
        poll.stop();
        if (anyShown)
            notice(QString(), -1, -1);
        LastUpgrade = result;
        if (result.kind == UpgradeResult::Stopped)
            return false;
    } else {
        LastUpgrade = UpgradeResult();
        LastUpgrade.kind = UpgradeResult::Newer;
        LastUpgrade.fromVersion = LastUpgrade.version = version;
    }
    QString text;
    if (LastUpgrade.kind == UpgradeResult::Failed) {
        text = QString::fromUtf8("데이터베이스를 새 형식으로 바꾸지 못했습니다.\n단계: %1\n%2\n\n"
                                 "데이터베이스는 바뀌지 않았고, 프로그램은 이전 형식으로 계속합니다.")
                   .arg(LastUpgrade.failedStep, LastUpgrade.databaseText);
    } else if (LastUpgrade.kind == UpgradeResult::Newer) {
        text = QString::fromUtf8("이 데이터베이스는 이 프로그램보다 새 버전의 형식입니다 (%1, 프로그램 %2).\n"
                                 "데이터베이스를 바꾸지 않고 엽니다. 프로그램을 새 버전으로 바꿔 주십시오.")
                   .arg(LastUpgrade.version)
                   .arg(kSchemaVersion);
    }
    if (!text.isEmpty() && !upgradeReported_.contains(text)) {
        upgradeReported_.insert(text);
        DataNotices().Message(text);
    }
    return true;
}

void TDm::DisconnectDatabase()
{
    if (!IsDatabaseConnected())
        return;
    restoreTimer_->stop();
    lost_ = false;
    rowWriter_->Drain(platform::EndTimeLeftMs(TRowWriter::kDrainMs));
    rowWriter_->CloseDatabase();
    CloseConnections();
    Q_EMIT ConnectionLabelChanged(QString::fromUtf8("◇"));
}

bool TDm::fibErrorFIBErrorEvent(const QSqlError &error)
{
    if (!IsLostConnectionError(error)) {
        // A fatal error that is not the network's (a damaged page, a bug check) will not go
        // away by reconnecting: the user is told what the database said, here, once for all
        // the windows that hit it.
        if (error.nativeErrorCode() == QLatin1String("-902")) {
            DataNotices().Message(QString::fromUtf8("데이터베이스 오류입니다. 관리자에게 알려 주십시오.\n") + error.databaseText());
            return true;
        }
        return false;
    }
    LoseConnection();
    return true;
}

QString TDm::ServerLabel() const
{
    return ServerLabelOfDatabaseName(databaseName_);
}

QString TDm::LostConnectionText(const QString &what) const
{
    const QString server = ServerLabel().isEmpty() ? databaseName_ : ServerLabel();
    // While lost, as judged at the loss: the cut that takes the other connection with it is ours.
    const bool cut = lost_ ? lostToSilence_ : WatchCutConnection(fdbAddr) || WatchCutConnection(fdbAddr_update);
    QString text = cut ? QString::fromUtf8("데이터베이스 서버 %1이(가) 응답하지 않아 연결이 끊긴 것으로 봅니다.").arg(server)
                       : QString::fromUtf8("데이터베이스 서버 %1와(과)의 연결이 끊어졌습니다.").arg(server);
    if (!what.isEmpty())
        text += QLatin1Char('\n') + what;
    text += QString::fromUtf8("\n\n다시 연결하는 중입니다. 입력한 내용은 그대로 있습니다.");
    return text;
}

void TDm::TellConnectionLost(const QString &what)
{
    if (!what.isEmpty() && !lostNoticeWhat_.contains(what))
        lostNoticeWhat_ << what;
    if (lostNoticeQueued_)
        return;
    lostNoticeQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        if (platform::SocketWatch::QuitWasAsked()) {
            lostNoticeQueued_ = false;
            return; // the program is ending: nothing to go back to
        }
        const QString text = LostConnectionText(lostNoticeWhat_.join(QLatin1Char('\n')));
        lostNoticeWhat_.clear();
        lostNoticeQueued_ = false;
        DataNotices().Message(text);
    });
}

bool TDm::ConnectionAnswers(const QString &what)
{
    if (!IsDatabaseConnected())
        return false;
    if (!lost_) {
        QSqlQuery q(fdbAddr);
        if (q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")))
            return true;
        if (!IsLostConnectionError(q.lastError()))
            return true; // the statement's own fault: the caller's statement will tell it
        fibErrorFIBErrorEvent(q.lastError());
    }
    TellConnectionLost(what);
    return false;
}

void TDm::TryRestore()
{
    if (restoreRunning_ || !lost_)
        return;
    restoreRunning_ = true;
    const ::DatabasePathSettings path = DatabasePathSettings;
    const DatabaseLogin login = LoadDatabaseLogin();
    PrepareFirebirdEnvironment();
    // A server that drops packets instead of refusing them holds a connect for the system's
    // timeout, and a host name waits for the name service: those waits belong to a worker,
    // never to the window.
    // A server that takes the connect and then never answers the login holds the worker for
    // good: the attempt counts as failed after the bound, and what the worker finds later
    // belongs to no attempt.
    const int attempt = ++restoreAttempt_;
    QPointer<TDm> self(this);
    QThread *worker = platform::NewTrackedWorker([self, path, login, attempt] {
        const FirebirdServerProbe probe = ProbeServer(path, login, kRestoreConnectTimeoutMs);
        QMetaObject::invokeMethod(
            qApp,
            [self, probe, attempt] {
                if (self && self->restoreRunning_ && self->restoreAttempt_ == attempt)
                    self->FinishRestore(probe.answered, probe.databaseName);
            },
            Qt::QueuedConnection);
    });
    QTimer::singleShot(kRestoreConnectTimeoutMs + kLoginAnswerTimeoutMs, this, [this, attempt] {
        if (restoreRunning_ && restoreAttempt_ == attempt) {
            ++restoreAttempt_;
            FinishRestore(false, QString());
        }
    });
    worker->start();
}

void TDm::FinishRestore(bool serverAnswered, const QString &name)
{
    restoreRunning_ = false;
    if (!lost_)
        return; // connected or disconnected meanwhile
    if (serverAnswered) {
        // The server has just answered: closing the dead connections and opening new ones
        // gets its answers at once.
        CloseConnections();
        if (OpenConnections(name)) {
            lost_ = false;
            restoreTimer_->stop();
            Q_EMIT ConnectionLabelChanged(QStringLiteral("R"));
            Q_EMIT ConnectionRestored();
            return;
        }
    }
    // Never reset: after a second loss the count goes on from the earlier total.
    ++RestoreErrorCount;
    Q_EMIT ConnectionLabelChanged(QString::number(RestoreErrorCount));
    // Each failure waits twice as long as the one before, up to the cap.
    const int next = std::min(restoreTimer_->interval() * 2, kRestoreIntervalCapMs);
    restoreTimer_->start(next);
}

void TDm::ShowConnectError()
{
    if (connectErrorNotice) {
        connectErrorNotice();
        return;
    }
    DataNotices().ConnectionFailed(LastConnectError);
}

void TDm::CreateMarkerFile(const QString &fileName)
{
    const QString path = GetExeRelativePath(fileName);
    if (QFile::exists(path))
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.close();
}

bool TDm::ConnectMessageServer(bool showError)
{
    if (adConnection.isValid() && adConnection.isOpen())
        return true;
    if (QSqlDatabase::contains(kMessageConnection)) {
        adConnection = QSqlDatabase();
        QSqlDatabase::removeDatabase(kMessageConnection);
    }
    adConnection = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), kMessageConnection);
    adConnection.setHostName(ResolveHostAddress(SmsSettings.host));
    adConnection.setPort(SmsSettings.port.toInt());
    adConnection.setUserName(SmsSettings.user);
    adConnection.setPassword(SmsSettings.password);
    adConnection.setDatabaseName(SmsSettings.database);
    adConnection.setConnectOptions(QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"));
    if (!adConnection.open()) {
        if (showError)
            ShowConnectError();
        return false;
    }
    QSqlQuery(adConnection).exec(QStringLiteral("SET NAMES utf8"));
    return true;
}

void TDm::DisconnectMessageServer()
{
    if (adConnection.isValid() && adConnection.isOpen())
        adConnection.close();
}
