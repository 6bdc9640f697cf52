#pragma once
// A small data-aware dataset over Qt SQL, in the manner the forms of this system work:
// open a select, walk its rows, read fields by name, and insert, edit, post, cancel or
// delete the current row with hooks before and after. Changes go to one table, keyed by the
// key values the row had when it was read, through a separate update connection with its
// own transaction; reads run on the read connection. Rows are fetched in batches as they
// are needed, so a large table opens at once.
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

// What the database says of a table's columns: their names, the text blobs, and the
// declared length of every character column (the width the system counts in CP949 bytes).
struct TableColumns
{
    QStringList names;
    QStringList textBlobs;
    QHash<QString, int> widths;
};
const TableColumns &ColumnsOf(const QSqlDatabase &db, const QString &table);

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
    const QString &SelectSql() const { return selectSql_; }
    const QVariantList &SelectValues() const { return positional_; }
    const QVariantMap &SelectNamedValues() const { return named_; }
    const QSqlDatabase &ReadDatabase() const { return readDb_; }
    const QString &TableName() const { return table_; }
    void SetFetchBatch(int rows) { batch_ = std::max(1, rows); }

    bool Open();
    void Close();
    bool Refresh(); // runs the select again, staying on the same row where it still exists
    bool IsActive() const { return state_ != State::Inactive; }
    State GetState() const { return state_; }

    // Rows: the count of rows fetched so far; FetchAll brings the rest.
    int RecordCount() const { return int(rows_.size()); }
    bool CanFetchMore() const { return query_ != nullptr; }
    int FetchMore(int rows);
    void FetchAll();
    bool IsEmpty();

    // Cursor.
    int RecNo() const { return current_; } // 0-based, -1 on an empty set
    bool MoveTo(int row);
    bool First();
    bool Next();
    bool Prior();
    bool Last();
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
    // True when the last failure was swallowed by the error handler (a lost connection).
    bool LastErrorSilent() const { return lastErrorSilent_; }
    const QSqlError &LastSqlError() const { return lastSqlError_; }

    // Hooks. A before-hook that returns false stops the operation (the state stays as it was).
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
    void DataReset();
    void RowsFetched(int first, int last);
    void RowChanged(int row);
    void RowInserted(int row);
    void RowRemoved(int row);
    void CurrentChanged(int row);
    void StateChanged(SqlDataSet::State state);
    void DatabaseError(const QSqlError &error);

private:
    bool Execute();
    bool Fail(const QSqlError &error, const QString &what);
    bool FailText(const QString &text);
    void SetState(State s);
    void SetCurrent(int row);
    void CutToColumnWidths();
    QVariant FromDb(int column, const QVariant &v) const;
    bool RunInUpdateTransaction(const std::function<bool(QSqlQuery &)> &work);
    // One statement in its own update transaction; with rowsAffected, no row counts as failure.
    bool ExecChange(const QString &sql, const QVariantList &values, const QString &what, int *rowsAffected = nullptr);
    bool InsertRow();
    bool RegenerateGeneratedKey();
    bool UpdateRow();
    int FindBookmark(const Bookmark &bookmark);

    QSqlDatabase readDb_;
    QSqlDatabase updateDb_;
    QString table_;
    QStringList keyFields_;
    QString selectSql_;
    QVariantList positional_;
    QVariantMap named_;
    int batch_ = 256;

    std::unique_ptr<QSqlQuery> query_;
    QStringList fieldNames_;
    QVector<bool> textBlob_;
    QVector<QVector<QVariant>> rows_;
    QVector<QVariant> buffer_;
    QVector<QVariant> original_;
    int current_ = -1;
    int insertAt_ = -1;
    bool eof_ = true;
    bool bof_ = true;
    State state_ = State::Inactive;
    QString lastError_;
    bool lastErrorSilent_ = false;
    bool allowEdit_ = true;
    bool allowDelete_ = true;
    QSqlError lastSqlError_;
};

// The error handler of the database layer: it sees every failed statement first and
// returns true when the error is of the kind that is dealt with elsewhere and must not be
// shown (the connection went away: the data module restores it). Datasets and the helper
// queries report through it.
void SetDatabaseErrorHandler(std::function<bool(const QSqlError &)> handler);
bool ReportDatabaseError(const QSqlError &error);

// True for Firebird's "violation of PRIMARY or UNIQUE KEY constraint".
bool IsUniqueKeyViolation(const QSqlError &error);
