#include "core/text/Unnetworktext.h"
#include "core/data/Undm.h"

#include "core/data/Undatanotice.h"
#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"

#include <QFile>
#include <QSqlError>
#include <QTimer>

TDm *Dm = nullptr;

namespace {
const QString kReadConnection = QStringLiteral("fdbAddr");
const QString kUpdateConnection = QStringLiteral("fdbAddr_update");
const QString kMessageConnection = QStringLiteral("adConnection");
} // namespace

TDm::TDm(QObject *parent) : QObject(parent)
{
    Dm = this;
    restoreTimer_ = new QTimer(this);
    restoreTimer_->setInterval(kRestoreIntervalMs);
    connect(restoreTimer_, &QTimer::timeout, this, &TDm::TryRestore);

    LoadBrandingInfo(Branding);
    InitItemListCatalog(ItemListCatalog);
    SetDatabaseErrorHandler([this](const QSqlError &error) { return fibErrorFIBErrorEvent(error); });
}

TDm::~TDm()
{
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

bool TDm::OpenConnections()
{
    const QString name = BuildDatabaseName(DatabasePathSettings);
    const DatabaseLogin login = LoadDatabaseLogin();
    LastConnectError = PrepareFirebirdEnvironment();
    if (!LastConnectError.isEmpty() && DatabasePathSettings.clientserver_mode == 0)
        return false;
    fdbAddr = AddFirebirdConnection(kReadConnection, name, {login.user, login.password});
    fdbAddr_update = AddFirebirdConnection(kUpdateConnection, name, {login.user, login.password});
    if (!fdbAddr.open() || !fdbAddr_update.open()) {
        const QSqlError error = fdbAddr.isOpen() ? fdbAddr_update.lastError() : fdbAddr.lastError();
        LastConnectError = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        fdbAddr.close();
        fdbAddr_update.close();
        return false;
    }
    return true;
}

void TDm::CloseConnections()
{
    if (fdbAddr.isValid())
        fdbAddr.close();
    if (fdbAddr_update.isValid())
        fdbAddr_update.close();
}

bool TDm::ConnectDatabase(bool showError)
{
    if (IsDatabaseConnected())
        return true;
    // Read afresh: a sibling program may have changed the path.
    LoadDatabasePath(DatabasePathSettings);
    if (!OpenConnections()) {
        if (showError)
            ShowConnectError();
        CreateMarkerFile(QStringLiteral("restruct.rbd"));
        return false;
    }
    lost_ = false;
    restoreTimer_->stop();
    Q_EMIT ConnectionLabelChanged(QString::fromUtf8("◈"));
    return true;
}

void TDm::DisconnectDatabase()
{
    if (!IsDatabaseConnected())
        return;
    restoreTimer_->stop();
    lost_ = false;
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
    if (!lost_) {
        lost_ = true;
        Q_EMIT ConnectionLabelChanged(QStringLiteral("X"));
        restoreTimer_->start();
    }
    return true;
}

void TDm::TryRestore()
{
    CloseConnections();
    if (OpenConnections()) {
        lost_ = false;
        restoreTimer_->stop();
        Q_EMIT ConnectionLabelChanged(QStringLiteral("R"));
        return;
    }
    // Never reset: after a second loss the count goes on from the earlier total.
    ++RestoreErrorCount;
    Q_EMIT ConnectionLabelChanged(QString::number(RestoreErrorCount));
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

void TDm::ShowCustomerInList(CustomerSummary summary)
{
    if (frmListdata)
        frmListdata->ShowCustomer(summary);
}

void TDm::NewCustomerFromCall(::CurrentCallRecord call, CustomerSummary summary)
{
    if (frmListdata)
        frmListdata->NewCustomerFromCall(call, summary);
}
