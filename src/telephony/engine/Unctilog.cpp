#include "telephony/engine/Unctilog.h"

#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QString Now()
{
    return QDateTime::currentDateTime().toString(kTimeFormat);
}

// A text column value: never NULL (the link of earlier calls looks for ''), cut to the
// column's width in CP949 bytes.
QVariant Col(const QString &value, int width)
{
    const QString cut = CutToBytes(value, width);
    return cut.isNull() ? QStringLiteral("") : cut;
}

bool Run(const QString &sql, const QVariantList &values, int *rows = nullptr)
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return false;
    QSqlQuery q(Dm->fdbAddr_update);
    if (!q.prepare(sql))
        return false;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        Dm->fibErrorFIBErrorEvent(q.lastError());
        return false;
    }
    if (rows)
        *rows = q.numRowsAffected();
    return true;
}

const QString kInsert = QStringLiteral(
    "INSERT INTO CTI( OID, CIDOID, USERID, OFFICEID, SUBAL, NAME, GUBUN, OFFICE, BRANCH, "
    "CONCERN1, CONCERN2, DOC, TELNO, JUMINNO, DDNAME, ADDROID, CSTIME, CETIME, CTIMES, "
    "RSTIME, RETIME, RTIMES, RFSIZE, CALLER, CALLEE, TRUNKNUM, CALLERSID, CALLEESID, "
    "CALLERCHANNEL, CALLEECHANNEL, RECFILE )VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");

QVariantList InsertValues(const CurrentCallRecord &r, const QString &cidoid)
{
    const UserSettings &user = Dm->UserSettings;
    const QString telno = r.TELNO.trimmed();
    const QString callee = r.CALLEE.trimmed() == telno ? r.CALLER : r.CALLEE;
    return {Col(r.OID, 40),
            Col(cidoid, 40),
            Col(user.user_id, 40),
            Col(user.officeid, 40),
            Col(r.SUBAL, 16),
            Col(r.NAME, 40),
            Col(r.GUBUN, 80),
            Col(r.OFFICE, 52),
            Col(r.BRANCH, 40),
            Col(r.CONCERN1, 20),
            Col(r.CONCERN2, 40),
            Col(r.DOC, 240),
            Col(telno, 36),
            Col(r.JUMINNO, 28),
            Col(user.is_ddname_autoadd == 1 ? user.name : QString(), 40),
            Col(r.ADDROID, 40),
            Col(r.CSTIME, 38),
            Col(r.CETIME, 38),
            r.CTIMES,
            Col(r.RSTIME, 38),
            Col(r.RETIME, 38),
            r.RTIMES,
            QString::number(r.RFSIZE),
            Col(r.CALLER, 36),
            Col(callee, 36),
            Col(r.TRUNKNUM, 36),
            Col(r.CALLERSID, 70),
            Col(r.CALLEESID, 70),
            Col(r.CALLERCHANNEL, 40),
            Col(r.CALLEECHANNEL, 40),
            Col(r.RECFILE, 100)};
}

bool Insert(CurrentCallRecord &record, const QString &cidoid)
{
    if (Run(kInsert, InsertValues(record, cidoid)))
        return true;
    // A clash on the key: once more with a fresh one.
    if (!Dm || !Dm->IsDatabaseConnected())
        return false;
    QSqlQuery q(Dm->fdbAddr_update);
    if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM CTI WHERE OID = ?")))
        return false;
    q.addBindValue(Col(record.OID, 40));
    if (!q.exec() || !q.next() || q.value(0).toInt() == 0)
        return false;
    record.OID = NewRecordOid();
    return Run(kInsert, InsertValues(record, cidoid));
}

} // namespace

int SecondsBetween(const QString &from, const QString &to)
{
    const QDateTime a = QDateTime::fromString(from, kTimeFormat);
    const QDateTime b = QDateTime::fromString(to, kTimeFormat);
    if (!a.isValid() || !b.isValid())
        return 0;
    return int(a.secsTo(b));
}

bool WriteCallLog(CurrentCallRecord &record, int mode)
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return true;
    switch (mode) {
    case kCallLogInsert:
        record.CSTIME = Now();
        record.CETIME = record.CSTIME;
        record.CTIMES = 0;
        return Insert(record, QString());
    case kCallLogRecording:
        record.RSTIME = Now();
        record.RETIME = record.RSTIME;
        if (record.CSTIME.isEmpty())
            record.CSTIME = record.CETIME = record.RSTIME;
        record.RTIMES = 0;
        record.GUBUN = QString::fromUtf8("녹취");
        return Insert(record, record.CIDOID);
    case kCallLogClose: {
        if (record.OID.isEmpty() || record.CSTIME.isEmpty())
            return true;
        record.CETIME = Now();
        record.CTIMES = SecondsBetween(record.CSTIME, record.CETIME);
        // The row is found by its key alone: the start time was stamped into this record when
        // the row was written, but a caller holding an older copy must not lose the close.
        return Run(QStringLiteral(" UPDATE CTI SET CETIME = ?, CTIMES = ? WHERE OID = ?"),
                   {record.CETIME, record.CTIMES, record.OID});
    }
    default:
        return true;
    }
}

bool SetCallResultBySid(const QString &callId, const QString &result)
{
    if (callId.isEmpty())
        return false;
    return Run(QStringLiteral("UPDATE CTI SET GUBUN = ? WHERE CALLERSID = ?"), {Col(result, 80), Col(callId, 70)});
}

bool SetCallRecFileBySid(const QString &callId, const QString &channel, const QString &file)
{
    if (callId.isEmpty() || file.isEmpty())
        return false;
    return Run(QStringLiteral("UPDATE CTI SET RECFILE = ? WHERE ( CALLERSID = ? AND CALLERCHANNEL = ? ) "
                              "OR ( CALLEESID = ? AND CALLEECHANNEL = ? )"),
               {Col(GetFileNamePart(file), 100), Col(callId, 70), Col(channel, 40), Col(callId, 70), Col(channel, 40)});
}
