/*
 * Lists the cash rows of the contact being edited and turns the page's buttons and menu entries
 * into work on one ledger object, which holds the dataset, the grid's model and the sums. A search
 * runs from the controls through SearchValues and BuildCashCondition into the ledger, whose cursor
 * then sets the grid's current row. Entering the page loads the rows and leaving it clears them,
 * so nothing is kept between visits. A new entry needs a saved contact first, then an open list,
 * then an appended row, and only then the dialog.
 */
#include "office/cash/Uncashpage.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/shell/Unhandoff.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/cash/Uncashedit.h"
#include "office/cash/Uncashledger.h"
#include "office/Unofficeui.h"
#include "printing/Unprnother.h"
#include "core/text/Untext.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The save after a column move and the restore at the end of the constructor both use this name,
// so a layout is found again only while the two agree.
const char kLayoutFile[] = "gridcashedit.ini";

} // namespace

TCashPage::TCashPage(QWidget *owner) : TEditorPage(owner)
{
    setObjectName(QStringLiteral("tsCash"));
    // Without a data module the ledger gets default-constructed, invalid connections, so the page
    // can still be built. The ledger is a child of the page and is deleted with it.
    ledger_ = new cash::CashLedger(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(), this);
    // A new entry belongs to the contact being edited.
    ledger_->fillNewRow = [this](SqlDataSet &ds) {
        // The contact is asked for when a row is filled, not when the page is built, so the row
        // gets the contact of that moment. With no contact the three fields are left alone.
        if (!Contact())
            return;
        ds.SetValue(QStringLiteral("ADDROID"), Contact()->AsString(QStringLiteral("OID")));
        ds.SetValue(QStringLiteral("NAME"), Contact()->AsString(QStringLiteral("NAME")));
        ds.SetValue(QStringLiteral("OFFICE"), Contact()->AsString(QStringLiteral("OFFICE")));
    };

    const cash::SearchControls search = cash::MakeSearchControls(this, "dtpStartcash", "dtpEndcash");
    dtpStartcash = search.start;
    dtpEndcash = search.end;
    rxceMoneystart = search.moneyStart;
    rxceMoneyend = search.moneyEnd;
    cbIn = search.in;
    cbOut = search.out;
    cbPaymode = search.payMode;
    edDoc = search.doc;
    // The starting period runs from 2000-01-01 up to and including today; rows dated tomorrow or
    // later appear only after the user moves the end date.
    dtpStartcash->setDate(QDate(2000, 1, 1));
    dtpEndcash->setDate(QDate::currentDate());
    auto push = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    bcmdSeekcash = push("bcmdSeekcash", U("검색"));
    bcmdPrintcash = push("bcmdPrintcash", U("프린트"));
    bcmdExcelcash = push("bcmdExcelcash", U("자료변환"));
    bcmdIncome = push("bcmdIncome", cash::Income());
    bcmdOutgo = push("bcmdOutgo", cash::Expense());
    bcmdEditcash = push("bcmdEditcash", U("수정"));
    bcmdDeletecash = push("bcmdDeletecash", U("삭제"));

    auto *filter = new QHBoxLayout;
    filter->addWidget(dtpStartcash);
    filter->addWidget(new QLabel(QStringLiteral("~"), this));
    filter->addWidget(dtpEndcash);
    filter->addWidget(rxceMoneystart);
    filter->addWidget(new QLabel(QStringLiteral("~"), this));
    filter->addWidget(rxceMoneyend);
    filter->addWidget(new QLabel(U("원"), this));
    filter->addWidget(cbIn);
    filter->addWidget(cbOut);
    filter->addWidget(cbPaymode);
    filter->addWidget(edDoc);
    filter->addWidget(bcmdSeekcash);
    filter->addStretch(1);

    rdgCash = new QTableView(this);
    rdgCash->setObjectName(QStringLiteral("rdgCash"));
    // The order of this list gives the columns their numbers, and the width pairs below refer to
    // those numbers: {2, 159} is CASHITEM and {13, 81} is NAME. A column inserted in the middle
    // shifts every later number, so both lists must be changed together.
    ledger_->model->SetColumns({{QStringLiteral("INOUTDAY"), U("날짜")},
                                {QStringLiteral("INOUT"), U("입/출")},
                                {QStringLiteral("CASHITEM"), U("계정(구분)")},
                                {QStringLiteral("DOC"), U("내역")},
                                {QStringLiteral("PRICE"), U("단가")},
                                {QStringLiteral("EA"), U("갯수")},
                                {QStringLiteral("INMONEY"), U("수입")},
                                {QStringLiteral("OUTMONEY"), U("지출")},
                                {QStringLiteral("BALANCE"), U("잔액")},
                                {QStringLiteral("CASH"), U("결제")},
                                {QStringLiteral("ITEMUNIT"), U("단위")},
                                {QStringLiteral("CASHDAY"), U("결제마감일")},
                                {QStringLiteral("OFFICE"), U("회사명")},
                                {QStringLiteral("NAME"), U("이름")}});
    cash::SetupLedgerGrid(rdgCash, ledger_->model,
                          {{0, 80}, {1, 38}, {2, 159}, {3, 159}, {4, 91}, {5, 52}, {6, 103}, {7, 102}, {8, -1},
                           {9, 47}, {10, 38}, {11, 93}, {12, 126}, {13, 81}});

    // The cash grid's own menu: its entries act on the cash rows.
    pmCash = new QMenu(this);
    pmCash->setObjectName(QStringLiteral("pmCash"));
    QAction *nnEdit = pmCash->addAction(U("수정"));
    QAction *nnDelete = pmCash->addAction(U("삭제"));
    pmCash->addSeparator();
    QAction *nnPrint = pmCash->addAction(U("인쇄"));
    // The grid emits customContextMenuRequested only under this policy. For a scroll area the
    // position is in viewport coordinates, so the handler maps it through the viewport; mapping it
    // through the grid would be off by the header's height.
    rdgCash->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rdgCash, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmCash->popup(rdgCash->viewport()->mapToGlobal(pos)); });
    connect(nnEdit, &QAction::triggered, this, &TCashPage::bcmdEditcashClick);
    connect(nnDelete, &QAction::triggered, this, &TCashPage::bcmdDeletecashClick);
    connect(nnPrint, &QAction::triggered, this, &TCashPage::bcmdPrintcashClick);

    QWidget *sums = cash::MakeSumsStrip(this, labInsum, labOutsum, labBalance);
    // Must follow MakeSumsStrip, which sets the three label pointers through its reference
    // parameters; before that they are still null.
    ledger_->ShowSumsIn(labInsum, labOutsum, labBalance);

    auto *commands = new QHBoxLayout;
    commands->addStretch(1);
    for (QPushButton *b : {bcmdPrintcash, bcmdExcelcash, bcmdIncome, bcmdOutgo, bcmdEditcash, bcmdDeletecash})
        commands->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filter);
    layout->addWidget(rdgCash, 1);
    layout->addWidget(sums);
    layout->addLayout(commands);

    // Both hooks are read at the time of the click, so they can be replaced once the page exists.
    // The report passed to previewReport is a local of bcmdPrintcashClick, so a replacement must
    // not keep the reference after it returns.
    runEntryDialog = [](TfrmCashEdit &dialog) { dialog.exec(); };
    previewReport = [this](TCashReport &report) { report.Report().Preview(this); };

    FollowCursor(rdgCash, ledger_->fqrCash);
    connect(rdgCash, &QTableView::doubleClicked, this, &TCashPage::bcmdEditcashClick);
    // Moving a column writes the layout at once. Resizing has no connection of its own here, so
    // new widths reach the file with the next column move.
    connect(rdgCash->horizontalHeader(), &QHeaderView::sectionMoved, this,
            [this] { cash::SaveGridLayout(QString::fromLatin1(kLayoutFile), rdgCash, this); });
    connect(bcmdSeekcash, &QPushButton::clicked, this, &TCashPage::LoadCashRows);
    connect(bcmdIncome, &QPushButton::clicked, this, &TCashPage::bcmdIncomeClick);
    connect(bcmdOutgo, &QPushButton::clicked, this, &TCashPage::bcmdOutgoClick);
    connect(bcmdEditcash, &QPushButton::clicked, this, &TCashPage::bcmdEditcashClick);
    connect(bcmdDeletecash, &QPushButton::clicked, this, &TCashPage::bcmdDeletecashClick);
    connect(bcmdPrintcash, &QPushButton::clicked, this, &TCashPage::bcmdPrintcashClick);
    connect(bcmdExcelcash, &QPushButton::clicked, this, &TCashPage::bcmdExcelcashClick);
    cash::RestoreGridLayout(QString::fromLatin1(kLayoutFile), rdgCash);
}

TCashPage::~TCashPage()
{
    // The view does not own its model. The ledger was created before the grid and, as an earlier
    // child, is destroyed before it, so the grid lets go of the model while both still exist.
    rdgCash->setModel(nullptr);
}

void TCashPage::EnterPage()
{
    LoadCashRows();
}

// Returns true in every case, so this page never holds the user back.
bool TCashPage::LeavePage()
{
    ledger_->Clear();
    return true;
}

void TCashPage::EditorShown()
{
    // A missing data module counts as a user without rights: the delete button is hidden and both
    // update kinds are passed as 0. The menu's delete entry stays visible, as DeleteCurrentAsked
    // tests the right itself.
    const UserSettings *user = Dm ? &Dm->UserSettings : nullptr;
    bcmdDeletecash->setVisible(user && user->DELETEOK != 0);
    SetAllowedUpdateKinds(*ledger_->fqrCash, user ? user->WRITEOK : 0, user ? user->DELETEOK : 0);
}

// A contact still being inserted counts as a row even when its record number is negative, which
// lets the user start a cash entry before saving the contact by hand.
bool TCashPage::ContactHasRow() const
{
    SqlDataSet *c = Contact();
    return c && c->IsActive() && (c->RecNo() >= 0 || c->GetState() == SqlDataSet::State::Insert);
}

cash::CashSearch TCashPage::SearchValues() const
{
    cash::CashSearch s;
    s.byContact = true;
    s.contactOid = Contact() ? Contact()->AsString(QStringLiteral("OID")) : QString();
    // The braces fill SearchControls by position, so this order must match the struct's members;
    // swapping the two dates or the two amounts would still compile. The call leaves the contact
    // fields set above untouched.
    cash::ReadSearchControls({dtpStartcash, dtpEndcash, rxceMoneystart, rxceMoneyend, cbIn, cbOut, cbPaymode, edDoc}, s);
    // This page has no item combo, so the search is told to accept any item.
    s.item = cash::AllItems();
    return s;
}

void TCashPage::LoadCashRows()
{
    if (!ContactHasRow()) {
        ledger_->Clear();
        return;
    }
    ledger_->Search(cash::BuildCashCondition(SearchValues()));
    // An empty or failed search leaves no record number to show. With 12 rows the cursor stands on
    // record 11, the last one, and the grid selects row 11, column 0.
    if (ledger_->fqrCash->RecNo() >= 0)
        rdgCash->setCurrentIndex(rdgCash->model()->index(ledger_->fqrCash->RecNo(), 0));
}

// The caller must have checked ContactHasRow, because the contact is used here without a null
// test. True means the contact is not, or no longer, waiting to be posted.
bool TCashPage::SaveContactFirst()
{
    SqlDataSet *c = Contact();
    const auto state = c->GetState();
    if (state != SqlDataSet::State::Insert && state != SqlDataSet::State::Edit)
        return true;
    // Both texts are trimmed, so a name of two blanks with an empty company is refused, while
    // either one filled in is enough.
    if (c->AsString(QStringLiteral("NAME")).trimmed().isEmpty() && c->AsString(QStringLiteral("OFFICE")).trimmed().isEmpty()) {
        ShowMessage(U("둘(이름과 회사명)중에 하나는 반드시 입력되어야 합니다."), this);
        return false;
    }
    if (!c->Post()) {
        ShowDataSetError(c, this);
        return false;
    }
    // Sent only after a successful post; a contact that was not being edited returns earlier
    // without the signal.
    Q_EMIT ContactTouched();
    return true;
}

void TCashPage::NewEntry(int inoutFlag)
{
    // The order matters: SaveContactFirst runs only when there is a contact row. Saving first also
    // keeps a cash row from being added for a contact the database refused.
    if (!ContactHasRow() || !SaveContactFirst())
        return;
    SqlDataSet *ds = ledger_->fqrCash;
    // The list may be closed, for example after Clear. If loading does not open it, the next test
    // reports the dataset's error instead of appending.
    if (!ds->IsActive())
        LoadCashRows();
    if (!ds->IsActive() || !ds->Append()) {
        ShowDataSetError(ds, this);
        return;
    }
    // The kind is set after the append and before the dialog opens, so the text in the row agrees
    // with the flag given to the dialog: 0 for income, 1 for expense.
    ds->SetValue(QStringLiteral("INOUT"), inoutFlag == 1 ? cash::Expense() : cash::Income());
    OpenCashEntry(this, ds, inoutFlag, false, runEntryDialog);
}

void TCashPage::bcmdIncomeClick()
{
    NewEntry(0);
}

void TCashPage::bcmdOutgoClick()
{
    NewEntry(1);
}

void TCashPage::bcmdEditcashClick()
{
    SqlDataSet *ds = ledger_->fqrCash;
    if (!ds->IsActive() || ds->IsEmpty())
        return;
    // The row must be in edit state before the dialog gets it; when that is refused, the error is
    // shown and no dialog opens.
    if (!ds->Edit()) {
        ShowDataSetError(ds, this);
        return;
    }
    // Any INOUT text other than the income word, an empty one included, opens the dialog with flag
    // 1.
    OpenCashEntry(this, ds, ds->AsString(QStringLiteral("INOUT")) == cash::Income() ? 0 : 1, false, runEntryDialog);
}

void TCashPage::bcmdDeletecashClick()
{
    ledger_->DeleteCurrentAsked(this);
}

void TCashPage::bcmdPrintcashClick()
{
    CashPrintOptions options;
    options.fromDay = dtpStartcash->date().toString(QStringLiteral("yyyy-MM-dd"));
    options.toDay = dtpEndcash->date().toString(QStringLiteral("yyyy-MM-dd"));
    // The totals are copied as the strip shows them, so the printed figures carry the same
    // formatting as the screen.
    options.totalIn = labInsum->text();
    options.totalOut = labOutsum->text();
    options.balance = labBalance->text();
    TCashReport report(cash::CashPrintRows(*ledger_->fqrCash), options);
    previewReport(report);
}

void TCashPage::bcmdExcelcashClick()
{
    ExportGridToExcel(rdgCash, U("입출금 원장 리스트"), false, true);
}

void RegisterCashPage()
{
    // Registers a function that builds the page, so each page made has its own ledger and search
    // values.
    RegisterEditorPage(QStringLiteral("tsCash"), [](QWidget *owner) -> TEditorPage * { return new TCashPage(owner); });
}
