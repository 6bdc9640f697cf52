#pragma once
// The record editor's page "수입/지출" (tsCash): the cash entries of the contact being edited,
// filtered by period, amount, kind, pay mode and description, with their sums; entries are
// added and changed through the entry dialog, deleted, printed and exported.
#include "core/ui/Uneditorpage.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class TCashReport;
class TfrmCashEdit;
namespace cash {
class CashLedger;
struct CashSearch;
} // namespace cash

class TCashPage : public TEditorPage
{
    Q_OBJECT
public:
    explicit TCashPage(QWidget *owner = nullptr);
    ~TCashPage() override;

    QDateEdit *dtpStartcash = nullptr;
    QDateEdit *dtpEndcash = nullptr;
    QLineEdit *rxceMoneystart = nullptr;
    QLineEdit *rxceMoneyend = nullptr;
    QCheckBox *cbIn = nullptr;
    QCheckBox *cbOut = nullptr;
    QComboBox *cbPaymode = nullptr;
    QLineEdit *edDoc = nullptr;
    QPushButton *bcmdSeekcash = nullptr;
    QPushButton *bcmdPrintcash = nullptr;
    QPushButton *bcmdExcelcash = nullptr;
    QPushButton *bcmdIncome = nullptr;
    QPushButton *bcmdOutgo = nullptr;
    QPushButton *bcmdEditcash = nullptr;
    QPushButton *bcmdDeletecash = nullptr;
    QTableView *rdgCash = nullptr;
    QMenu *pmCash = nullptr;
    QLabel *labInsum = nullptr;
    QLabel *labOutsum = nullptr;
    QLabel *labBalance = nullptr;

    cash::CashLedger *Ledger() const { return ledger_; }

    void EnterPage() override;
    bool LeavePage() override;
    void EditorShown() override;

    cash::CashSearch SearchValues() const;
    void LoadCashRows();
    void bcmdIncomeClick();
    void bcmdOutgoClick();
    void bcmdEditcashClick();
    void bcmdDeletecashClick();
    void bcmdPrintcashClick();
    void bcmdExcelcashClick();

    // The dialog and the preview; tests replace them.
    std::function<void(TfrmCashEdit &dialog)> runEntryDialog;
    std::function<void(TCashReport &report)> previewReport;

private:
    bool ContactHasRow() const;
    // A contact still being typed is saved first, under the rule that a contact needs its
    // name or its company; false when it could not be saved.
    bool SaveContactFirst();
    void NewEntry(int inoutFlag);

    cash::CashLedger *ledger_ = nullptr;
};

void RegisterCashPage();
