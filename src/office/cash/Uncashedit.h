#pragma once
// "자료 추가/편집": adds and changes one CASH entry of a dataset its opener owns (the cash
// book's list or the record editor's cash page). The amount follows quantity x unit price
// until the user types an amount of their own; date, item and amount are required.
#include "core/ui/Unmessage.h"
#include "core/ui/Ununsavedwork.h"

#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVariant>

#include <functional>

class DbAmountEdit;
class DbLineEdit;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QToolButton;
class SqlDataSet;
class TfrmCashItem;

class TfrmCashEdit : public QDialog, public TUnsavedWork
{
    Q_OBJECT
public:
    explicit TfrmCashEdit(QWidget *owner = nullptr);
    ~TfrmCashEdit() override;

    // Inputs, set before exec(): the dataset (dsCash) and the kind, 0 income, 1 expense.
    void Bind(SqlDataSet *dataSet);
    SqlDataSet *DataSet() const { return dsCash_; }
    int InoutFlag = 0;

    DbLineEdit *dbeDay = nullptr;
    QToolButton *sbInoutday = nullptr;
    DbLineEdit *dbeItem = nullptr;
    QToolButton *sbItem = nullptr;
    DbLineEdit *dbeDoc = nullptr;
    DbAmountEdit *rxdbcPrice = nullptr;
    QComboBox *dbcbUnit = nullptr;
    DbAmountEdit *rxdbcInMoney = nullptr;
    DbAmountEdit *rxdbcOutMoney = nullptr;
    QLabel *labMoney = nullptr; // "금    액"
    QRadioButton *rbMoney = nullptr;
    QRadioButton *rbCard = nullptr;
    QRadioButton *rbPay = nullptr;
    QRadioButton *rbMobile = nullptr;
    QRadioButton *rbEtc = nullptr;
    DbLineEdit *dbeEtc = nullptr;
    DbLineEdit *dbeCardday = nullptr;
    QToolButton *sbCardday = nullptr;
    DbLineEdit *dbeName = nullptr;
    DbLineEdit *dbeOffice = nullptr;
    QPushButton *sbSeekuser = nullptr;
    QPushButton *bcmdAppend = nullptr;
    QPushButton *bcmdSave = nullptr;
    QPushButton *bcmdClose = nullptr;

    void ApplyInoutLayout();
    // The controls show the row as it is now.
    void Refresh();
    void RecalcAmount();
    void bcmdAppendClick();
    // Posts the row; false (and the row still open) when a required value is missing or
    // the database refused.
    bool bcmdSaveClick();
    void bcmdCloseClick();
    void sbInoutdayClick();
    void sbCarddayClick();
    void sbItemClick();
    void sbSeekuserClick();

    // The dialogs it opens; tests replace them. Each returns false when cancelled.
    std::function<bool(const QString &start, QString &chosen)> pickDate;
    std::function<bool(TfrmCashItem &dialog)> runItemDialog;
    std::function<bool(QString &oid, QString &office, QString &name)> chooseCustomer;

    // The entry being typed at the end of the program, asked for as "닫기" does.
    bool HasUnsavedWork() const override;
    Settled SettleUnsavedWork() override;
    bool SaveUnsavedWork() override;
    QString UnsavedWorkName() const override;
    bool DraftOfUnsavedWork(WorkDraft &draft) const override;
    // The stored entry as it was read when its edit began, where that began before the dialog
    // (a kept draft put back onto the entry): a draft kept of it again names what was typed.
    void TakeRowAsRead(const QHash<QString, QVariant> &read) { editStart_ = read; }

    // The pay mode that the buttons give: "현금", "카드", "이체", "모바일" or "기타".
    QString PayMode() const;
    // True while the shown amount is one the user typed (price and quantity leave it alone).
    bool AmountTyped() const { return amountTyped_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void UpdateButtons();
    void ShowPayMode();
    void LoadQuantity();
    void WriteQuantity(const QString &text);
    bool Pending() const;
    // Saves or drops the typed entry as answered; false while it stays (kept, or refused).
    bool SettleInput(SaveAnswer answer);
    void PayModeClicked();

    QPointer<SqlDataSet> dsCash_;
    // The entry as read when its edit began: what the user typed is told apart from what
    // another PC changed meanwhile.
    QHash<QString, QVariant> editStart_;
    bool amountTyped_ = false;
    bool loadingQuantity_ = false;
    bool closing_ = false;
};

// The shared instance while an opener runs the dialog; null otherwise.
extern TfrmCashEdit *frmCashEdit;

// Runs the entry dialog as the shared instance on the dataset's current (or just appended)
// row: kind 0 income, 1 expense; `run` shows it (exec() unless a test gives its own). A row
// still open when the dialog ends is cancelled. Nothing when an entry dialog is open already.
void OpenCashEntry(QWidget *owner, SqlDataSet *dataSet, int inoutFlag, bool withCustomerButton,
                   const std::function<void(TfrmCashEdit &)> &run);
