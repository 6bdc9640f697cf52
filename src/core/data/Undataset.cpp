#include "core/data/Undataset.h"

#include <QSqlField>
#include <QSqlRecord>

#include "core/text/Uncodec.h"
#include "core/data/Unrecordoid.h"

#include <QRegularExpression>

namespace {

QString Upper(const QString &s)
{
    return s.toUpper();
}

} // namespace

const TableColumns &ColumnsOf(const QSqlDatabase &db, const QString &table)
{
    // The program never creates or alters tables, so a table's description is read once
    // per database and kept; an answer that came back empty (a lost connection) is not kept.
    static QHash<QString, TableColumns> cache;
    static const TableColumns none;
    const QString key = db.databaseName() + QLatin1Char('|') + table.toUpper();
    if (const auto it = cache.constFind(key); it != cache.cend())
        return *it;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT TRIM(RF.RDB$FIELD_NAME), F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$CHARACTER_LENGTH "
        "FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
        "WHERE RF.RDB$RELATION_NAME = ?"));
    q.addBindValue(table.toUpper());
    TableColumns info;
    if (q.exec()) {
        while (q.next()) {
            const QString name = q.value(0).toString().trimmed().toUpper();
            const int type = q.value(1).toInt();
            info.names << name;
            if (type == 261 && q.value(2).toInt() == 1)
                info.textBlobs << name;
            else if ((type == 37 || type == 14) && !q.value(3).isNull())
                info.widths.insert(name, q.value(3).toInt());
        }
    }
    if (info.names.isEmpty())
        return none;
    return *cache.insert(key, info);
}

namespace {
std::function<bool(const QSqlError &)> &ErrorHandler()
{
    static std::function<bool(const QSqlError &)> handler;
    return handler;
}
} // namespace

void SetDatabaseErrorHandler(std::function<bool(const QSqlError &)> handler)
{
    ErrorHandler() = std::move(handler);
}

bool ReportDatabaseError(const QSqlError &error)
{
    return ErrorHandler() && ErrorHandler()(error);
}

bool IsUniqueKeyViolation(const QSqlError &error)
{
    return error.nativeErrorCode() == QLatin1String("335544665") ||
           error.nativeErrorCode() == QLatin1String("335544349") ||
           error.databaseText().contains(QLatin1String("violation of PRIMARY or UNIQUE KEY"), Qt::CaseInsensitive);
}

SqlDataSet::SqlDataSet(QSqlDatabase readDb, QSqlDatabase updateDb, QString table, QStringList keyFields, QObject *parent)
    : QObject(parent), readDb_(std::move(readDb)), updateDb_(std::move(updateDb)), table_(std::move(table)),
      keyFields_(std::move(keyFields))
{
    for (QString &k : keyFields_)
        k = Upper(k);
}

SqlDataSet::~SqlDataSet() = default;

void SqlDataSet::SetSelectSql(const QString &sql, const QVariantList &values)
{
    selectSql_ = sql;
    positional_ = values;
    named_.clear();
}

void SqlDataSet::SetSelectSql(const QString &sql, const QVariantMap &namedValues)
{
    selectSql_ = sql;
    positional_.clear();
    named_ = namedValues;
}

bool SqlDataSet::Fail(const QSqlError &error, const QString &what)
{
    lastSqlError_ = error;
    lastError_ = what + QStringLiteral(": ") + error.text();
    lastErrorSilent_ = ReportDatabaseError(error);
    Q_EMIT DatabaseError(error);
    return false;
}

bool SqlDataSet::FailText(const QString &text)
{
    lastSqlError_ = QSqlError();
    lastError_ = text;
    lastErrorSilent_ = false;
    return false;
}

void SqlDataSet::SetState(State s)
{
    if (state_ == s)
        return;
    state_ = s;
    Q_EMIT StateChanged(s);
}

void SqlDataSet::SetCurrent(int row)
{
    current_ = row;
    Q_EMIT CurrentChanged(row);
    if (AfterScroll)
        AfterScroll(*this);
}

bool SqlDataSet::Execute()
{
    query_ = std::make_unique<QSqlQuery>(readDb_);
    query_->setForwardOnly(true);
    if (!query_->prepare(selectSql_)) {
        const QSqlError e = query_->lastError();
        query_.reset();
        return Fail(e, QStringLiteral("prepare"));
    }
    for (const QVariant &v : std::as_const(positional_))
        query_->addBindValue(v);
    for (auto it = named_.cbegin(); it != named_.cend(); ++it)
        query_->bindValue(it.key().startsWith(':') ? it.key() : ':' + it.key(), it.value());
    if (!query_->exec()) {
        const QSqlError e = query_->lastError();
        query_.reset();
        return Fail(e, QStringLiteral("open"));
    }
    const QSqlRecord rec = query_->record();
    fieldNames_.clear();
    for (int i = 0; i < rec.count(); ++i)
        fieldNames_ << Upper(rec.fieldName(i));
    const QStringList &blobs = ColumnsOf(readDb_, table_).textBlobs;
    textBlob_.fill(false, fieldNames_.size());
    for (int i = 0; i < fieldNames_.size(); ++i)
        textBlob_[i] = blobs.contains(fieldNames_[i]);
    rows_.clear();
    return true;
}

bool SqlDataSet::Open()
{
    Close();
    if (!Execute())
        return false;
    state_ = State::Browse;
    FetchMore(batch_);
    Q_EMIT DataReset();
    Q_EMIT StateChanged(state_);
    bof_ = true;
    eof_ = rows_.isEmpty();
    SetCurrent(rows_.isEmpty() ? -1 : 0);
    return true;
}

void SqlDataSet::Close()
{
    query_.reset();
    rows_.clear();
    buffer_.clear();
    original_.clear();
    current_ = -1;
    eof_ = bof_ = true;
    if (state_ != State::Inactive) {
        state_ = State::Inactive;
        Q_EMIT DataReset();
        Q_EMIT StateChanged(state_);
    }
}

QVariant SqlDataSet::FromDb(int column, const QVariant &v) const
{
    if (v.isNull())
        return v;
    if (column < textBlob_.size() && textBlob_[column] && v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    if (v.typeId() == QMetaType::QString) {
        // CHAR columns come back padded; the system compares texts without the padding.
        QString s = v.toString();
        while (s.endsWith(' '))
            s.chop(1);
        return s;
    }
    return v;
}

int SqlDataSet::FetchMore(int count)
{
    if (!query_)
        return 0;
    const int first = int(rows_.size());
    int fetched = 0;
    const int columns = int(fieldNames_.size());
    while (fetched < count) {
        if (!query_->next()) {
            // A fetch that fails because the connection went away must not look like the
            // end of the data to the caller.
            if (query_->lastError().isValid())
                Fail(query_->lastError(), QStringLiteral("fetch"));
            query_.reset();
            break;
        }
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = FromDb(c, query_->value(c));
        rows_.push_back(std::move(row));
        ++fetched;
    }
    if (fetched > 0)
        Q_EMIT RowsFetched(first, first + fetched - 1);
    return fetched;
}

void SqlDataSet::FetchAll()
{
    while (query_)
        FetchMore(4096);
}

bool SqlDataSet::IsEmpty()
{
    if (rows_.isEmpty() && query_)
        FetchMore(1);
    return rows_.isEmpty() && state_ != State::Insert;
}

bool SqlDataSet::MoveTo(int row)
{
    if (state_ == State::Edit || state_ == State::Insert) {
        if (!Post())
            return false;
    }
    while (row >= rows_.size() && query_)
        FetchMore(batch_);
    if (rows_.isEmpty()) {
        eof_ = bof_ = true;
        SetCurrent(-1);
        return false;
    }
    bof_ = row < 0;
    eof_ = row >= rows_.size();
    row = std::clamp(row, 0, int(rows_.size()) - 1);
    if (row != current_)
        SetCurrent(row);
    return !bof_ && !eof_;
}

bool SqlDataSet::First()
{
    const bool ok = MoveTo(0);
    bof_ = true;
    return ok;
}

bool SqlDataSet::Next()
{
    return MoveTo(current_ + 1);
}

bool SqlDataSet::Prior()
{
    return MoveTo(current_ - 1);
}

bool SqlDataSet::Last()
{
    FetchAll();
    const bool ok = MoveTo(int(rows_.size()) - 1);
    eof_ = true;
    return ok;
}

int SqlDataSet::FieldIndex(const QString &name) const
{
    return int(fieldNames_.indexOf(Upper(name)));
}

QVariant SqlDataSet::Value(const QString &name) const
{
    const int i = FieldIndex(name);
    if (i < 0)
        return {};
    if (state_ == State::Edit || state_ == State::Insert)
        return buffer_.value(i);
    if (current_ < 0 || current_ >= rows_.size())
        return {};
    return rows_[current_][i];
}

QString SqlDataSet::AsString(const QString &name) const
{
    return Value(name).toString();
}

int SqlDataSet::AsInteger(const QString &name) const
{
    return Value(name).toInt();
}

double SqlDataSet::AsFloat(const QString &name) const
{
    return Value(name).toDouble();
}

QVariant SqlDataSet::ValueAt(int row, int column) const
{
    if (row < 0 || row >= rows_.size() || column < 0 || column >= fieldNames_.size())
        return {};
    if (row == current_ && state_ == State::Edit)
        return buffer_.value(column);
    return rows_[row][column];
}

bool SqlDataSet::SetValue(const QString &name, const QVariant &value)
{
    if (state_ != State::Edit && state_ != State::Insert)
        return FailText(QStringLiteral("dataset not in edit or insert state"));
    const int i = FieldIndex(name);
    if (i < 0)
        return FailText(QStringLiteral("field not found: ") + name);
    buffer_[i] = value;
    return true;
}

bool SqlDataSet::Insert()
{
    if (state_ == State::Inactive)
        return FailText(QStringLiteral("dataset is closed"));
    if ((state_ == State::Edit || state_ == State::Insert) && !Post())
        return false;
    buffer_ = QVector<QVariant>(fieldNames_.size());
    original_.clear();
    insertAt_ = std::max(current_, 0);
    SetState(State::Insert);
    if (OnNewRecord)
        OnNewRecord(*this);
    return true;
}

bool SqlDataSet::Append()
{
    if (state_ == State::Inactive)
        return FailText(QStringLiteral("dataset is closed"));
    // The new row goes after the rows fetched so far: fetching a whole large table first
    // would make every "new contact" wait for it.
    if (!Insert())
        return false;
    insertAt_ = int(rows_.size());
    return true;
}

bool SqlDataSet::Edit()
{
    if (state_ == State::Edit || state_ == State::Insert)
        return true;
    if (state_ != State::Browse || current_ < 0 || current_ >= rows_.size())
        return FailText(QStringLiteral("no current row to edit"));
    buffer_ = rows_[current_];
    original_ = rows_[current_];
    SetState(State::Edit);
    return true;
}

void SqlDataSet::Cancel()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return;
    buffer_.clear();
    original_.clear();
    SetState(State::Browse);
    if (current_ >= 0)
        Q_EMIT RowChanged(current_);
}

void SqlDataSet::CutToColumnWidths()
{
    // A KSC_5601 column takes more bytes than it gives back (n characters are read, 2n bytes
    // are accepted), so an uncut value would leave a row nobody can read. Every text is cut
    // to the column's width in CP949 bytes, on a whole character.
    const QHash<QString, int> &widths = ColumnsOf(updateDb_, table_).widths;
    for (int i = 0; i < fieldNames_.size(); ++i) {
        const auto width = widths.constFind(fieldNames_[i]);
        if (width == widths.cend() || buffer_[i].typeId() != QMetaType::QString)
            continue;
        const QString text = buffer_[i].toString();
        const QString cut = CutToBytes(text, *width);
        if (cut.size() != text.size())
            buffer_[i] = cut;
    }
}

bool SqlDataSet::RunInUpdateTransaction(const std::function<bool(QSqlQuery &)> &work)
{
    if (!updateDb_.transaction())
        return Fail(updateDb_.lastError(), QStringLiteral("start transaction"));
    QSqlQuery q(updateDb_);
    if (!work(q)) {
        lastSqlError_ = q.lastError();
        updateDb_.rollback();
        return false;
    }
    if (!updateDb_.commit()) {
        const QSqlError e = updateDb_.lastError();
        updateDb_.rollback();
        return Fail(e, QStringLiteral("commit"));
    }
    return true;
}

bool SqlDataSet::InsertRow()
{
    const QStringList &columns = ColumnsOf(updateDb_, table_).names;
    QStringList names;
    QVariantList values;
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (!columns.contains(fieldNames_[i]) || buffer_[i].isNull())
            continue;
        names << fieldNames_[i];
        values << buffer_[i];
    }
    if (names.isEmpty())
        return FailText(QStringLiteral("nothing to insert"));
    QStringList marks;
    for (qsizetype i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table_, names.join(','), marks.join(','));
    return ExecChange(sql, values, QStringLiteral("insert into "));
}

bool SqlDataSet::ExecChange(const QString &sql, const QVariantList &values, const QString &what, int *rowsAffected)
{
    QSqlError error;
    const bool ok = RunInUpdateTransaction([&](QSqlQuery &q) {
        q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        if (!q.exec()) {
            error = q.lastError();
            return false;
        }
        if (rowsAffected) {
            *rowsAffected = q.numRowsAffected();
            // A row that vanished is rolled back like any failure.
            if (*rowsAffected == 0)
                return false;
        }
        return true;
    });
    if (!ok && error.isValid())
        return Fail(error, what + table_);
    return ok;
}

bool SqlDataSet::UpdateRow()
{
    const QStringList &columns = ColumnsOf(updateDb_, table_).names;
    QStringList sets;
    QVariantList values;
    for (int i = 0; i < fieldNames_.size(); ++i) {
        if (!columns.contains(fieldNames_[i]))
            continue;
        const bool same = buffer_[i].isNull() == original_[i].isNull() && buffer_[i] == original_[i];
        if (same)
            continue;
        sets << fieldNames_[i] + QStringLiteral(" = ?");
        values << buffer_[i];
    }
    if (sets.isEmpty())
        return true;
    QStringList where;
    for (const QString &key : std::as_const(keyFields_)) {
        const int i = FieldIndex(key);
        if (i < 0)
            return FailText(QStringLiteral("key field not selected: ") + key);
        where << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
        values << original_[i];
    }
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table_, sets.join(", "), where.join(" AND "));
    int affected = -1;
    if (ExecChange(sql, values, QStringLiteral("update of "), &affected))
        return true;
    if (affected == 0)
        return FailText(QStringLiteral("the row was deleted by another user"));
    return false;
}

bool SqlDataSet::Post()
{
    if (state_ != State::Edit && state_ != State::Insert)
        return true;
    if (!allowEdit_)
        return FailText(QStringLiteral("no right to change rows"));
    if (BeforePost && !BeforePost(*this))
        return FailText(lastError_.isEmpty() ? QStringLiteral("post refused") : lastError_);
    CutToColumnWidths();
    if (state_ == State::Insert) {
        bool ok = InsertRow();
        if (!ok && IsUniqueKeyViolation(lastSqlError_)) {
            // Two windows or PCs made the same key in the same second: one more try with a
            // fresh one. Keys the program did not generate are never changed behind the
            // caller's back.
            bool retry = false;
            if (OnKeyConflict) {
                OnKeyConflict(*this);
                retry = true;
            } else {
                retry = RegenerateGeneratedKey();
            }
            if (retry)
                ok = InsertRow();
        }
        if (!ok)
            return false;
        const int at = std::clamp(insertAt_, 0, int(rows_.size()));
        rows_.insert(at, buffer_);
        buffer_.clear();
        SetState(State::Browse);
        Q_EMIT RowInserted(at);
        eof_ = bof_ = false;
        SetCurrent(at);
    } else {
        if (!UpdateRow())
            return false;
        rows_[current_] = buffer_;
        buffer_.clear();
        original_.clear();
        SetState(State::Browse);
        Q_EMIT RowChanged(current_);
    }
    lastError_.clear();
    if (AfterPost)
        AfterPost(*this);
    return true;
}

bool SqlDataSet::RegenerateGeneratedKey()
{
    static const QRegularExpression generated(QStringLiteral("^\\d{6}:\\d{6}:\\d{6}$"));
    const int column = FieldIndex(QStringLiteral("OID"));
    if (column < 0 || !keyFields_.contains(QStringLiteral("OID")))
        return false;
    if (!generated.match(buffer_[column].toString()).hasMatch())
        return false;
    buffer_[column] = NewRecordOid();
    return true;
}

bool SqlDataSet::Delete()
{
    if (state_ == State::Insert) {
        Cancel();
        return true;
    }
    if (state_ == State::Edit)
        Cancel();
    if (state_ != State::Browse || current_ < 0 || current_ >= rows_.size())
        return FailText(QStringLiteral("no current row to delete"));
    if (!allowDelete_)
        return FailText(QStringLiteral("no right to delete rows"));
    if (BeforeDelete && !BeforeDelete(*this))
        return FailText(QStringLiteral("delete refused"));
    QStringList where;
    QVariantList values;
    for (const QString &key : std::as_const(keyFields_)) {
        const int i = FieldIndex(key);
        if (i < 0)
            return FailText(QStringLiteral("key field not selected: ") + key);
        where << key + QStringLiteral(" IS NOT DISTINCT FROM ?");
        values << rows_[current_][i];
    }
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table_, where.join(" AND "));
    if (!ExecChange(sql, values, QStringLiteral("delete from ")))
        return false;
    const int removed = current_;
    rows_.removeAt(removed);
    Q_EMIT RowRemoved(removed);
    if (rows_.isEmpty() && query_)
        FetchMore(1);
    if (rows_.isEmpty()) {
        eof_ = bof_ = true;
        SetCurrent(-1);
    } else {
        SetCurrent(std::min(removed, int(rows_.size()) - 1));
    }
    if (AfterDelete)
        AfterDelete(*this);
    return true;
}

bool SqlDataSet::Locate(const QString &field, const QVariant &value, bool caseInsensitive, bool partial)
{
    const int column = FieldIndex(field);
    if (column < 0)
        return false;
    const QString wanted = value.toString();
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int row = 0;; ++row) {
        if (row >= rows_.size()) {
            if (!query_)
                return false;
            FetchMore(batch_);
            if (row >= rows_.size())
                return false;
        }
        const QString text = rows_[row][column].toString();
        const bool match = partial ? text.startsWith(wanted, cs) : text.compare(wanted, cs) == 0;
        if (match)
            return MoveTo(row);
    }
}

SqlDataSet::Bookmark SqlDataSet::GetBookmark() const
{
    Bookmark bm;
    if (current_ < 0 || current_ >= rows_.size())
        return bm;
    for (const QString &key : keyFields_) {
        const int i = FieldIndex(key);
        bm << (i >= 0 ? rows_[current_][i] : QVariant());
    }
    return bm;
}

int SqlDataSet::FindBookmark(const Bookmark &bookmark)
{
    if (bookmark.isEmpty())
        return -1;
    QVector<int> columns;
    for (const QString &key : std::as_const(keyFields_))
        columns << FieldIndex(key);
    for (int row = 0;; ++row) {
        if (row >= rows_.size()) {
            if (!query_)
                return -1;
            FetchMore(batch_);
            if (row >= rows_.size())
                return -1;
        }
        bool same = true;
        for (int k = 0; k < columns.size() && same; ++k)
            same = columns[k] >= 0 && rows_[row][columns[k]] == bookmark.value(k);
        if (same)
            return row;
    }
}

bool SqlDataSet::GotoBookmark(const Bookmark &bookmark)
{
    const int row = FindBookmark(bookmark);
    if (row < 0)
        return false;
    return MoveTo(row);
}

bool SqlDataSet::Refresh()
{
    if (state_ == State::Inactive)
        return Open();
    if (state_ == State::Edit || state_ == State::Insert)
        Cancel();
    const Bookmark bm = GetBookmark();
    const int oldRow = current_;
    if (!Execute()) {
        return false;
    }
    FetchMore(batch_);
    Q_EMIT DataReset();
    int row = FindBookmark(bm);
    if (row < 0)
        row = std::min(oldRow, int(rows_.size()) - 1);
    eof_ = rows_.isEmpty();
    bof_ = row <= 0;
    SetCurrent(rows_.isEmpty() ? -1 : std::max(row, 0));
    return true;
}
