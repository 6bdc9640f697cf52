#pragma once
#include <optional>
// What the cash book window and the record editor's cash page share: the search condition
// over CASH, the sums in whole won read from the database, the dataset of the listed rows
// with its new-row and post rules, the ledger grid's model (amounts with thousands
// separators, the running balance, the cell colours) and the grid layout file.
//
// Sums are never patched in memory: after every post and every delete they are read again
// with the condition of the last search, so a refused post leaves them as they were and the
// strip always shows what the table holds.
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unsubdatabase.h"

#include <QDate>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <functional>
#include <vector>

struct CashRecord;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTableView;
class QWidget;
class ReadAgainWhenBack;
class SqlDataSet;

namespace cash {

inline constexpr char kTable[] = "CASH";
QString Income();  // "수입"
QString Expense(); // "지출"
QString AllItems(); // "모두", the first entry of the item combo

// The search panel's values. Amounts are whole won; 0 means "not given".
struct CashSearch
{
    QDate from;
    QDate to;
    qint64 moneyStart = 0;
    qint64 moneyEnd = 0;
    bool income = true;
    bool expense = true;
    QString payMode;
    QString item; // empty or "모두": any item
    QString doc;
    QString office;
    QString name;
    // The editor's page lists one contact's rows.
    bool byContact = false;
    QString contactOid;
};

// The condition of a search: the period (both ends belong to it), the amount range (the
// smaller of two given amounts is the lower bound), income or expense when exactly one is
// ticked, and the texts, each matched as a part (their own '%' and '_' taken literally).
SqlCondition BuildCashCondition(const CashSearch &search);

// A typed amount in whole won: blanks and thousands separators ignored, a fraction cut off;
// 0 for anything that is no number.
qint64 ParseWon(const QString &text);
// "1,234,567" of an amount (no decimals).
QString WonText(double amount);

// Sums of the rows a condition selects, in whole won.
struct CashSums
{
    qint64 income = 0;
    qint64 expense = 0;
    qint64 Balance() const { return income - expense; }
};
bool LoadCashSums(const QSqlDatabase &db, const SqlCondition &condition, CashSums &sums);

// A LIKE pattern that contains the text, its wildcards escaped with '\'.
QString ContainsLike(const QString &text);

// The amount the entry dialog computes from a quantity text and a unit price: the quantity
// as typed (a fraction counts), rounded to whole won.
qint64 AmountOf(const QString &quantityText, double price);

// The ledger grid's model: the chosen fields, amounts shown with thousands separators (a
// zero amount shows nothing), BALANCE as the running balance of the listed rows, the cell
// colours of the ledger.
class CashLedgerModel : public DataSetModel
{
    Q_OBJECT
public:
    explicit CashLedgerModel(SqlDataSet *dataSet, QObject *parent = nullptr);
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The running balance after row `row` (income minus expense of rows 0..row).
    qint64 RunningBalance(int row) const;

private:
    void Invalidate() { balances_.clear(); }
    mutable QVector<qint64> balances_;
};

// The listed rows and their sums.
class CashLedger : public QObject
{
    Q_OBJECT
public:
    CashLedger(QSqlDatabase readDb, QSqlDatabase updateDb, QObject *parent = nullptr);

    SqlDataSet *fqrCash = nullptr;
    CashLedgerModel *model = nullptr;
    CashSums sums;

    // Fields a new row gets besides the common ones (the editor's contact).
    std::function<void(SqlDataSet &)> fillNewRow;

    // Runs the search: the rows in date order, the cursor on the last one, the sums.
    bool Search(const SqlCondition &condition);
    bool LoadSums();
    // Deletes the current row after the user confirms, when the user may delete; the sums
    // follow.
    void DeleteCurrentAsked(QWidget *owner);
    const SqlCondition &Condition() const { return condition_; }
    // The listed rows' read again once the server is back, and what waits for it.
    ReadAgainWhenBack &ReadAgain() const { return *searchAgain_; }
    // Closes the list; the sums become 0.
    void Clear();

    // The sums strip: three labels kept up to date.
    void ShowSumsIn(QLabel *in, QLabel *out, QLabel *balance);

Q_SIGNALS:
    void SumsChanged();

private:
    void ShowSums();
    QSqlDatabase readDb_;
    SqlCondition condition_;
    bool searched_ = false;
    // A search the server did not give: run once the connection is back.
    ReadAgainWhenBack *searchAgain_ = nullptr;
    QLabel *labIn_ = nullptr;
    QLabel *labOut_ = nullptr;
    QLabel *labBalance_ = nullptr;
};

// The listed rows as the cash-book report takes them, in list order.
std::vector<CashRecord> CashPrintRows(SqlDataSet &ds);

// The ledger grid: read-only, whole rows, the user's list font, row height 18, the colours.
void SetupLedgerGrid(QTableView *grid, CashLedgerModel *model, const QList<QPair<int, int>> &widths);

// The search controls the cash book and the editor's page share: the period, the amount
// range, income and expense (both ticked), the pay mode and the description.
struct SearchControls
{
    QDateEdit *start = nullptr;
    QDateEdit *end = nullptr;
    QLineEdit *moneyStart = nullptr;
    QLineEdit *moneyEnd = nullptr;
    QCheckBox *in = nullptr;
    QCheckBox *out = nullptr;
    QComboBox *payMode = nullptr;
    QLineEdit *doc = nullptr;
};
SearchControls MakeSearchControls(QWidget *parent, const char *startName, const char *endName);
// Their values into a search (the other fields are left as they are).
void ReadSearchControls(const SearchControls &controls, CashSearch &search);

// The sums strip: "수입 합계", "지출 합계" and "수입-지출", each with its value label.
QWidget *MakeSumsStrip(QWidget *parent, QLabel *&in, QLabel *&out, QLabel *&balance);

// The grid layout in a file of ".\system" (section "NORMAL_DATA"): the grid's width, its tab
// order, the active control and the columns' order and widths.
void SaveGridLayout(const QString &iniName, QTableView *grid, QWidget *form);
void RestoreGridLayout(const QString &iniName, QTableView *grid);

} // namespace cash
