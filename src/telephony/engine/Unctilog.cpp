#include "telephony/engine/Unctilog.h"

#include "core/data/Undatanotice.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/data/Unrowwriter.h"
#include "core/data/Unsubdatabase.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "telephony/engine/Unctirecords.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <deque>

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

// Widths of the CTI columns, in CP949 bytes.
constexpr int kOidWidth = 40;
constexpr int kNameWidth = 40;
constexpr int kGubunWidth = 80;
constexpr int kOfficeWidth = 52;
constexpr int kTimeWidth = 38;
constexpr int kRecfileWidth = 100;

// A database the rows can go to: connected, or lost and being restored (the writer keeps
// the rows until it is back).
bool CanWrite()
{
    return Dm && (Dm->IsDatabaseConnected() || Dm->IsConnectionLost());
}

// Which call a statement writes, for the count of unwritten calls: one call leaves an insert
// and a run of updates, found by its row key or by a call id, and the notice counts calls,
// not statements. Each insert tells the key of its call (its own row key, or the call row a
// recording row belongs to) under its row key and its call ids, so that an update by either
// names the same call even when its insert was written and only the updates were kept.
class CallKeys
{
public:
    void Remember(const QString &oid, const QString &callOid, const QStringList &callIds)
    {
        QMutexLocker lock(&mutex_);
        const QString call = OidKey(callOid.trimmed().isEmpty() ? oid : callOid);
        Add(OidKey(oid), call);
        for (const QString &id : callIds)
            if (!id.trimmed().isEmpty())
                Add(IdKey(id), call);
    }
    QStringList ByOid(const QString &oid) const { return Find(OidKey(oid)); }
    QStringList ById(const QString &callId) const
    {
        return callId.trimmed().isEmpty() ? QStringList() : Find(IdKey(callId));
    }

private:
    // Compared as the database compares texts: trailing blanks do not count.
    static QString OidKey(const QString &oid) { return QStringLiteral("oid:") + oid.trimmed(); }
    static QString IdKey(const QString &id) { return QStringLiteral("sid:") + id.trimmed(); }
    void Add(const QString &key, const QString &call)
    {
        if (!calls_.contains(key))
            order_.push_back(key);
        QStringList &calls = calls_[key];
        if (!calls.contains(call))
            calls << call;
        // A day of a busy office is far below this; an update of a call older than the window
        // still counts, as its own key.
        while (order_.size() > kKept) {
            calls_.remove(order_.front());
            order_.pop_front();
        }
    }
    QStringList Find(const QString &key) const
    {
        QMutexLocker lock(&mutex_);
        const auto it = calls_.constFind(key);
        return it == calls_.cend() ? QStringList{key} : *it;
    }
    static constexpr qsizetype kKept = 20000;
    mutable QMutex mutex_;
    QHash<QString, QStringList> calls_;
    std::deque<QString> order_;
};

CallKeys &KnownCalls()
{
    static CallKeys keys;
    return keys;
}

// The failure dump of a write given up: the bytes the caller gave (a ring's event), or the
// statement and its values, so that the row can still be entered by hand. `calls` names the
// calls it wrote (none for a change of many rows, such as a link to a contact).
std::function<void(const QString &)> DumpOnFailure(const QString &sql, const QVariantList &values,
                                                   const QByteArray &dump, const QStringList &calls)
{
    return [sql, values, dump, calls](const QString &error) {
        QStringList texts;
        for (const QVariant &v : values)
            texts << v.toString();
        const QByteArray row = ToCp949(error + QStringLiteral("\r\n") + sql + QStringLiteral("\r\n") +
                                       texts.join(QStringLiteral(" | ")));
        KeepUnwrittenCallRow(row, calls);
        WriteCallFailureDump(dump.isEmpty() ? row : dump);
    };
}

// Hands the statement to the call rows' writer: written in the order handed over, after
// every earlier insert and update of the rows. `keyIndex` names the row's key among the
// values (its insert may have had to take another); `calls` the calls the statement writes.
bool Run(const QString &sql, const QVariantList &values, int keyIndex, const QStringList &calls,
         const QByteArray &dump = {})
{
    if (!CanWrite())
        return false;
    RowWrite w;
    w.sql = sql;
    w.values = values;
    w.keyIndex = keyIndex;
    w.failed = DumpOnFailure(sql, values, dump, calls);
    Dm->RowWriter().Enqueue(std::move(w));
    return true;
}

// An update of one call's row picked by its key.
bool RunByOid(const QString &sql, const QVariantList &values, int keyIndex, const QByteArray &dump = {})
{
    return Run(sql, values, keyIndex, KnownCalls().ByOid(values.at(keyIndex).toString()), dump);
}

const QString kInsert = QStringLiteral(
    "INSERT INTO CTI( OID, CIDOID, USERID, OFFICEID, SUBAL, NAME, GUBUN, OFFICE, BRANCH, "
    "CONCERN1, CONCERN2, DOC, TELNO, JUMINNO, DDNAME, ADDROID, CSTIME, CETIME, CTIMES, "
    "RSTIME, RETIME, RTIMES, RFSIZE, CALLER, CALLEE, TRUNKNUM, CALLERSID, CALLEESID, "
    "CALLERCHANNEL, CALLEECHANNEL, RECFILE )VALUES( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
    "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? )");

// Where the call ids stand among the insert's values.
constexpr int kCallerSidIndex = 26;
constexpr int kCalleeSidIndex = 27;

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

bool Insert(CurrentCallRecord &record, const QString &cidoid, const QByteArray &dump,
            const QString &unlessCallId = QString())
{
    if (!CanWrite())
        return false;
    RowWrite w;
    w.sql = kInsert;
    w.values = InsertValues(record, cidoid);
    w.keyIndex = 0;
    // A clash on the key: once more with this one.
    w.keyTable = QStringLiteral("CTI");
    if (!unlessCallId.isEmpty()) {
        w.unlessWhere = QStringLiteral("CALLERSID = ? OR CALLEESID = ?");
        w.unlessValues = {Col(unlessCallId, 70), Col(unlessCallId, 70)};
    }
    w.spareKey = NewRecordOid();
    // A row of the key that holds this call's id, number, start and user is this row, written
    // by an earlier try whose answer the network lost. Without a call id (a caller-ID box) two
    // calls of one number in one second cannot be told apart: the spare key keeps both.
    if (!w.values.at(kCallerSidIndex).toString().trimmed().isEmpty()) {
        w.sameRowWhere = QStringLiteral("CALLERSID = ? AND TELNO = ? AND CSTIME = ? AND USERID = ?");
        w.sameRowValues = {w.values.at(kCallerSidIndex), w.values.at(12), w.values.at(16), w.values.at(2)};
    }
    KnownCalls().Remember(w.values.at(0).toString(), cidoid,
                          {w.values.at(kCallerSidIndex).toString(), w.values.at(kCalleeSidIndex).toString()});
    w.failed = DumpOnFailure(w.sql, w.values, dump, KnownCalls().ByOid(w.values.at(0).toString()));
    Dm->RowWriter().Enqueue(std::move(w));
    return true;
}

} // namespace

// The changes made straight on a connection (linking calls to a contact, the log window's
// deletes) come after the rows handed to the writer before them, as far as the writer gets
// them in within a moment: the window does not wait for a database that holds them longer.
// False when rows are still on their way.
static bool WaitForQueuedRows()
{
    return !Dm || Dm->RowWriter().WaitShortly();
}

int SecondsBetween(const QString &from, const QString &to)
{
    const QDateTime a = QDateTime::fromString(from, kTimeFormat);
    const QDateTime b = QDateTime::fromString(to, kTimeFormat);
    if (!a.isValid() || !b.isValid())
        return 0;
    return int(a.secsTo(b));
}

namespace {

void StampRecording(CurrentCallRecord &record)
{
    record.RSTIME = Now();
    record.RETIME = record.RSTIME;
    if (record.CSTIME.isEmpty())
        record.CSTIME = record.CETIME = record.RSTIME;
    record.RTIMES = 0;
    record.GUBUN = QString::fromUtf8("녹취");
}

// The newest row of a call id (as caller) started at or after a time, for the updates of a
// row whose key the link does not know: picked by the writer when it runs the update.
const QString kNewestRowOfCallId =
    QStringLiteral("OID = (SELECT FIRST 1 OID FROM CTI WHERE CALLERSID = ? AND CSTIME >= ? ORDER BY CSTIME DESC, OID DESC)");

// An update of table CTI (its SET list `set`, then `rest` after the row's condition) of a row
// given by its key, or by its call id when the key is empty.
bool RunOnRow(const QString &set, QVariantList values, const CallRowRef &row, const QString &rest = QString())
{
    if (!row.oid.isEmpty()) {
        const int keyIndex = int(values.size());
        values << Col(row.oid, kOidWidth);
        return RunByOid(QStringLiteral("UPDATE CTI SET ") + set + QStringLiteral(" WHERE OID = ?") + rest, values, keyIndex);
    }
    if (row.callId.isEmpty() || row.since.isEmpty())
        return false;
    values << Col(row.callId, 70) << Col(row.since, kTimeWidth);
    return Run(QStringLiteral("UPDATE CTI SET ") + set + QStringLiteral(" WHERE ") + kNewestRowOfCallId + rest, values, -1,
               KnownCalls().ById(Col(row.callId, 70).toString()));
}

} // namespace

bool WriteRecordingRowUnlessCallRow(CurrentCallRecord &record, const QString &callId)
{
    if (!CanWrite())
        return true;
    StampRecording(record);
    return Insert(record, record.CIDOID, {}, callId);
}

bool AnswerCallRow(const CallRowRef &row, const QString &time)
{
    return RunOnRow(QStringLiteral("GUBUN = ?, CSTIME = ?, CETIME = ?"),
                    {Col(QString::fromUtf8("통화"), kGubunWidth), Col(time, kTimeWidth), Col(time, kTimeWidth)}, row);
}

bool SetCallRowResult(const CallRowRef &row, const QString &result, const QString &time)
{
    return RunOnRow(QStringLiteral("GUBUN = ?, CETIME = ?"), {Col(result, kGubunWidth), Col(time, kTimeWidth)}, row);
}

bool EndCallRow(const CallRowRef &row, const QString &time)
{
    return RunOnRow(QStringLiteral("CETIME = ?"), {Col(time, kTimeWidth)}, row, QStringLiteral(" AND GUBUN <> ''"));
}

bool SetCallRecorded(const CallRowRef &row, const QString &recfile)
{
    return RunOnRow(QStringLiteral("GUBUN = ?, RECFILE = ?"),
                    {Col(QString::fromUtf8("녹취"), kGubunWidth), Col(recfile, kRecfileWidth)}, row);
}

bool WriteCallLog(CurrentCallRecord &record, int mode, const QByteArray &failureDump)
{
    if (!CanWrite())
        return true;
    switch (mode) {
    case kCallLogInsert:
        record.CSTIME = Now();
        record.CETIME = record.CSTIME;
        record.CTIMES = 0;
        return Insert(record, QString(), failureDump);
    case kCallLogRecording:
        StampRecording(record);
        return Insert(record, record.CIDOID, failureDump);
    case kCallLogClose: {
        if (record.OID.isEmpty() || record.CSTIME.isEmpty())
            return true;
        record.CETIME = Now();
        record.CTIMES = SecondsBetween(record.CSTIME, record.CETIME);
        // The row is found by its key alone: the start time was stamped into this record when
        // the row was written, but a caller holding an older copy must not lose the close.
        return RunByOid(QStringLiteral(" UPDATE CTI SET CETIME = ?, CTIMES = ? WHERE OID = ?"),
                        {record.CETIME, record.CTIMES, record.OID}, 2, failureDump);
    }
    default:
        return true;
    }
}

bool SetCallResultBySid(const QString &callId, const QString &result)
{
    if (callId.isEmpty())
        return false;
    return Run(QStringLiteral("UPDATE CTI SET GUBUN = ? WHERE CALLERSID = ?"), {Col(result, 80), Col(callId, 70)}, -1,
               KnownCalls().ById(Col(callId, 70).toString()));
}

bool SetCallRecFileBySid(const QString &callId, const QString &channel, const QString &file)
{
    if (callId.isEmpty() || file.isEmpty())
        return false;
    return Run(QStringLiteral("UPDATE CTI SET RECFILE = ? WHERE ( CALLERSID = ? AND CALLERCHANNEL = ? ) "
                              "OR ( CALLEESID = ? AND CALLEECHANNEL = ? )"),
               {Col(GetFileNamePart(file), 100), Col(callId, 70), Col(channel, 40), Col(callId, 70), Col(channel, 40)},
               -1, KnownCalls().ById(Col(callId, 70).toString()));
}

bool EndCallRowsBySid(const QString &callId, const QString &time)
{
    if (callId.isEmpty() || time.isEmpty())
        return false;
    // The length is taken from the start the row holds: the writer stamped it, not the link.
    // Only a start of the full form is read as a time, so no odd row stops the statement.
    return Run(QStringLiteral("UPDATE CTI SET CETIME = ?, CTIMES = DATEDIFF(SECOND FROM CAST(CSTIME AS TIMESTAMP) TO "
                              "CAST(CAST(? AS VARCHAR(38)) AS TIMESTAMP)) WHERE CALLERSID = ? AND CHAR_LENGTH(CSTIME) = 19"),
               {Col(time, kTimeWidth), Col(time, kTimeWidth), Col(callId, 70)}, -1,
               KnownCalls().ById(Col(callId, 70).toString()));
}

bool SetCallResultByOid(const QString &oid, const QString &result)
{
    if (oid.isEmpty())
        return false;
    return RunByOid(QStringLiteral("UPDATE CTI SET GUBUN = ? WHERE OID = ?"), {Col(result, kGubunWidth), Col(oid, kOidWidth)},
               1);
}

bool AnswerCallRow(const QString &oid, const QString &time)
{
    return !oid.isEmpty() && AnswerCallRow(CallRowRef{oid, {}, {}}, time);
}

bool SetCallRowResult(const QString &oid, const QString &result, const QString &time)
{
    return !oid.isEmpty() && SetCallRowResult(CallRowRef{oid, {}, {}}, result, time);
}

bool EndCallRow(const QString &oid, const QString &time)
{
    return !oid.isEmpty() && EndCallRow(CallRowRef{oid, {}, {}}, time);
}

bool SetCallRowContact(const QString &oid, const CurrentCallRecord &contact)
{
    if (oid.isEmpty())
        return false;
    return RunByOid(QStringLiteral("UPDATE CTI SET NAME = ?, OFFICE = ?, CONCERN1 = ?, CONCERN2 = ?, ADDROID = ? WHERE OID = ?"),
               {Col(contact.NAME, kNameWidth), Col(contact.OFFICE, kOfficeWidth), Col(contact.CONCERN1, 20),
                Col(contact.CONCERN2, 40), Col(contact.ADDROID, kOidWidth), Col(oid, kOidWidth)},
               5);
}

bool SetCallRecordedByOid(const QString &oid, const QString &recfile)
{
    return !oid.isEmpty() && SetCallRecorded(CallRowRef{oid, {}, {}}, recfile);
}

// ---------------------------------------------------------------- linking to a contact

namespace {
constexpr int kMaxLinkedNumbers = 5;
constexpr int kLinkedNumberField = 19; // the numbers arrive in 20-byte fields
constexpr int kShortestLinked = 8;     // 7 characters or fewer: an extension or a fragment
} // namespace

CallLinkStatement BuildCallLinkStatement(const QString &oid, const QString &name, const QString &office,
                                         const QStringList &numbers)
{
    CallLinkStatement st;
    QStringList tests;
    QVariantList patterns;
    for (int i = 0; i < numbers.size() && i < kMaxLinkedNumbers; ++i) {
        const QString number = numbers.at(i).left(kLinkedNumberField).trimmed();
        if (number.size() < kShortestLinked)
            continue;
        tests << QStringLiteral(" TELNO LIKE ? ");
        patterns << QVariant(QLatin1Char('%') + number + QLatin1Char('%'));
    }
    if (tests.isEmpty())
        return st;
    st.sql = QStringLiteral("UPDATE CTI SET ADDROID = ?, NAME = ?, OFFICE = ? WHERE ADDROID = '' AND (")
             + tests.join(QStringLiteral("OR")) + QStringLiteral(")");
    st.values << Col(oid, kOidWidth) << Col(name, kNameWidth) << Col(office, kOfficeWidth);
    st.values += patterns;
    return st;
}

int LinkCallRows(const QSqlDatabase &updateDb, const CallLinkStatement &statement, QSqlError *error)
{
    if (statement.sql.isEmpty())
        return 0;
    // The rows still on their way are linked by the writer once they are in: it runs the link
    // again after them (the link only takes unlinked rows, so twice does no harm).
    if (!WaitForQueuedRows())
        Run(statement.sql, statement.values, -1, {});
    // The program's connection closed (the program disconnected or ends): no attachment of its
    // own is opened for the link.
    if (!updateDb.isOpen()) {
        if (error)
            *error = QSqlError(QStringLiteral("the database connection is not open"), QString(),
                               QSqlError::ConnectionError);
        return -1;
    }
    // A change by a condition over the whole call log, and one of the calls may be held by
    // another PC (its hang-up written there and not yet committed): it never holds the window,
    // and a stop leaves every call as it was.
    const ChangeAnswer answer =
        RunChangeAside(updateDb, statement.sql, statement.values, QString::fromUtf8("통화 기록을 고객에 연결하고 있습니다"));
    // Stopped by the user: nothing was linked, as the box's stop says.
    if (answer.stopped)
        return 0;
    if (!answer.ok) {
        if (error)
            *error = answer.error;
        return -1;
    }
    return answer.rows;
}

// ---------------------------------------------------------------- the log window's deletes

namespace {

constexpr int kKeysPerStatement = 200;

// Runs `work` on each run of at most kKeysPerStatement keys with its "OID IN (?, ...)" and
// values; false as soon as one run fails.
template<class Work>
bool InChunks(const QStringList &oids, Work work)
{
    for (int i = 0; i < oids.size(); i += kKeysPerStatement) {
        const QStringList chunk = oids.mid(i, kKeysPerStatement);
        QVariantList values;
        for (const QString &oid : chunk)
            values << oid;
        if (!work(OidInCondition(chunk.size()), values))
            return false;
    }
    return true;
}

} // namespace

namespace {
// True when the user has heard of it by this.
bool ReportHeldOrFailed(BoundedChange run, HeldDeed deed, const QSqlError &error)
{
    if (run != BoundedChange::Held)
        return ReportDatabaseError(error);
    DataNotices().Message(RowHeldError(deed).text());
    return true;
}
} // namespace

int DeleteCallRowsByOid(const QSqlDatabase &updateDb, const QStringList &oids, QStringList *recfiles, bool *told)
{
    bool heard = false;
    if (told)
        *told = false;
    WaitForQueuedRows();
    if (oids.isEmpty())
        return 0;
    QSqlDatabase db = updateDb;
    if (db.driver()->hasFeature(QSqlDriver::Transactions) && !db.transaction())
        return -1;
    QStringList names;
    int deleted = 0;
    const bool ok = InChunks(oids, [&](const QString &in, const QVariantList &values) {
        if (recfiles) {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!ExecBound(q, QStringLiteral("SELECT RECFILE FROM CTI WHERE ") + in, values)) {
                heard = ReportDatabaseError(q.lastError());
                return false;
            }
            while (q.next())
                names << q.value(0).toString();
        }
        QSqlQuery q(db);
        QSqlError failure;
        // Another PC may be writing one of these calls (its hang-up): not waited for past the bound.
        const BoundedChange run = ExecChangeWithinBound(q, db, QStringLiteral("DELETE FROM CTI WHERE ") + in, values, &failure);
        if (run != BoundedChange::Ran) {
            heard = ReportHeldOrFailed(run, HeldDeed::Delete, failure);
            return false;
        }
        deleted += std::max(0, q.numRowsAffected());
        return true;
    });
    if (!ok) {
        db.rollback();
        if (told)
            *told = heard;
        return -1;
    }
    QSqlError error;
    switch (CommitChange(db, &error)) {
    case CommitEnd::Committed:
        break;
    case CommitEnd::Failed:
        if (told)
            *told = ReportDatabaseError(error);
        return -1;
    case CommitEnd::Uncertain:
        // The rows may be gone or not: the list read again shows which. Their recordings stay
        // until a delete is known to be kept.
        DataNotices().Message(UncertainChangeText());
        if (told)
            *told = true;
        return -1;
    }
    if (recfiles)
        *recfiles += names;
    return deleted;
}

int UnlinkCallRows(const QSqlDatabase &updateDb, const QString &addroid)
{
    if (addroid.trimmed().isEmpty())
        return 0;
    // As the link: the writer unlinks the rows still on their way once they are in.
    if (!WaitForQueuedRows())
        Run(QStringLiteral("UPDATE CTI SET ADDROID = '' WHERE ADDROID = ?"), {addroid}, -1, {});
    QSqlDatabase db = updateDb;
    if (!db.transaction())
        return -1;
    QSqlQuery q(db);
    QSqlError failure;
    const BoundedChange run =
        ExecChangeWithinBound(q, db, QStringLiteral("UPDATE CTI SET ADDROID = '' WHERE ADDROID = ?"), {addroid}, &failure);
    if (run != BoundedChange::Ran) {
        ReportHeldOrFailed(run, HeldDeed::Change, failure);
        q.finish();
        db.rollback();
        return -1;
    }
    const int n = q.numRowsAffected();
    q.finish();
    switch (CommitChange(db)) {
    case CommitEnd::Committed:
        return n;
    case CommitEnd::Failed:
        return -1;
    case CommitEnd::Uncertain:
        DataNotices().Message(UncertainChangeText());
        return -1;
    }
    return -1;
}

SqlDataSet *NewCallLogSet(QObject *parent)
{
    return new SqlDataSet(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(),
                          QStringLiteral("CTI"), {QStringLiteral("OID")}, parent);
}

bool DeleteCallRowsWhere(const QSqlDatabase &updateDb, const SqlCondition &condition)
{
    // A row whose later updates are still on their way may look broken: the clean-up waits
    // for its next turn.
    if (!WaitForQueuedRows())
        return false;
    return DeleteRows(updateDb, QStringLiteral("CTI"), condition);
}

QString QueuedCallRowOid(const QString &callId)
{
    if (!Dm || callId.isEmpty())
        return QString();
    // Compared as the database compares texts: trailing blanks (a padded field) do not count.
    const QString sid = Col(callId, 70).toString().trimmed();
    const std::optional<RowWrite> w = Dm->RowWriter().FindQueued([&sid](const RowWrite &w) {
        return w.sql == kInsert
               && (w.values.at(kCallerSidIndex).toString().trimmed() == sid
                   || w.values.at(kCalleeSidIndex).toString().trimmed() == sid);
    });
    return w ? w->values.at(0).toString() : QString();
}
