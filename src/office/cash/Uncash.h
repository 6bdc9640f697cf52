#pragma once
// The cash book "현금출납장" (list window of tag 13 in the main window's panel): the search
// panel, the ledger grid of CASH, the sums strip and the commands; entries are added and
// changed in the entry dialog, items in the item list; the print goes through the layout
// choice "출력방식 선택" and the cash-book report.
#include "core/shell/Unlistwindow.h"

#include <QDialog>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class SqlDataSet;
class TCashReport;
class TfrmCashEdit;
class TfrmCashItem;
namespace cash {
class CashLedger;
struct CashSearch;
} // namespace cash

// "출력방식 선택": monthly sums and a new page per month.
class TfrmPrn_cash_mode : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmPrn_cash_mode(QWidget *owner = nullptr);
    int Result = 0; // 1 after "확인"
    QCheckBox *cbSum = nullptr;
    QCheckBox *cbNewpage = nullptr;
    QPushButton *bcmdOk = nullptr;
    QPushButton *bcmdCancel = nullptr;
};

class TfrmCash : public QWidget, public TListWindow
{
    Q_OBJECT
public:
    explicit TfrmCash(QWidget *owner = nullptr);
    ~TfrmCash() override;

    QLabel *labTitle = nullptr;
    // Search panel.
    QDateEdit *dtpStart = nullptr;
    QDateEdit *dtpEnd = nullptr;
    QLineEdit *rxceMoneystart = nullptr;
    QLineEdit *rxceMoneyend = nullptr;
    QCheckBox *cbIn = nullptr;
    QCheckBox *cbOut = nullptr;
    QComboBox *cbPaymode = nullptr;
    QComboBox *cbItems = nullptr;
    QToolButton *sbItem = nullptr;
    QLineEdit *edDoc = nullptr;
    QLineEdit *edOffice = nullptr;
    QLineEdit *edName = nullptr;
    QPushButton *bcmdSeek = nullptr;
    QPushButton *sbClear = nullptr;
    QPushButton *bcmdPrint = nullptr;
    QPushButton *bcmdExcel = nullptr;
    // Ledger and sums.
    QTableView *rdgCash = nullptr;
    QMenu *pmMenu = nullptr;
    QAction *nnEdit = nullptr;
    QAction *nnDelete = nullptr;
    QAction *nnPrint = nullptr;
    QAction *nnPositionsave = nullptr;
    QLabel *labInsum = nullptr;
    QLabel *labOutsum = nullptr;
    QLabel *labBalance = nullptr;
    // Commands.
    QPushButton *bcmdEdit = nullptr;
    QPushButton *bcmdDelete = nullptr;
    QPushButton *bcmdNewincome = nullptr;
    QPushButton *bcmdNewoutgo = nullptr;

    cash::CashLedger *Ledger() const { return ledger_; }
    SqlDataSet *DataSet() const;

    cash::CashSearch SearchValues() const;
    void RunSearch();
    void ClearSearchConditions();
    void FillItemCombo();
    void FormShow();
    // Offers back an entry kept as a draft at the last end of the program.
    void OfferDrafts();
    void bcmdEditClick();
    void bcmdNewincomeClick();
    void bcmdNewoutgoClick();
    void bcmdDeleteClick();
    void sbItemClick();
    void bcmdExcelClick();
    void bcmdPrintClick();
    void nnPositionsaveClick();

    // The dialogs and the preview; tests replace them.
    std::function<void(TfrmCashEdit &dialog)> runEntryDialog;
    std::function<bool(TfrmPrn_cash_mode &dialog)> runPrintMode;
    std::function<void(TCashReport &report)> previewReport;
    std::function<void(TfrmCashItem &dialog)> runItemList;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void OpenEntryDialog(int inoutFlag);
    void StoreStartDate();
    cash::CashLedger *ledger_ = nullptr;
    bool shownOnce_ = false;
};
