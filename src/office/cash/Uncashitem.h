#pragma once
// "계정": the account items of the cash book (table CASHITEM), one list for income and one
// for expense, each item with a unit and a default unit price; hands the chosen item back.
// Also the amount edit bound to a number field, which the entry dialog shares.
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSqlDatabase>

class DataSetModel;
class DbLineEdit;
class QLabel;
class QPushButton;
class QTabBar;
class QTableView;
class SqlDataSet;

// A line edit bound to a number field, shown with thousands separators. Typing starts an
// edit of the row (an insert when there is none) and writes the amount in whole won.
class DbAmountEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit DbAmountEdit(QWidget *parent = nullptr);
    void Bind(SqlDataSet *dataSet, const QString &field);
    void Reload();
    // The field holds no amount (empty or 0).
    bool IsZero() const;

Q_SIGNALS:
    // The user typed: the field holds the new amount.
    void AmountTyped();

private:
    void OnEdited(const QString &text);
    QPointer<SqlDataSet> dataSet_;
    QString field_;
    bool writing_ = false;
};

class TfrmCashItem : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCashItem(QWidget *owner = nullptr, QSqlDatabase readDb = QSqlDatabase(),
                          QSqlDatabase updateDb = QSqlDatabase());
    ~TfrmCashItem() override;

    // The result.
    int ItemChosen = 0;
    QString ChosenOid;
    QString ChosenName;
    QString ChosenUnit;
    double ChosenPrice = 0;

    QTabBar *tcItem = nullptr; // 0 "입금 항목", 1 "출금 항목"
    QTableView *rdgCashitem = nullptr;
    DbLineEdit *dbeCashItem = nullptr;
    DbLineEdit *DBEdit1 = nullptr;
    DbAmountEdit *RxDBCalcEdit1 = nullptr;
    QPushButton *sbAppend = nullptr;
    QPushButton *sbDelete = nullptr;
    QPushButton *sbSave = nullptr;
    QPushButton *sbSelect = nullptr;
    QPushButton *bcmdClose = nullptr;

    SqlDataSet *fqrCashItem = nullptr;

    void ApplyTabFilter();
    void sbAppendClick();
    void sbDeleteClick();
    void sbSaveClick();
    void sbSelectClick();
    void bcmdCloseClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateButtons();
    DataSetModel *model_ = nullptr;
};
