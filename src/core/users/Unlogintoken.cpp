#include "core/users/Unlogintoken.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>

namespace {
constexpr int kTokenBytes = 32; // 256 bits
constexpr int kPcNameChars = 60;
} // namespace

QString LoginTokenHash(const QString &token)
{
    return QString::fromLatin1(QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256).toHex());
}

QString LoginTokenPcName()
{
    QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        name = QStringLiteral("localhost");
    return name.left(kPcNameChars);
}

QString IssueLoginToken(const QString &userOid)
{
    if (!Dm || userOid.isEmpty() || !Dm->IsDatabaseConnected())
        return {};
    QByteArray raw(kTokenBytes, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(raw.data()), kTokenBytes / 4);
    const QString token = QString::fromLatin1(raw.toHex());
    const QString pc = LoginTokenPcName();

    QSqlQuery q = Dm->fqrTemp();
    if (!q.prepare(QStringLiteral("DELETE FROM LOGINTOKEN WHERE USEROID = ? AND PCNAME = ?")))
        return {};
    q.addBindValue(userOid);
    q.addBindValue(pc);
    if (!q.exec()) {
        ReportDatabaseError(q.lastError());
        return {};
    }
    if (!q.prepare(QStringLiteral("INSERT INTO LOGINTOKEN (TOKENHASH, USEROID, PCNAME, CREATED) VALUES (?, ?, ?, ?)")))
        return {};
    q.addBindValue(LoginTokenHash(token));
    q.addBindValue(userOid);
    q.addBindValue(pc);
    q.addBindValue(QDateTime::currentDateTime());
    if (!q.exec()) {
        ReportDatabaseError(q.lastError());
        return {};
    }
    return token;
}

QString LoginTokenOwner(const QString &token, const QString &userId, bool *failed)
{
    if (failed)
        *failed = false;
    if (!Dm || token.isEmpty())
        return {};
    // The update connection: it sees the tokens it wrote itself.
    QSqlQuery q = Dm->fqrTemp();
    q.setForwardOnly(true);
    const bool ok = q.prepare(QStringLiteral("SELECT T.USEROID FROM LOGINTOKEN T JOIN USERINFO U ON U.OID = T.USEROID "
                                             "WHERE T.TOKENHASH = ? AND T.PCNAME = ? AND U.USERID = ?"));
    if (ok) {
        q.addBindValue(LoginTokenHash(token));
        q.addBindValue(LoginTokenPcName());
        q.addBindValue(userId);
    }
    if (!ok || !q.exec()) {
        if (failed)
            *failed = true;
        ReportDatabaseError(q.lastError());
        return {};
    }
    return q.next() ? q.value(0).toString() : QString();
}

void ForgetLoginToken(const QString &token)
{
    if (!Dm || token.isEmpty() || !Dm->IsDatabaseConnected())
        return;
    QSqlQuery q = Dm->fqrTemp();
    if (q.prepare(QStringLiteral("DELETE FROM LOGINTOKEN WHERE TOKENHASH = ?"))) {
        q.addBindValue(LoginTokenHash(token));
        if (!q.exec())
            ReportDatabaseError(q.lastError());
    }
}

bool RevokeLoginTokens(const QString &userOid)
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return false;
    QSqlQuery q = Dm->fqrTemp();
    if (!q.prepare(QStringLiteral("DELETE FROM LOGINTOKEN WHERE USEROID = ?")))
        return false;
    q.addBindValue(userOid);
    if (!q.exec()) {
        ReportDatabaseError(q.lastError());
        return false;
    }
    return true;
}

bool RevokeLoginTokensOfUserId(const QString &userId)
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return false;
    QSqlQuery q = Dm->fqrTemp();
    if (!q.prepare(QStringLiteral("DELETE FROM LOGINTOKEN WHERE USEROID IN (SELECT OID FROM USERINFO WHERE USERID = ?)")))
        return false;
    q.addBindValue(userId);
    if (!q.exec()) {
        ReportDatabaseError(q.lastError());
        return false;
    }
    return true;
}
