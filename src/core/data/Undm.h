#pragma once
// The data module: the one object through which every window reaches the main database,
// the message server, the settings records and the records of the current call. One
// instance, `Dm`, lives for the whole run. What the user must be told goes through the
// notifier of Undatanotice; the data module shows no window itself.
#include "core/data/Unfirebird.h"
#include "core/data/Unitemlist.h"
#include "core/data/Undbupgrade.h"
#include "core/data/Unrecords.h"
#include "core/settings/Undbpath.h"
#include "core/settings/Unsettings.h"
#include "core/settings/Unsubsystemsettings.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QThread>

#include <functional>

class QEventLoop;
class QTimer;
class TRowWriter;

// The first attach of a process is the slow part of a start: the client library and the
// engine load, and the engine looks for its Unicode libraries. Started on a worker as soon
// as the program knows it runs, it overlaps the splash and the windows built meanwhile; the
// program's own connections then open as before (on the thread that uses them) and find all
// of it loaded. The attach reads the stored path and database login, detaches at once and
// tells no one anything: a missing file or a server that does not answer is found and told
// by the login's own connect as before. A server is given the same bounded wait as there.
// The worker, which deletes itself once it ends; null when there is nothing to attach to.
QPointer<QThread> StartEarlyAttach();

class TDm : public QObject
{
    Q_OBJECT
public:
    explicit TDm(QObject *parent = nullptr);
    ~TDm() override;

    // Components.
    QSqlDatabase fdbAddr;        // reads (ftrAddr)
    QSqlDatabase fdbAddr_update; // changes (ftrAddr_update) and the shared query fqrTemp
    QSqlDatabase adConnection;   // the message server

    // Records.
    BrandingInfo Branding;
    ::UserSettings UserSettings;
    ::BrowseSettings BrowseSettings;
    ::SmsSettings SmsSettings;
    ::MessagingAccount MessagingAccount;
    ::CtiSettings CtiSettings;
    ::CurrentCallRecord CurrentCallRecord;
    ::CurrentCallRecord OutgoingCallRecord;
    ::PendingCallerLink PendingCallerLink;
    ::ContactCopyArea ContactCopyArea;
    ::DatabasePathSettings DatabasePathSettings;
    ::PrintTitles PrintTitles;
    ItemListCatalogArray ItemListCatalog; // the pick lists of table ITEMS
    int CtiServerDeviceKind = 0;
    int RestoreErrorCount = 0;

    // In server mode the server is tried first on a worker thread (a bounded connect, then a
    // test login) while this thread's events go on: a server gone from the network gives the
    // notice after kConnectTimeoutMs, never a frozen window. CancelConnect ends the wait.
    bool ConnectDatabase(bool showError);
    // Ends a connect that waits for its server: ConnectDatabase returns false with no
    // notice and no marker (the user gave up; the server did not fail).
    void CancelConnect();
    void DisconnectDatabase();
    // The start opens only the read connection before its main window shows; the update
    // connection and the row writer's open once the window is up (OpenDeferredConnections),
    // so that one attach, not three, stands between the launch and the window. Only the next
    // connect waits so; a reconnect opens all at once.
    void DeferUpdateConnection() { deferUpdate_ = true; }
    bool OpenDeferredConnections();
    // The same once the server has answered a probe on a worker: the window that has just
    // shown never waits for it.
    void OpenDeferredConnectionsLater();
    bool IsDatabaseConnected() const;
    bool IsConnectionLost() const { return lost_; }
    bool ConnectMessageServer(bool showError);
    void DisconnectMessageServer();
    void ShowConnectError();
    void CreateMarkerFile(const QString &fileName);

    // The writer of rows that must not keep the window waiting (the call rows of the
    // telephone links): its own connection to the same database, on a thread of its own,
    // writing in the order the rows were handed over. Drained at logout and at the end.
    TRowWriter &RowWriter() const { return *rowWriter_; }

    // The shared query for one-off statements: on the update connection, each statement
    // committed on its own.
    // On the update connection, opened first when the start still defers it.
    QSqlQuery fqrTemp();

    // The error handler: a lost connection is silenced (true) and its restoring started; the
    // user is told once a loss, naming the server.
    bool fibErrorFIBErrorEvent(const QSqlError &error);

    // Whether the server answers now, asked with the smallest statement on the read
    // connection (at most kStatementAnswerBoundMs on a server that stalls). When it does not,
    // the loss is handled as any other and the user is told, naming the server, with `what`
    // (what could not be done) under it. A window asks before it puts anything away that it
    // could not show again: a list that would be read afresh, an editor about to open.
    bool ConnectionAnswers(const QString &what = QString());
    // "host:port" of the server in use; empty in local mode.
    QString ServerLabel() const;
    // The text that tells a lost connection to the user (what: the line under it).
    QString LostConnectionText(const QString &what = QString()) const;

    // Takes the place of the installed notifier's connection notice for this instance
    // (tests count the notices with it).
    std::function<void()> connectErrorNotice;
    // Why the last connect failed (the engine's or the folder check's text); the notice
    // shows it under its own text. Empty after a successful connect.
    QString LastConnectError;

    // What the upgrade at the last connect did (see Undbupgrade.h).
    UpgradeResult LastUpgrade;
    // How an upgrade that runs longer than a second is shown: called with the text to show and
    // how many contacts of how many are done (-1 where it does not count), and with an empty
    // text when the upgrade is over; tests replace it.
    std::function<void(const QString &, qint64, qint64)> upgradeProgressNotice;

    static constexpr int kRestoreIntervalMs = 1000;
    static constexpr int kUpgradeNoticeDelayMs = 1000;
    // Restoring waits longer after each failed attempt, up to this.
    static constexpr int kRestoreIntervalCapMs = 60000;
    // How long a restore attempt waits for the server to answer the connect.
    static constexpr int kRestoreConnectTimeoutMs = 5000;
    // How long a first connect waits for the server to take the connection, and then for
    // its answer to the login.
    static constexpr int kConnectTimeoutMs = kServerConnectTimeoutMs;
    static constexpr int kLoginAnswerTimeoutMs = kServerAnswerTimeoutMs;

Q_SIGNALS:
    // The text of the main window's connection label: "◈" connected, "◇" disconnected,
    // "X" lost, the count of failed attempts while restoring, "R" restored.
    void ConnectionLabelChanged(const QString &text);
    // The connections were lost and are open again: what failed meanwhile may run again.
    void ConnectionRestored();

private:
    enum class ConnectOutcome { Connected, Failed, Cancelled };
    ConnectOutcome OpenConnectionsBounded();
    bool OpenConnections(const QString &name);
    void CloseConnections();
    // One restore attempt: the server is tried off the GUI thread (a bounded connect, then a
    // test login); only when it answered are the connections opened again here.
    void TryRestore();
    // False when a quit signal stopped the upgrade (it goes on at the next connect).
    bool UpgradeSchema();

    QTimer *restoreTimer_ = nullptr;
    TRowWriter *rowWriter_ = nullptr;
    bool lost_ = false;
    // The connection was lost because the server stopped answering (the watch cut a wait), not
    // because it dropped or refused the connection: judged before the loss cuts the other.
    bool lostToSilence_ = false;
    bool deferUpdate_ = false;
    bool deferredProbe_ = false; // the deferred connections wait for a probe's answer
    // The connection counts as lost: the user is told, the restore runs.
    void LoseConnection();
    QString databaseName_;
    QString databaseUser_;
    QString databasePassword_;
    QSet<QString> upgradeReported_; // each failure or warning is told once a run
    void FinishRestore(bool serverAnswered, const QString &name);
    // Tells the loss once per turn of the event loop, after the statement that found it has
    // returned (a box inside the failing statement's call chain would run events in it).
    void TellConnectionLost(const QString &what);
    bool lostNoticeQueued_ = false;
    QStringList lostNoticeWhat_;

    bool restoreRunning_ = false;
    int restoreAttempt_ = 0; // the restore attempt whose answer still counts
    // The wait of a first connect, while it runs.
    QEventLoop *connectLoop_ = nullptr;
    bool connectCancelled_ = false;
};

extern TDm *Dm;
