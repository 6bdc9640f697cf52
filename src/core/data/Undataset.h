#pragma once
// A small data-aware dataset over Qt SQL, in the manner the forms of this system work:
// open a select, walk its rows, read fields by name, and insert, edit, post, cancel or
// delete the current row with hooks before and after. Changes go to one table, keyed by the
// key values the row had when it was read, through a separate update connection with its
// own transaction; reads run on the read connection.
//
// Two ways of holding rows:
//  - Cached (SetSelectSql): the whole result is read when the set opens or refreshes, in one
//    short statement. For the small lists (users, pick lists, a contact's calls).
//  - Windowed (SetWindowedSelect): for tables that grow without bound (the call log, the
//    contact list). The server counts the rows; rows are read in pages of PageSize() rows
//    by key (the sort fields followed by the table's key fields, which make the order
//    unique), a page is read when a row of it is asked for (ValueAt, MoveTo), and at most
//    CachedPages() pages are kept: pages far from the rows last asked for are dropped.
//    Where an index serves the order both ways (bothWays), pages nearer the end are read
//    from the end, and a set that opens on its last row (openAtEnd) reads that page first.
//    Locate and GotoBookmark ask the server where the row is. A row inserted here is placed
//    where the order puts it (late, see below); rows others add appear on Refresh.
//      SqlDataSet log(readDb, updateDb, "CTI");
//      log.SetWindowedSelect({"*", "ADDROID = ?", {oid}, {{"CSTIME", true}}});
//      log.Open();                  // count + first page
//      DataSetModel model(&log);    // rowCount() is the server's count
// A set that counts later (countLater) opens on its first page alone: counting a large table
// takes the server far longer than reading one page. The count starts once the events queued at
// the open (the first screen's paint) are done and runs on a thread of its own with a connection
// of its own, so the window answers while the server counts, in one short transaction that also
// reads the first page again, so a first page that others changed meanwhile is replaced
// rather than left to shift every row after it. Until the count is in, RecordCount() is the
// rows of that page and CountPending() is true; the rest arrive at once
// (RowsAboutToBeAppended / RowsAppended, CountArrived). Whatever needs every row (FetchAll,
// Last, a row past the page) counts at once first; a post or a delete never does, and
// GoToLast has the count thread count and read the last page.
// A row inserted into a windowed set is shown at once where it was entered, between the pages
// already read; its place in the order (a count of the rows before it, seconds on a large
// table) and the pages around that place come from the count thread, and then the set lays
// the rows out by the order again with the new row current.
// In both ways no read transaction outlives the statement that reads: every read is one
// statement whose transaction ends when its rows are in, so a list left open all day holds
// no old record versions and sees what others commit on the next page or refresh.
//
// Hooks: the subsystem that owns a table registers its rules (AddRules); a form sets its
// own hooks (BeforePost, ...) for its own needs. Rules run first and a form cannot remove
// them.
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// What the database says of a table's columns: their names, the text blobs, and the
// declared length of every character column (the width the system counts in CP949 bytes).
struct TableColumns
{
    QStringList names;
    QStringList textBlobs;
    QHash<QString, int> widths;
};
class SqlDataSet;
struct CountAnswer;

// Read once per database and table; an empty description (unknown table, lost connection)
// is not kept. The answer stays valid however many tables are described after it. `error`
// gets why a description could not be read (left alone for an unknown table).
std::shared_ptr<const TableColumns> ColumnsOf(const QSqlDatabase &db, const QString &table, QSqlError *error = nullptr);

// Runs `work` on the thread of the late counts, after the counts asked for before it: a
// count asked for while the work runs waits for it.
void RunOnCountThread(std::function<void()> work);

// Counts on the thread of the late counts, with its connection (opened like `db`, the read
// connection of the main thread): `countSql` answers one row whose first column is the count.
// `done` runs on the main thread once the count is in, unless `context` is gone by then.
void CountOnCountThread(const QSqlDatabase &db, const QString &countSql, const QVariantList &values,
                        QObject *context, std::function<void(bool ok, int count, const QSqlError &error)> done);

// A read that runs away from the window's thread (ReadOnCountThread): how many rows it has
// read so far, and whether the user asked it to stop. Shared by the two threads.
struct AwayRead
{
    std::atomic<qint64> rows{0};
    std::atomic<bool> stopAsked{false};
};

// Reads every row of `sql` on the thread of the late counts, with its connection (see
// CountOnCountThread), for a statement that makes the server read a whole large table (a
// search by a part of an address, statistics). `textBlobs` names the columns that are text
// blobs (read as texts); other texts come as the server gives them, CHAR padding and all. `done` runs on the main thread once the rows are in, unless `context`
// is gone by then; after a stop it tells the failure.
using AwayRows = QVector<QVector<QVariant>>;
void ReadOnCountThread(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                       const QStringList &textBlobs, std::shared_ptr<AwayRead> read, QObject *context,
                       std::function<void(bool ok, const QSqlRecord &record, AwayRows rows, const QSqlError &error)> done);
// Stops that read: between two rows at once, and a statement the server is still running is
// cancelled on the server.
void StopAwayRead(const std::shared_ptr<AwayRead> &read);

// Runs a change (`sql`, an UPDATE or a DELETE that may touch most of a large table) in a
// transaction of its own on the thread of the late counts, with its connection (see
// CountOnCountThread): a change of a whole book takes the server many seconds, and the window
// goes on answering meanwhile. `done` gets the rows changed, on the main thread, unless
// `context` is gone by then. A stop (StopAwayRead with `read`) or the end of the program
// cancels the statement on the server and rolls it back: then nothing is changed, and `done`
// tells the stop. `uncertain` is set when the commit was sent and its answer lost with the
// connection: the server may or may not have kept the change.
struct ChangeAnswer
{
    bool ok = false;
    int rows = -1;
    bool stopped = false;
    bool uncertain = false;
    QSqlError error;
};
void ChangeOnCountThread(const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                         std::shared_ptr<AwayRead> read, QObject *context, std::function<void(const ChangeAnswer &)> done);

// True when the server answers `sql` by reading every row of `table` one after another (its
// plan reads it with no index): on a large table such a statement takes seconds. False when the
// plan cannot be had (the statement is then run as any other).
bool StatementScansTable(const QSqlDatabase &db, const QString &sql, const QString &table);

// The rules of a table, registered by the subsystem that owns it (see SqlDataSet::AddRules).
struct DataSetRules
{
    std::function<void(SqlDataSet &)> OnNewRecord;
    std::function<bool(SqlDataSet &)> BeforePost;
    std::function<void(SqlDataSet &)> AfterPost;
    std::function<bool(SqlDataSet &)> BeforeDelete;
    std::function<void(SqlDataSet &)> AfterDelete;
    std::function<void(SqlDataSet &)> OnKeyConflict;
};

// A windowed select: the select list, the condition with its bound values, and the order.
// Column lists, the condition text and the field names are program constants; every value
// from outside goes in `values`.
struct SortField
{
    QString field;
    bool descending = false;
};
struct WindowedSelect
{
    QString columns = QStringLiteral("*");
    QString where; // may be empty; '?' marks bound in order from `values`
    QVariantList values;
    QList<SortField> order; // the key fields are added after these
    // An index serves the order the other way as well (a DESCENDING index beside the
    // ascending one): pages nearer the end than the start are then read from the end, and
    // scrolling up from the end reads each page by key backwards.
    bool bothWays = false;
    // The set opens on its last row (a log showing its newest entry) and reads only the
    // last page; with bothWays that page comes first, and the server counts only when it
    // is full (a page that is not full holds every row).
    bool openAtEnd = false;
    // The set opens on its first page and the server counts on the side (see the top of
    // this file). Not with openAtEnd, which needs the count to know where the end is.
    bool countLater = false;
};

class SqlDataSet : public QObject
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Bookmark = QVariantList; // the key values of a row

    SqlDataSet(QSqlDatabase readDb, QSqlDatabase updateDb, QString table,
               QStringList keyFields = {QStringLiteral("OID")}, QObject *parent = nullptr);
    ~SqlDataSet() override;

    // The select and its bound values (positional '?' or named ':x' placeholders).
    void SetSelectSql(const QString &sql, const QVariantList &values = {});
    void SetSelectSql(const QString &sql, const QVariantMap &namedValues);
    // The select and its values; for a windowed set, the whole select in the set's order
    // (what an export walks from the first row to the last).
    QString SelectSql() const;
    QVariantList SelectValues() const { return windowed_ ? window_.values : positional_; }
    const QVariantMap &SelectNamedValues() const { return named_; }
    const QSqlDatabase &ReadDatabase() const { return readDb_; }
    const QString &TableName() const { return table_; }

    // Windowed mode (see the top of this file).
    void SetWindowedSelect(const WindowedSelect &select);
    bool IsWindowed() const { return windowed_; }
    void SetPageSize(int rows) { pageSize_ = std::max(1, rows); }
    int PageSize() const { return pageSize_; }
    void SetCachedPages(int pages) { maxPages_ = std::max(2, pages); }
    int CachedPages() const { return maxPages_; }
    int PagesInMemory() const { return int(pages_.size()); }
    // The statement of the first page of a windowed set, with SelectValues() bound: all that a
    // set that counts later reads before its first screen. It is the server's first page, a
    // new row still waiting for its place included, so that it takes those values alone.
    QString FirstPageSql() const { return WindowSql(pageSize_, QString(), false, false); }

    bool Open();
    // Cached mode: opens on the rows of this set's select read elsewhere (ReadOnCountThread),
    // described by `record`.
    bool OpenWith(const QSqlRecord &record, const AwayRows &rows);
    void Close();
    // A read that replaces what the set shows (a search, another period): `select` sets the new
    // select and the set opens on it. A read the server does not give leaves the set showing
    // what it showed, read by the select it had, and answers false: an emptied list would be
    // taken for "nothing found". A row being typed goes with the old rows, as at a Close.
    bool OpenInstead(const std::function<void()> &select);
    // What the set shows and the select it was read by, kept before reads that go together (a
    // day's appointments and its memo): when one of them is not given, each set is put back
    // as it was, not only the one that failed. Null for a set that showed nothing.
    struct Shown;
    std::shared_ptr<const Shown> KeepShown() const;
    // The set shows what `shown` kept (closed when it is null); a row being typed goes.
    void PutBackShown(const std::shared_ptr<const Shown> &shown);
    bool Refresh(); // runs the select again, staying on the same row where it still exists
    // A page that failed is read again when next asked for (the connection is back): the
    // rows kept stay, and a view shows the rows of the failed page by itself.
    void ReadFailedPagesAgain();
    bool PageReadFailed() const { return pageFailed_; }
    // Runs `work` now or, while a row is typed into this set (a read again closes the set and
    // the row with it), once that row is saved or given up; not at all if `context` went.
    void WhenNoRowIsTyped(QObject *context, std::function<void()> work);
    bool IsActive() const { return state_ != State::Inactive; }
    State GetState() const { return state_; }

    // Rows: all of them (cached: read at open; windowed: the server's count). While the
    // count of a set that counts later is on its way, the rows of its first page:
    // CanFetchMore is true and FetchAll waits for the count. Callers that walk a whole list
    // call FetchAll first.
    int RecordCount() const { return windowed_ ? count_ : int(rows_.size()); }
    bool CanFetchMore() const { return countPending_; }
    void FetchAll() { WaitForCount(); }
    bool CountPending() const { return countPending_; }
    // Counts now if the count is pending, announcing the rows it adds; true when the set's
    // count is the server's (nothing was pending, or the count came in).
    bool WaitForCount();
    bool IsEmpty();

    // Cursor.
    int RecNo() const { return current_; } // 0-based, -1 on an empty set
    bool MoveTo(int row);
    bool First();
    bool Next();
    bool Prior();
    bool Last();
    // The jump to the last row that never keeps the window waiting: at once when the last
    // page is known, else (a windowed set not counted yet, or far from its end) the count
    // thread counts and reads the last page and the set moves there when they are in
    // (CurrentChanged).
    void GoToLast();
    bool Eof() const { return eof_; }
    bool Bof() const { return bof_; }

    // Fields of the current row (the edit buffer while editing or inserting).
    QStringList FieldNames() const { return fieldNames_; }
    int FieldIndex(const QString &name) const;
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }
    QVariant Value(const QString &name) const;
    QString AsString(const QString &name) const;
    int AsInteger(const QString &name) const;
    double AsFloat(const QString &name) const;
    QVariant ValueAt(int row, int column) const;
    bool SetValue(const QString &name, const QVariant &value);

    // Editing.
    bool Insert(); // a new row before the current one
    bool Append(); // a new row at the end
    bool Edit();
    bool Post();
    void Cancel();
    // A new row whose earlier save's commit answer was lost: the server may hold it already.
    bool InsertMaybeStored() const;
    // The new row being entered (its key put back from a kept draft) may be stored already:
    // Post looks for it before it inserts, as after a save whose answer was lost.
    void TakeInsertAsMaybeStored();
    bool Delete();

    // Searching and bookmarks.
    bool Locate(const QString &field, const QVariant &value, bool caseInsensitive = false, bool partial = false);
    Bookmark GetBookmark() const;
    bool GotoBookmark(const Bookmark &bookmark);

    // The user's rights: without them a post or a delete is refused before any hook runs.
    void SetAllowedChanges(bool edit, bool remove)
    {
        allowEdit_ = edit;
        allowDelete_ = remove;
    }

    const QString &LastError() const { return lastError_; }
    // True when the last post failed because another user had changed a field this edit
    // changes; the row then holds the values now in the table.
    bool LastErrorWasConflict() const { return lastErrorConflict_; }
    // True when the last failure was swallowed by the error handler (a lost connection).
    bool LastErrorSilent() const { return lastErrorSilent_; }
    const QSqlError &LastSqlError() const { return lastSqlError_; }

    // Rules of the table; they run before the form's hooks and stay for the life of the set.
    void AddRules(DataSetRules rules) { rules_.push_back(std::move(rules)); }

    // The form's hooks. A before-hook that returns false stops the operation (the state
    // stays as it was).
    std::function<void(SqlDataSet &)> OnNewRecord;
    std::function<bool(SqlDataSet &)> BeforePost;
    std::function<void(SqlDataSet &)> AfterPost;
    std::function<bool(SqlDataSet &)> BeforeDelete;
    std::function<void(SqlDataSet &)> AfterDelete;
    std::function<void(SqlDataSet &)> AfterScroll;
    // Called when an insert clashes on its key: the hook gives the row a fresh key and the
    // insert is tried once more. Without a hook a generated OID is replaced by a fresh one.
    std::function<void(SqlDataSet &)> OnKeyConflict;

Q_SIGNALS:
    // Each change of the rows is announced before it happens and told after it.
    void AboutToReset();
    void DataReset();
    void RowChanged(int row);
    void RowAboutToBeInserted(int row);
    void RowInserted(int row);
    void RowAboutToBeRemoved(int row);
    void RowRemoved(int row);
    void CurrentChanged(int row);
    void StateChanged(SqlDataSet::State state);
    // A new row whose save's commit answer was lost was given up: the server may hold it, and
    // a list read again shows it (so that it is not entered twice).
    void MaybeStoredRowDropped();
    void DatabaseError(const QSqlError &error);
    // The count of a set that counts later came in: the rows from `first` to `last` join the
    // end (only when the count exceeds the first page), then CountArrived tells the count.
    void RowsAboutToBeAppended(int first, int last);
    void RowsAppended();
    void CountArrived(int count);
    // A page of a windowed set could not be read (told once through the error path): its
    // rows have no values until ReadFailedPagesAgain.
    void PageFailed(int page);
    // The pages may be read again: a view asks for the rows it shows anew.
    void PagesReadable();

private:
    using Row = QVector<QVariant>;
    bool Fail(const QSqlError &error, const QString &what);
    bool FailText(const QString &text);
    void SetState(State s);
    void SetCurrent(int row);
    void CutToColumnWidths();
    QVariant FromDb(int column, const QVariant &v) const;
    bool RunInUpdateTransaction(const std::function<bool(QSqlQuery &)> &work);
    // One statement in its own update transaction; with rowsAffected, no row counts as failure.
    enum class RowChange { Insert, Update, Delete };
    bool ExecChange(const QString &sql, const QVariantList &values, RowChange change, int *rowsAffected = nullptr);
    // The table's columns as the server describes them; false (told) when it could not.
    bool DescribedColumns(QStringList &columns);
    bool InsertRow();
    bool RegenerateGeneratedKey();
    bool UpdateRow();
    bool RunBeforePost();
    bool RunBeforeDelete();
    void RunAfter(std::function<void(SqlDataSet &)> DataSetRules::*rule, const std::function<void(SqlDataSet &)> &hook);
    bool HandleKeyConflict();
    // A new row whose earlier save may have been kept: 1 when it was (the row is stored as typed
    // now), 0 when it was not, -1 when that cannot be read now.
    int SettleUncertainInsert();

    // Reading.
    bool ReadAll(QVector<Row> &rows); // cached mode: the whole select
    bool Describe(const QSqlRecord &record);
    bool Opened(QVector<Row> rows); // the rest of an open, once the rows are in
    bool ReadRows(const QString &sql, const QVariantList &values, QVector<Row> &rows, const QString &what);
    bool ReadRows(const QString &sql, const std::function<void(QSqlQuery &)> &bind, QVector<Row> &rows,
                  const QString &what, bool describe);
    // The row of the table with these key values, as the fields of this set (fields the table
    // does not have keep their value in `row`); false when it is gone.
    bool ReRead(const QVariantList &keys, Row &row, bool *gone = nullptr);
    QVariantList KeysOf(const Row &row) const;
    const Row *RowAt(int row) const;
    Row *MutableRowAt(int row);

    // Windowed mode.
    // With `hidePlaced`, a new row still waiting for its place is left out (see Post).
    QString WhereSql(const QString &extra, bool hidePlaced = true) const;
    // The values of WhereSql's condition: the select's, then the keys of a row left out.
    QVariantList ReadValues() const;
    // The rows the pages are read from (a new row waiting for its place is not among them).
    int ServerRows() const { return count_ - (placed_ ? 1 : 0); }
    QString OrderSql(bool reversed) const;
    // The window's columns of the rows that also meet `extra` (empty: every row), in the
    // set's order or the other way; only the first `first` of them unless it is negative.
    QString WindowSql(int first, const QString &extra, bool reversed, bool hidePlaced = true) const;
    // "Strictly after this row" in the set's order (or in the reversed order).
    // With `nullsApart`, rows whose first order field is NULL, which come last going down
    // that field, are left out (the index walk stays bounded) and *nullsApart tells whether
    // some may follow, to be read on their own.
    QString AfterSql(const QVariantList &orderValues, bool reversed, QVariantList &values,
                     bool *nullsApart = nullptr) const;
    // Up to `wanted` rows strictly after the row with these order values, going the set's way
    // or the other way (`reversed`); the rows come back in the set's order.
    bool ReadPageAfter(const QVariantList &orderValues, bool reversed, int wanted, QVector<Row> &rows);
    bool OpenAtEnd();
    // For OpenInstead to put back.
    Shown CopyShown() const;
    void PutBack(Shown shown);
    QVariantList OrderValuesOf(const Row &row) const;
    bool CountRows(int &count);
    // The count of a set that counts later.
    // Starts the count on the count thread (see RunOnCountThread), with what else is wanted
    // of it (a new row's place, the last page); its answer comes back through
    // LateCountAnswered unless the set asked again, counted, reopened or closed meanwhile.
    bool StartCount();
    bool LateWorkWanted() const;
    void LateCountAnswered(quint64 ticket, CountAnswer answer);
    // A new row whose place has not come in takes the server's order at once (its place
    // left to the order; the rows read afresh).
    void SettlePlacement();
    bool CountNow(); // on this thread; false when the count could not be read
    void CancelCount();
    void CountDone(int count, QVector<Row> page);
    bool LoadPage(int page) const;
    void KeepPage(int page, QVector<Row> rows) const;
    void TrimPages(int keep) const;
    void DropPages();
    int PositionOf(const Row &orderRow); // -1 on failure
    bool WindowedLocate(const QString &condition, const QVariantList &values);
    int FindBookmark(const Bookmark &bookmark);

    QSqlDatabase readDb_;
    QSqlDatabase updateDb_;
    QString table_;
    QStringList keyFields_;
    QString selectSql_;
    QVariantList positional_;
    QVariantMap named_;

    bool windowed_ = false;
    WindowedSelect window_;
    QList<SortField> order_; // the sort fields and then the key fields
    QVector<int> orderColumns_;
    int pageSize_ = 200;
    int maxPages_ = 40;
    int count_ = 0;
    mutable std::map<int, QVector<Row>> pages_;
    mutable std::map<int, QVariantList> boundaries_; // page -> order values of the row before it
    mutable std::map<int, QVariantList> boundariesBack_; // page -> order values of the row after it
    mutable bool loadingPage_ = false;
    mutable bool pageFailed_ = false;
    bool countPending_ = false;
    bool countRunning_ = false;  // on the count thread
    bool countDeferred_ = false; // answered or due while a row was being entered
    bool lastWanted_ = false;    // GoToLast waits for the count thread
    // A row this set inserted, shown at `at` until its place in the order comes in.
    struct Placed
    {
        Row row;
        int at = -1;
    };
    std::optional<Placed> placed_;
    quint64 countTicket_ = 0;

    QStringList fieldNames_;
    QVector<bool> textBlob_;
    QVector<Row> rows_;
    Row buffer_;
    Row original_;
    int current_ = -1;
    int insertAt_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    State state_ = State::Inactive;
    QString lastError_;
    bool lastErrorSilent_ = false;
    bool lastErrorConflict_ = false;
    bool allowEdit_ = true;
    bool allowDelete_ = true;
    QSqlError lastSqlError_;
    // The last transaction's commit went out and its answer was lost with the connection.
    bool commitUncertain_ = false;
    // The keys of a new row whose commit answer was lost: saved again, the row is looked for
    // first, so that a row the server kept is not stored a second time under a fresh key.
    QVariantList uncertainInsertKeys_;
    // An update whose commit answer was lost: the row's keys and what it sent for each field it
    // changed. Saved again after the user typed on, a row holding those values is the user's own
    // earlier save, not another PC's change.
    struct UncertainUpdate
    {
        QVariantList keys;
        QHash<int, QVariant> sent;
    };
    std::optional<UncertainUpdate> uncertainUpdate_;
    bool rebasedOnOwnSave_ = false;
    QList<DataSetRules> rules_;
};

// The error handler of the database layer: it sees every failed statement first and
// returns true when the error is of the kind that is dealt with elsewhere and must not be
// shown (the connection went away: the data module restores it). Datasets and the helper
// queries report through it.
void SetDatabaseErrorHandler(std::function<bool(const QSqlError &)> handler);
bool ReportDatabaseError(const QSqlError &error);

// Prepares `sql`, binds `values` to its marks in order and runs it; false on any failure
// (q.lastError() says which).
bool ExecBound(QSqlQuery &q, const QString &sql, const QVariantList &values);

// True once the program was told to end: the server's waits are being cut, and a window that
// would keep itself open for work the server did not take lets the end go on.
bool ProgramEndAsked();

// True for Firebird's "violation of PRIMARY or UNIQUE KEY constraint".
bool IsUniqueKeyViolation(const QSqlError &error);

// A change of a few rows by their keys, run where the caller is (the window's thread): a row
// that another PC holds (its own change not yet committed) would keep it waiting for as long as
// that PC takes, and the server answers all the while, so nothing else ends the wait. At the
// bound the statement is cancelled on the server instead: Held, and the caller rolls its
// transaction back and tells RowHeldError(). Ran, or Failed with why in `failure` (FailureOn:
// a prepare that failed stops the change, and a cut connection is a lost one).
enum class BoundedChange { Ran, Failed, Held };
BoundedChange ExecChangeWithinBound(QSqlQuery &q, const QSqlDatabase &db, const QString &sql, const QVariantList &values,
                                    QSqlError *failure);
// What the user is told of a change held past the bound: a save (what was typed is still there),
// a delete or another change.
enum class HeldDeed { Save, Delete, Change };
QSqlError RowHeldError(HeldDeed deed = HeldDeed::Save);
// What the user is told of a change whose commit was sent and whose answer was lost with the
// connection: the server may have kept it or not, and only a fresh read says which.
QString UncertainChangeText();
// The same of a save: what was typed is still there, and saving it again stores it once.
QString UncertainSaveText();

// Commits the connection's transaction; a commit that fails is rolled back. Uncertain: the commit
// was sent and its answer lost with the connection, so the server may have kept the change or not
// (the loss is reported, and the data module restores the connection); the caller tells what that
// means for its change (UncertainChangeText, UncertainSaveText). Every change run on the window's
// thread commits through here.
enum class CommitEnd { Committed, Failed, Uncertain };
CommitEnd CommitChange(QSqlDatabase &db, QSqlError *error = nullptr);

// A change by a condition (UPDATE or DELETE) that may touch most of a large table or wait behind
// rows another PC holds: on the window's thread it runs on the count thread in a transaction of
// its own while the window answers (after a moment a box says so, with "중지"; see
// DataNotifier::WaitAway); on any other thread it runs there. `what` is the box's text.
ChangeAnswer RunChangeAside(const QSqlDatabase &db, const QString &sql, const QVariantList &values, const QString &what);
