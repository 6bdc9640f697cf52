/*
 * Reads the cash book for a search, totals it, and supplies the parts its windows share: grid
 * setup, search controls, the sums strip, print rows and the stored column layout. A search
 * becomes one SqlCondition that serves both the row query and the SUM query, so the sums belong to
 * the rows read. CashLedger remembers the condition last read, totals again with it after a post
 * or delete, and keeps a search to run later when the connection is lost. The running balance is
 * worked out by the model from the rows in their shown order.
 */
#include "office/cash/Uncashledger.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unreadagain.h"
#include "core/data/Unrecordoid.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "printing/Unprnother.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QHeaderView>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QTableView>

#include <cmath>
#include <utility>

namespace cash {

namespace {

// The fields that data() aligns right and shows as whole numbers; an amount column missing from
// this list is shown as stored.
bool IsAmountField(const QString &field)
{
    return field == QLatin1String("INMONEY") || field == QLatin1String("OUTMONEY") || field == QLatin1String("PRICE")
           || field == QLatin1String("BALANCE") || field == QLatin1String("TOTMONEY") || field == QLatin1String("EA");
}

// Rounds halves away from zero: 1250.5 gives 1251 and -1250.5 gives -1251. Null, text that is no
// number and non-finite values give 0, which also keeps llround from a value it cannot convert.
qint64 Won(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok && std::isfinite(d) ? qint64(std::llround(d)) : 0;
}

} // namespace

// The word is the value of the INOUT column as well as a caption; with another wording the queries
// would no longer match the stored rows.
QString Income()
{
    return U("수입");
}

QString Expense()
{
    return U("지출");
}

// The item choice that stands for no item filter; BuildCashCondition compares with it and leaves
// the CASHITEM part out.
QString AllItems()
{
    return U("모두");
}

// Each part adds its placeholders and its values at the same time, because values are bound by
// position. The parts are joined with AND, so a part containing OR needs its own brackets.
SqlCondition BuildCashCondition(const CashSearch &s)
{
    SqlCondition c;
    QStringList parts;
    if (s.byContact) {
        parts << QStringLiteral("ADDROID = ?");
        c.values << s.contactOid;
    }
    // The dates are compared as yyyy-MM-dd text, whose alphabetical order is date order; both end
    // days are included.
    parts << QStringLiteral("( INOUTDAY >= ? AND INOUTDAY <= ? )");
    c.values << s.from.toString(QStringLiteral("yyyy-MM-dd")) << s.to.toString(QStringLiteral("yyyy-MM-dd"));

    qint64 low = s.moneyStart;
    qint64 high = s.moneyEnd;
    // Limits typed the wrong way round are exchanged: 50000 to 10000 searches 10000 to 50000. A
    // limit of 0 or less means none was given, so it is not exchanged.
    if (low > 0 && high > 0 && low > high)
        std::swap(low, high);
    if (low >= 1 && high >= 1) {
        // Either side may lie in the range: with 10000 to 50000, an income of 30000 matches
        // although its OUTMONEY is 0.
        parts << QStringLiteral("( ( INMONEY >= ? AND INMONEY <= ? ) OR ( OUTMONEY >= ? AND OUTMONEY <= ? ) )");
        c.values << double(low) << double(high) << double(low) << double(high);
    } else if (low > 0) {
        parts << QStringLiteral("( INMONEY >= ? OR OUTMONEY >= ? )");
        c.values << double(low) << double(low);
    } else if (high > 0) {
        // Both sides must stay under the limit here. The unused side is normally 0, so with OR an
        // income of 90000 would pass a limit of 50000 through its OUTMONEY of 0.
        parts << QStringLiteral("( INMONEY <= ? AND OUTMONEY <= ? )");
        c.values << double(high) << double(high);
    }
    // Both boxes ticked and neither ticked mean the same: entries of either kind.
    if (s.income != s.expense) {
        parts << QStringLiteral("INOUT = ?");
        c.values << (s.income ? Income() : Expense());
    }
    if (!s.payMode.isEmpty()) {
        parts << QStringLiteral("CASH = ?");
        c.values << s.payMode;
    }
    // The typed text goes only into the values; the column names come from the literals below. The
    // escape character named in the SQL has to be the one LikeContainsPattern uses.
    auto like = [&](const char *column, const QString &text) {
        if (text.isEmpty())
            return;
        parts << QStringLiteral("%1 LIKE ? ESCAPE '\\'").arg(QLatin1String(column));
        c.values << LikeContainsPattern(text);
    };
    if (s.item != AllItems())
        like("CASHITEM", s.item);
    like("DOC", s.doc);
    like("OFFICE", s.office);
    like("NAME", s.name);
    c.where = parts.join(QStringLiteral(" AND "));
    return c;
}

// Cuts the fraction where Won rounds it: "1,250.7" gives 1250. Empty text, other characters and
// numbers beyond the qint64 range give 0.
qint64 ParseWon(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(',')).remove(QLatin1Char(' '));
    const int dot = t.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        t.truncate(dot);
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? v : 0;
}

QString WonText(double amount)
{
    return FormatAmount(QStringLiteral("%16.0f"), amount);
}

qint64 AmountOf(const QString &quantityText, double price)
{
    bool ok = false;
    const double quantity = QString(quantityText).remove(QLatin1Char(',')).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(price))
        return 0;
    const double amount = quantity * price;
    return std::isfinite(amount) ? qint64(std::llround(amount)) : 0;
}

bool LoadCashSums(const QSqlDatabase &db, const SqlCondition &condition, CashSums &sums)
{
    // Cleared before the query, so a failed read leaves zeros in the argument; the callers read
    // into a local and copy it only on success.
    sums = {};
    QSqlQuery q(db);
    q.setForwardOnly(true);
    QString sql = QStringLiteral("SELECT SUM(INMONEY) AS SUMIN, SUM(OUTMONEY) AS SUMOUT FROM CASH");
    if (!condition.IsEmpty())
        sql += QStringLiteral(" WHERE ") + condition.where;
    bool ok = q.prepare(sql);
    for (const QVariant &v : condition.values)
        q.addBindValue(v);
    if (!ok || !q.exec()) {
        // Cut by the watch, whatever words the client library gives, the connection is lost.
        ReportDatabaseError(FailureOn(db, q.lastError()));
        return false;
    }
    // The query gives one row even when no entry matches; its sums are then NULL and become 0.
    if (q.next()) {
        sums.income = Won(q.value(0));
        sums.expense = Won(q.value(1));
    }
    return true;
}

// ---------------------------------------------------------------------------------------

CashLedgerModel::CashLedgerModel(SqlDataSet *dataSet, QObject *parent) : DataSetModel(dataSet, parent)
{
    // Connected in the constructor, ahead of any view, so the old balances are dropped before a
    // view asks for the new ones. A changed amount matters as well, because it shifts the balance
    // of every row below it.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { Invalidate(); });
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] { Invalidate(); });
    connect(this, &QAbstractItemModel::rowsRemoved, this, [this] { Invalidate(); });
    connect(this, &QAbstractItemModel::dataChanged, this, [this] { Invalidate(); });
}

// The balance starts at 0 on the first row shown, so it covers the search and not the whole book.
// Income 10000, expense 3000, income 500 give 10000, 7000, 7500. The first call works out all rows
// at once, and later cells only look theirs up.
qint64 CashLedgerModel::RunningBalance(int row) const
{
    SqlDataSet *ds = DataSet();
    if (!ds || row < 0 || row >= rowCount())
        return 0;
    // Only a differing length is noticed here; a change that keeps the number of rows depends on
    // Invalidate.
    if (balances_.size() != rowCount()) {
        const int in = ds->FieldIndex(QStringLiteral("INMONEY"));
        const int out = ds->FieldIndex(QStringLiteral("OUTMONEY"));
        balances_.resize(rowCount());
        qint64 running = 0;
        for (int r = 0; r < rowCount(); ++r) {
            running += Won(ds->ValueAt(r, in)) - Won(ds->ValueAt(r, out));
            balances_[r] = running;
        }
    }
    return balances_.at(row);
}

QVariant CashLedgerModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() >= Columns().size())
        return DataSetModel::data(index, role);
    const QString field = Columns().at(index.column()).field;
    if (role == Qt::TextAlignmentRole) {
        if (IsAmountField(field))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (field == QLatin1String("INOUTDAY") || field == QLatin1String("INOUT") || field == QLatin1String("CASH"))
            return int(Qt::AlignCenter);
        return {};
    }
    if (role != Qt::DisplayRole)
        return DataSetModel::data(index, role);
    // This column shows the running total, not the stored BALANCE, which is one row's income minus
    // its expense.
    if (field == QLatin1String("BALANCE"))
        return WonText(double(RunningBalance(index.row())));
    const QVariant v = DataSetModel::data(index, role);
    if (IsAmountField(field)) {
        // A null is blank in an amount column, while a zero price still goes through WonText.
        if (v.isNull())
            return QString();
        const qint64 won = Won(v);
        // A zero in the income or expense column is left blank, so only the entry's own
        // side shows.
        if (won == 0 && (field == QLatin1String("INMONEY") || field == QLatin1String("OUTMONEY")))
            return QString();
        return WonText(double(won));
    }
    return v;
}

// ---------------------------------------------------------------------------------------

CashLedger::CashLedger(QSqlDatabase readDb, QSqlDatabase updateDb, QObject *parent)
    : QObject(parent), readDb_(readDb)
{
    fqrCash = new SqlDataSet(readDb, updateDb, QString::fromLatin1(kTable), {QStringLiteral("OID")}, this);
    model = new CashLedgerModel(fqrCash, this);
    // A new entry the server may have kept and the user gave up: the book read again shows it
    // if it was kept, so that it is not entered a second time.
    searchAgain_ = new ReadAgainWhenBack(fqrCash, [this] {
        // Before the first search, or after Clear, there is no condition to read again and the
        // book stays empty.
        if (searched_)
            Search(condition_);
    }, this);
    fqrCash->OnNewRecord = [this](SqlDataSet &ds) {
        // Without Dm the entry is still created, with empty user and office.
        const UserSettings *user = Dm ? &Dm->UserSettings : nullptr;
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("USERID"), user ? user->user_id : QString());
        ds.SetValue(QStringLiteral("OFFICEID"), user ? user->officeid : QString());
        ds.SetValue(QStringLiteral("PRICE"), 0.0);
        ds.SetValue(QStringLiteral("EA"), 1);
        ds.SetValue(QStringLiteral("ITEMUNIT"), QString());
        // The same text form that BuildCashCondition compares, so the new entry is found by its
        // day.
        ds.SetValue(QStringLiteral("INOUTDAY"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        ds.SetValue(QStringLiteral("CASHDAY"), QString());
        ds.SetValue(QStringLiteral("INMONEY"), 0.0);
        ds.SetValue(QStringLiteral("OUTMONEY"), 0.0);
        // Runs last, so the opener's values replace the defaults above.
        if (fillNewRow)
            fillNewRow(ds);
    };
    // The row's own figures follow its amounts: its balance is what it adds to the cash
    // (income minus expense) and its total is its amount.
    DataSetRules rules;
    // Both amounts are rounded before the figures are derived from them. An expense of 30000 gives
    // BALANCE -30000 and TOTMONEY 30000; the total equals the entry's amount as long as one side
    // is 0.
    rules.BeforePost = [](SqlDataSet &ds) {
        const qint64 in = Won(ds.Value(QStringLiteral("INMONEY")));
        const qint64 out = Won(ds.Value(QStringLiteral("OUTMONEY")));
        ds.SetValue(QStringLiteral("INMONEY"), double(in));
        ds.SetValue(QStringLiteral("OUTMONEY"), double(out));
        ds.SetValue(QStringLiteral("BALANCE"), double(in - out));
        ds.SetValue(QStringLiteral("TOTMONEY"), double(in + out));
        return true;
    };
    fqrCash->AddRules(std::move(rules));
    // The sums are read from the database again instead of adjusted, so an entry whose day or kind
    // falls outside the search is not counted.
    fqrCash->AfterPost = [this](SqlDataSet &) { LoadSums(); };
    fqrCash->AfterDelete = [this](SqlDataSet &) { LoadSums(); };
}

bool CashLedger::Search(const SqlCondition &condition)
{
    // A server that is gone would leave an empty book, read as "no entries": the rows shown stay,
    // the user is told, and the search runs once the connection is back.
    const QString failedText = QString::fromUtf8("금전출납 자료를 읽지 못했습니다. 목록은 그대로 두고, 다시 연결되면 새로 읽습니다.");
    if (Dm && Dm->IsDatabaseConnected() && !Dm->ConnectionAnswers(failedText)) {
        // The condition is captured by value, since the caller's object may be gone when the
        // search finally runs.
        searchAgain_->Keep([this, condition] { Search(condition); });
        return false;
    }
    // This search takes the place of one still waiting, which would otherwise run later over its
    // result.
    searchAgain_->Drop();
    QString sql = QStringLiteral("SELECT * FROM CASH");
    if (!condition.IsEmpty())
        sql += QStringLiteral(" WHERE ") + condition.where;
    // OID orders the entries of one day, so the running balance comes out the same on each read.
    sql += QStringLiteral(" ORDER BY INOUTDAY, OID");
    // The rows are shown with their sums or not at all: new rows over the sums of none would
    // read as a period with nothing paid in or out.
    const auto shown = fqrCash->KeepShown();
    bool ok = fqrCash->OpenInstead([&] { fqrCash->SetSelectSql(sql, condition.values); });
    CashSums read;
    if (ok && !LoadCashSums(readDb_, condition, read)) {
        fqrCash->PutBackShown(shown);
        ok = false;
    }
    if (!ok) {
        // The book and its sums stay those of the search that was read.
        if (Dm && Dm->IsConnectionLost()) {
            // Lost in the middle of the read.
            searchAgain_->Keep([this, condition] { Search(condition); });
            Dm->ConnectionAnswers(failedText);
        }
        return false;
    }
    // Set only after both reads succeeded, because LoadSums totals with this condition and must
    // match the rows shown.
    condition_ = condition;
    searched_ = true;
    fqrCash->Last();
    sums = read;
    ShowSums();
    return true;
}

void CashLedger::DeleteCurrentAsked(QWidget *owner)
{
    // Without the right to delete, or without Dm to tell, nothing is asked and nothing happens.
    if (!Dm || Dm->UserSettings.DELETEOK == 0 || !fqrCash->IsActive() || fqrCash->IsEmpty())
        return;
    if (!AskYesNo(QString::fromUtf8("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구할수 없습니다."), owner,
                  QString::fromUtf8("확인")))
        return;
    if (!fqrCash->Delete())
        ShowDataSetError(fqrCash, owner);
    LoadSums();
}

// Totals with the condition of the last successful search. With no search or a closed dataset
// nothing is read and the sums become zero, which counts as success.
bool CashLedger::LoadSums()
{
    CashSums read;
    if (searched_ && fqrCash->IsActive() && !LoadCashSums(readDb_, condition_, read)) {
        // The sums shown stay those last read, not zero: the book is read again with its sums
        // once the server is back.
        if (Dm && Dm->IsConnectionLost())
            searchAgain_->Keep([this, condition = condition_] { Search(condition); });
        return false;
    }
    sums = read;
    ShowSums();
    return true;
}

void CashLedger::Clear()
{
    fqrCash->Close();
    // LoadSums then gives zeros instead of the totals of the condition left behind.
    searched_ = false;
    sums = {};
    ShowSums();
}

// Any of the labels may be null. They are filled at once and again whenever the sums change.
void CashLedger::ShowSumsIn(QLabel *in, QLabel *out, QLabel *balance)
{
    labIn_ = in;
    labOut_ = out;
    labBalance_ = balance;
    ShowSums();
}

void CashLedger::ShowSums()
{
    if (labIn_)
        labIn_->setText(WonText(double(sums.income)));
    if (labOut_)
        labOut_->setText(WonText(double(sums.expense)));
    if (labBalance_)
        labBalance_->setText(WonText(double(sums.Balance())));
    // Emitted with or without labels, after the new sums are in place, so a listener can read
    // them.
    Q_EMIT SumsChanged();
}

// ---------------------------------------------------------------------------------------

void SetupLedgerGrid(QTableView *grid, CashLedgerModel *model, const QList<QPair<int, int>> &widths)
{
    // Set before the widths, because the columns they refer to exist only with the model.
    grid->setModel(model);
    SetupGrid(grid, {.rowHeight = 18, .rowTitles = true});
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setSectionsMovable(true);
    ApplyGridFont(grid);
    // Each pair is a column and its width: below 0 hides the column, 0 leaves its width alone. {3,
    // -1} hides column 3 and {2, 90} makes column 2 90 pixels wide.
    for (const auto &w : widths) {
        if (w.second < 0)
            grid->setColumnHidden(w.first, true);
        else if (w.second > 0)
            grid->setColumnWidth(w.first, w.second);
    }
    if (auto *delegate = DrawGridCell(grid, kGridFocusColour, 0)) {
        delegate->baseColours = [model](const QModelIndex &index) -> std::optional<GridCellColours> {
            const QString field = model->Columns().value(index.column()).field;
            if (field == QLatin1String("INOUT")) {
                // A word other than the income one, an empty one included, takes the expense
                // colour.
                const bool income = model->DataSetModel::data(index).toString() == Income();
                return GridCellColours{Qt::white, income ? QColor(81, 162, 103) : QColor(255, 128, 0)};
            }
            if (field == QLatin1String("INMONEY"))
                return GridCellColours{Qt::blue, Qt::white};
            if (field == QLatin1String("OUTMONEY") || field == QLatin1String("CASH"))
                return GridCellColours{Qt::red, Qt::white};
            return std::nullopt;
        };
    }
}

// Copies the rows in the dataset's order into plain records, so printing no longer depends on the
// dataset. A closed dataset gives an empty list. Amounts are formatted as in the grid, except that
// zeros are not left blank.
std::vector<CashRecord> CashPrintRows(SqlDataSet &ds)
{
    std::vector<CashRecord> rows;
    if (!ds.IsActive())
        return rows;
    const int n = ds.RecordCount();
    rows.reserve(size_t(n));
    auto text = [&ds](int row, const char *field) { return ds.ValueAt(row, ds.FieldIndex(QLatin1String(field))).toString(); };
    auto amount = [&ds](int row, const char *field) {
        return WonText(double(Won(ds.ValueAt(row, ds.FieldIndex(QLatin1String(field))))));
    };
    for (int r = 0; r < n; ++r) {
        CashRecord c;
        c.INOUTDAY = text(r, "INOUTDAY");
        // The first seven characters of the day: "2024-03-15" gives "2024-03".
        c.Yearmonth = c.INOUTDAY.left(7);
        c.INOUT = text(r, "INOUT");
        c.CASHITEM = text(r, "CASHITEM");
        c.DOC = text(r, "DOC");
        c.INMONEY = amount(r, "INMONEY");
        c.OUTMONEY = amount(r, "OUTMONEY");
        c.CASH = text(r, "CASH");
        c.NAME = text(r, "NAME");
        c.OFFICE = text(r, "OFFICE");
        rows.push_back(c);
    }
    return rows;
}

// The controls belong to the parent, and the caller places them in a layout. The dates are left at
// Qt's default, so the caller has to set the period.
SearchControls MakeSearchControls(QWidget *parent, const char *startName, const char *endName)
{
    SearchControls c;
    auto date = [parent](const char *name) {
        auto *d = new QDateEdit(parent);
        d->setObjectName(QLatin1String(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    };
    auto edit = [parent](const char *name, int maxLength) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    auto box = [parent](const char *name, const QString &text) {
        auto *b = new QCheckBox(text, parent);
        b->setObjectName(QLatin1String(name));
        // With both kinds ticked the search starts without a filter on INOUT.
        b->setChecked(true);
        return b;
    };
    c.start = date(startName);
    c.end = date(endName);
    c.moneyStart = edit("rxceMoneystart", 16);
    c.moneyEnd = edit("rxceMoneyend", 16);
    c.moneyStart->setAlignment(Qt::AlignRight);
    c.moneyEnd->setAlignment(Qt::AlignRight);
    c.in = box("cbIn", Income());
    c.out = box("cbOut", Expense());
    c.payMode = new QComboBox(parent);
    c.payMode->setObjectName(QStringLiteral("cbPaymode"));
    // A pay mode outside the list can be typed; the search compares it for equality with CASH.
    c.payMode->setEditable(true);
    c.payMode->lineEdit()->setMaxLength(20);
    // The empty first entry becomes the current one and means any pay mode.
    c.payMode->addItems({QString(), U("현금"), U("이체"), U("카드"), U("모바일"), U("기타")});
    c.doc = edit("edDoc", 26);
    return c;
}

// Fills only what these controls hold; contact, item, office and name in the search keep the
// values the caller gave them.
void ReadSearchControls(const SearchControls &c, CashSearch &s)
{
    s.from = c.start->date();
    s.to = c.end->date();
    // An empty box reads as 0, which BuildCashCondition takes as no limit.
    s.moneyStart = ParseWon(c.moneyStart->text());
    s.moneyEnd = ParseWon(c.moneyEnd->text());
    s.income = c.in->isChecked();
    s.expense = c.out->isChecked();
    s.payMode = c.payMode->currentText();
    s.doc = c.doc->text();
}

// Hands the three value labels back through the references, ready for ShowSumsIn. They are
// children of the strip and go when it is destroyed.
QWidget *MakeSumsStrip(QWidget *parent, QLabel *&in, QLabel *&out, QLabel *&balance)
{
    auto *strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("pnSum"));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    auto value = [strip](const char *name) {
        auto *l = new QLabel(strip);
        l->setObjectName(QLatin1String(name));
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        return l;
    };
    in = value("labInsum");
    out = value("labOutsum");
    balance = value("labBalance");
    row->addWidget(new QLabel(U("수입 합계"), strip));
    row->addWidget(in, 1);
    row->addWidget(new QLabel(U("지출 합계"), strip));
    row->addWidget(out, 1);
    row->addWidget(new QLabel(U("수입-지출"), strip));
    row->addWidget(balance, 1);
    return strip;
}

namespace {
// Saving and restoring must use the same section, or a stored layout is not found.
const char kSection[] = "NORMAL_DATA";
}

// The keys start with the grid's object name, so grids sharing one ini file need different names.
// RestoreGridLayout reads back only the Columns key.
void SaveGridLayout(const QString &iniName, QTableView *grid, QWidget *form)
{
    TIniFile ini(GetExeRelativePath(QStringLiteral(".\\system\\") + iniName));
    const QString section = QString::fromLatin1(kSection);
    const QString name = grid->objectName();
    ini.BeginUpdate();
    ini.WriteInteger(section, name + QStringLiteral(".Width"), grid->width());
    ini.WriteInteger(section, name + QStringLiteral(".TabOrder"), 0);
    QWidget *focus = form ? form->focusWidget() : nullptr;
    ini.WriteString(section, QStringLiteral("ActiveControl"), focus ? focus->objectName() : QString());
    // The header state is binary, so it is stored as base64 to fit into a line of text.
    ini.WriteString(section, name + QStringLiteral(".Columns"),
                    QString::fromLatin1(grid->horizontalHeader()->saveState().toBase64()));
    ini.EndUpdate();
}

// To be called after SetupLedgerGrid, whose widths would otherwise replace the restored ones. With
// nothing stored the columns stay as they were set up.
void RestoreGridLayout(const QString &iniName, QTableView *grid)
{
    const TIniFile ini(GetExeRelativePath(QStringLiteral(".\\system\\") + iniName));
    const QString state = ini.ReadString(QString::fromLatin1(kSection), grid->objectName() + QStringLiteral(".Columns"), {});
    if (!state.isEmpty())
        grid->horizontalHeader()->restoreState(QByteArray::fromBase64(state.toLatin1()));
}

} // namespace cash
