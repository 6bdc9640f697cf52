/*
 * Shows the cash book: a search panel, a grid of entries, the sums below it and the commands to
 * enter, change, delete, print and export. The panel's values become a condition that the ledger
 * object runs, and its data set fqrCash is the shared state that the grid, the entry dialog and
 * the report work on. The first show applies the user's rights, fills the account list, runs the
 * first search and then offers entries kept from an earlier run. The start date of the period is
 * carried from one session to the next through Dm.
 */
#include "office/cash/Uncash.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unreadagain.h"
#include "core/settings/Unpathfunction.h"
#include "core/settings/Unsettings.h"
#include "core/shell/Unhandoff.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Unworkdraft.h"
#include "office/cash/Uncashedit.h"
#include "office/cash/Uncashitem.h"
#include "office/cash/Uncashledger.h"
#include "office/Unofficeui.h"
#include "printing/Unprnother.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QAction>
#include <QTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Restoring and saving the grid layout must use the same name, or a saved layout is not found
// again.
const char kLayoutFile[] = "gridcash.ini";

} // namespace

// ---------------------------------------------------------------------------------------

TfrmPrn_cash_mode::TfrmPrn_cash_mode(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmPrn_cash_mode"));
    setWindowTitle(U("출력방식 선택"));
    // Naming the hints one by one gives a title bar without a close button, so the user answers
    // with the two buttons or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *frame = new QGroupBox(this);
    auto *help = new QLabel(U("입.출금장 출력 방식을 선택해 주세요."), frame);
    cbSum = new QCheckBox(U("월별 집계액을 출력합니다."), frame);
    cbSum->setObjectName(QStringLiteral("cbSum"));
    cbSum->setChecked(true);
    cbNewpage = new QCheckBox(U("월이 바뀌면 새로운 종이에 출력을 시작합니다."), frame);
    cbNewpage->setObjectName(QStringLiteral("cbNewpage"));
    auto *inner = new QVBoxLayout(frame);
    inner->addWidget(help);
    inner->addWidget(cbSum);
    inner->addWidget(cbNewpage);
    bcmdOk = new QPushButton(U("확인"), this);
    bcmdOk->setObjectName(QStringLiteral("bcmdOk"));
    bcmdCancel = new QPushButton(U("취소"), this);
    bcmdCancel->setObjectName(QStringLiteral("bcmdCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bcmdOk);
    buttons->addWidget(bcmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    connect(bcmdOk, &QPushButton::clicked, this, [this] {
        // Result is set before accept() ends the dialog, because runPrintMode checks both the
        // dialog code and Result == 1.
        Result = 1;
        accept();
    });
    connect(bcmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------------------------------

TfrmCash::TfrmCash(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmCash"));
    setWindowTitle(U("현금출납장"));
    // Without Dm the ledger gets two invalid connections, so the window can still be built.
    ledger_ = new cash::CashLedger(Dm ? Dm->fdbAddr : QSqlDatabase(), Dm ? Dm->fdbAddr_update : QSqlDatabase(), this);

    labTitle = MakeTitleStrip(this, U("◈  현금 출납장  ◈"));

    // Search panel.
    auto *panel = new QGroupBox(this);
    auto *g = new QGridLayout(panel);
    const cash::SearchControls search = cash::MakeSearchControls(this, "dtpStart", "dtpEnd");
    dtpStart = search.start;
    dtpEnd = search.end;
    rxceMoneystart = search.moneyStart;
    rxceMoneyend = search.moneyEnd;
    cbIn = search.in;
    cbOut = search.out;
    cbPaymode = search.payMode;
    edDoc = search.doc;
    auto edit = [this](const char *name, int maxLength) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(maxLength);
        return e;
    };
    auto label = [panel](const QString &text) { return new QLabel(text, panel); };
    // Enter in the search panel moves to the next control.
    auto *enterMoves = InstallEnterMovesFocus(this, {dtpStart, dtpEnd, rxceMoneystart, rxceMoneyend, cbIn, cbOut,
                                                     cbPaymode->lineEdit(), edDoc});
    cbItems = new QComboBox(this);
    cbItems->setObjectName(QStringLiteral("cbItems"));
    cbItems->setMinimumWidth(140);
    cbItems->installEventFilter(this);
    // cbItems, edOffice and edName are made after the filter was installed, so each is added to it
    // separately.
    enterMoves->Watch(cbItems);
    sbItem = new QToolButton(this);
    sbItem->setObjectName(QStringLiteral("sbItem"));
    sbItem->setText(QStringLiteral("..."));
    sbItem->setToolTip(U("계정만들기"));
    edOffice = edit("edOffice", 20);
    edName = edit("edName", 20);
    enterMoves->Watch(edOffice);
    enterMoves->Watch(edName);
    auto push = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    bcmdSeek = push("bcmdSeek", U("검색"));
    sbClear = push("sbClear", U("◁ 검색조건 초기화"));
    bcmdPrint = push("bcmdPrint", U("프린트"));
    bcmdExcel = push("bcmdExcel", U("엑셀로 저장"));

    auto row = [](std::initializer_list<QWidget *> widgets) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : widgets)
            h->addWidget(w);
        h->addStretch(1);
        return h;
    };
    g->addWidget(label(U("기간 (일짜) :")), 0, 0);
    g->addLayout(row({dtpStart, label(U("일 부터")), dtpEnd, label(U("일 까지"))}), 0, 1);
    g->addWidget(label(U("금액 (원) :")), 1, 0);
    g->addLayout(row({rxceMoneystart, label(QStringLiteral("~")), rxceMoneyend, label(U("원"))}), 1, 1);
    g->addWidget(label(U("입금/출금 :")), 2, 0);
    g->addLayout(row({cbIn, cbOut}), 2, 1);
    g->addWidget(label(U("결제 방법 :")), 0, 2);
    g->addWidget(cbPaymode, 0, 3);
    g->addWidget(label(U("계정(구분) :")), 1, 2);
    g->addLayout(row({cbItems, sbItem}), 1, 3);
    g->addWidget(label(U("내역 :")), 2, 2);
    g->addWidget(edDoc, 2, 3);
    g->addWidget(label(U("회사 :")), 0, 4);
    g->addWidget(edOffice, 0, 5);
    g->addWidget(label(U("이름 :")), 1, 4);
    g->addWidget(edName, 1, 5);
    auto *panelButtons = new QVBoxLayout;
    panelButtons->addWidget(bcmdSeek);
    panelButtons->addWidget(sbClear);
    auto *panelButtons2 = new QVBoxLayout;
    panelButtons2->addWidget(bcmdPrint);
    panelButtons2->addWidget(bcmdExcel);
    g->addLayout(panelButtons, 0, 6, 3, 1);
    g->addLayout(panelButtons2, 0, 7, 3, 1);

    // Ledger grid.
    rdgCash = new QTableView(this);
    rdgCash->setObjectName(QStringLiteral("rdgCash"));
    // The order of this list gives the column numbers used in the pairs below: 6 is INMONEY with
    // 111 and 12 is OFFICE with 125. Inserting or moving a column means renumbering those pairs.
    // DOC stands in the list twice, as columns 3 and 14, and columns 11 and 14 have no pair.
    ledger_->model->SetColumns({{QStringLiteral("INOUTDAY"), U("날짜")},
                                {QStringLiteral("INOUT"), U("입/출")},
                                {QStringLiteral("CASHITEM"), U("계정(구분)")},
                                {QStringLiteral("DOC"), U("내역")},
                                {QStringLiteral("PRICE"), U("금액(단가)")},
                                {QStringLiteral("EA"), U("수량")},
                                {QStringLiteral("INMONEY"), U("수입")},
                                {QStringLiteral("OUTMONEY"), U("지출")},
                                {QStringLiteral("BALANCE"), U("잔액")},
                                {QStringLiteral("CASH"), U("결제방법")},
                                {QStringLiteral("ITEMUNIT"), U("단위")},
                                {QStringLiteral("CASHDAY"), U("결제마감일")},
                                {QStringLiteral("OFFICE"), U("회사명")},
                                {QStringLiteral("NAME"), U("이름")},
                                {QStringLiteral("DOC"), U("내역")}});
    cash::SetupLedgerGrid(rdgCash, ledger_->model,
                          {{0, 80}, {1, 38}, {2, 159}, {3, 159}, {4, 116}, {5, 45}, {6, 111}, {7, 110}, {8, -1},
                           {9, 57}, {10, 40}, {12, 125}, {13, 81}});
    rdgCash->horizontalHeader()->setStyleSheet(QString());

    pmMenu = new QMenu(this);
    pmMenu->setObjectName(QStringLiteral("pmMenu"));
    nnEdit = pmMenu->addAction(U("수정"));
    nnDelete = pmMenu->addAction(U("삭제"));
    nnDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    pmMenu->addSeparator();
    nnPrint = pmMenu->addAction(U("인쇄"));
    nnPrint->setShortcut(QKeySequence(Qt::ALT | Qt::Key_P));
    nnPositionsave = pmMenu->addAction(U("위치저장"));
    rdgCash->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rdgCash, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pmMenu->popup(rdgCash->viewport()->mapToGlobal(pos)); });
    // A context menu that is not open does not make its shortcuts work. Adding the two actions to
    // the grid as well lets Delete and Alt+P act without the menu.
    for (QAction *a : {nnDelete, nnPrint})
        rdgCash->addAction(a);

    QWidget *pnSum = cash::MakeSumsStrip(this, labInsum, labOutsum, labBalance);
    ledger_->ShowSumsIn(labInsum, labOutsum, labBalance);

    bcmdEdit = push("bcmdEdit", U("수정"));
    bcmdDelete = push("bcmdDelete", U("삭제"));
    bcmdNewincome = push("bcmdNewincome", cash::Income());
    bcmdNewoutgo = push("bcmdNewoutgo", cash::Expense());
    auto *commands = new QHBoxLayout;
    commands->addStretch(1);
    for (QPushButton *b : {bcmdEdit, bcmdDelete, bcmdNewincome, bcmdNewoutgo})
        commands->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(labTitle);
    layout->addWidget(panel);
    layout->addWidget(rdgCash, 1);
    layout->addWidget(pnSum);
    layout->addLayout(commands);

    // The start of the period comes from the last closing, its end is today.
    if (Dm) {
        // An empty or unreadable stored date gives an invalid QDate, and the period then starts
        // today. The format has to match the one StoreStartDate writes.
        LoadSeekStartDates(Dm->UserSettings);
        const QDate start = QDate::fromString(Dm->UserSettings.seek_cash_startdate, QStringLiteral("yyyy-MM-dd"));
        dtpStart->setDate(start.isValid() ? start : QDate::currentDate());
    } else {
        dtpStart->setDate(QDate::currentDate());
    }
    dtpEnd->setDate(QDate::currentDate());
    // This leaves the two dates alone, so the period just set survives it.
    ClearSearchConditions();

    // The dialogs and the preview run through these replaceable functions, so a caller can put its
    // own in place of a modal window. A replacement for runPrintMode must return true just when
    // printing should go on.
    runEntryDialog = [](TfrmCashEdit &dialog) { dialog.exec(); };
    runPrintMode = [](TfrmPrn_cash_mode &dialog) { return dialog.exec() == QDialog::Accepted && dialog.Result == 1; };
    previewReport = [this](TCashReport &report) { report.Report().Preview(this); };
    runItemList = [](TfrmCashItem &dialog) { dialog.exec(); };

    FollowCursor(rdgCash, ledger_->fqrCash);
    connect(rdgCash, &QTableView::doubleClicked, this, &TfrmCash::bcmdEditClick);
    connect(rdgCash->horizontalHeader(), &QHeaderView::sectionMoved, this, &TfrmCash::nnPositionsaveClick);
    connect(bcmdSeek, &QPushButton::clicked, this, &TfrmCash::RunSearch);
    // The cleared conditions are searched at once, so the grid does not go on showing the result
    // of the old ones.
    connect(sbClear, &QPushButton::clicked, this, [this] {
        ClearSearchConditions();
        RunSearch();
    });
    connect(bcmdPrint, &QPushButton::clicked, this, &TfrmCash::bcmdPrintClick);
    connect(bcmdExcel, &QPushButton::clicked, this, &TfrmCash::bcmdExcelClick);
    connect(sbItem, &QToolButton::clicked, this, &TfrmCash::sbItemClick);
    connect(bcmdEdit, &QPushButton::clicked, this, &TfrmCash::bcmdEditClick);
    connect(bcmdDelete, &QPushButton::clicked, this, &TfrmCash::bcmdDeleteClick);
    connect(bcmdNewincome, &QPushButton::clicked, this, &TfrmCash::bcmdNewincomeClick);
    connect(bcmdNewoutgo, &QPushButton::clicked, this, &TfrmCash::bcmdNewoutgoClick);
    connect(nnEdit, &QAction::triggered, this, &TfrmCash::bcmdEditClick);
    connect(nnDelete, &QAction::triggered, this, &TfrmCash::bcmdDeleteClick);
    connect(nnPrint, &QAction::triggered, this, &TfrmCash::bcmdPrintClick);
    connect(nnPositionsave, &QAction::triggered, this, &TfrmCash::nnPositionsaveClick);
}

// The grid lets go of the ledger's model before the child objects are destroyed. The start date is
// stored here too, since a window can be destroyed without a close event.
TfrmCash::~TfrmCash()
{
    StoreStartDate();
    rdgCash->setModel(nullptr);
}

SqlDataSet *TfrmCash::DataSet() const
{
    return ledger_->fqrCash;
}

void TfrmCash::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, for example after minimising, must not search again or offer the drafts a
    // second time.
    if (!shownOnce_) {
        shownOnce_ = true;
        FormShow();
    }
}

// The account list is filled before the search because SearchValues reads the chosen account from
// it. Without Dm there are no user rights: export and delete are hidden and both rights passed to
// the data set are 0.
void TfrmCash::FormShow()
{
    const UserSettings *user = Dm ? &Dm->UserSettings : nullptr;
    bcmdExcel->setVisible(user && user->DUTY != 0);
    const bool mayDelete = user && user->DELETEOK != 0;
    bcmdDelete->setVisible(mayDelete);
    nnDelete->setVisible(mayDelete);
    // Disabling the action as well as hiding it also stops its Delete shortcut in the grid.
    nnDelete->setEnabled(mayDelete);
    cash::RestoreGridLayout(QString::fromLatin1(kLayoutFile), rdgCash);
    FillItemCombo();
    RunSearch();
    rdgCash->setFocus();
    // An entry kept at the last end of the program, once the window is up.
    QTimer::singleShot(0, this, [this] { OfferDrafts(); });
    // The timer above fires only once control is back in the event loop, so these rights are in
    // force before a draft is put into the data set.
    SetAllowedUpdateKinds(*ledger_->fqrCash, user ? user->WRITEOK : 0, user ? user->DELETEOK : 0);
}

void TfrmCash::closeEvent(QCloseEvent *event)
{
    ledger_->fqrCash->Close();
    StoreStartDate();
    QWidget::closeEvent(event);
}

void TfrmCash::StoreStartDate()
{
    if (!Dm)
        return;
    Dm->UserSettings.seek_cash_startdate = dtpStart->date().toString(QStringLiteral("yyyy-MM-dd"));
    SaveSeekStartDates(Dm->UserSettings);
}

// The list is rebuilt when cbItems gets the focus, so it follows the income and expense boxes and
// the CASHITEM table as they stand then.
bool TfrmCash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbItems && event->type() == QEvent::FocusIn)
        FillItemCombo();
    return QWidget::eventFilter(watched, event);
}

// ReadSearchControls fills the part that comes from the shared controls; account, company and name
// belong to this window and are added by hand. BuildCashCondition turns the result into SQL.
cash::CashSearch TfrmCash::SearchValues() const
{
    cash::CashSearch s;
    cash::ReadSearchControls({dtpStart, dtpEnd, rxceMoneystart, rxceMoneyend, cbIn, cbOut, cbPaymode, edDoc}, s);
    s.item = cbItems->currentText();
    s.office = edOffice->text();
    s.name = edName->text();
    return s;
}

void TfrmCash::RunSearch()
{
    ledger_->Search(cash::BuildCashCondition(SearchValues()));
    // RecNo() serves as the row number in the grid's model. It is negative when there is no
    // current record, and then no cell is made current.
    if (ledger_->fqrCash->RecNo() >= 0)
        rdgCash->setCurrentIndex(rdgCash->model()->index(ledger_->fqrCash->RecNo(), 0));
}

void TfrmCash::ClearSearchConditions()
{
    rxceMoneystart->setText(QStringLiteral("0"));
    rxceMoneyend->setText(QStringLiteral("0"));
    cbIn->setChecked(true);
    cbOut->setChecked(true);
    // The index goes first because choosing an entry writes its text into the edit field, which
    // the next line empties.
    cbPaymode->setCurrentIndex(0);
    cbPaymode->setEditText(QString());
    edName->clear();
    edOffice->clear();
    edDoc->clear();
    // The constructor calls this before the list has been filled, when there is no entry to
    // choose.
    if (cbItems->count() > 0)
        cbItems->setCurrentIndex(0);
}

// The accounts are narrowed to one direction only when exactly one of the two boxes is checked.
// With cbIn alone the condition is INOUT = income; with both or neither, the condition stays empty
// and all accounts are listed.
void TfrmCash::FillItemCombo()
{
    SqlCondition condition;
    if (cbIn->isChecked() != cbOut->isChecked())
        condition = SqlCondition(QStringLiteral("INOUT = ?"), {cbIn->isChecked() ? cash::Income() : cash::Expense()});
    QStringList items;
    FillListFromQuery(QStringLiteral("SELECT * FROM CASHITEM"), condition, QStringLiteral("ORDER BY CASHITEM"),
                      QStringLiteral("CASHITEM"), items, cash::AllItems());
    // A query that yields nothing still leaves one entry to choose, so index 0 below exists.
    if (items.isEmpty())
        items << cash::AllItems();
    // Clearing and refilling would otherwise send index changes for states the user never chose.
    const QSignalBlocker block(cbItems);
    cbItems->clear();
    cbItems->addItems(items);
    cbItems->setCurrentIndex(0);
}

// Goes through the kept entries and asks about each in turn. A refused one is removed and the loop
// goes on; the first one accepted is opened in the entry dialog and ends the call, so at most one
// is taken per run. Where the ledger or the stored row cannot be read yet, the function hands
// itself over as a callback and leaves the draft in place.
void TfrmCash::OfferDrafts()
{
    if (!Dm)
        return;
    SqlDataSet *ds = ledger_->fqrCash;
    // A ledger the server did not give cannot tell a stored entry from one deleted: the kept
    // entries wait for the read that comes once the connection is back.
    ReadAgainWhenBack &readAgain = ledger_->ReadAgain();
    if (!readAgain.ShowsOrRunsLater([this] { OfferDrafts(); }))
        return;
    for (const WorkDraft &d : workdraft::Waiting(QStringLiteral("cash"), Dm->UserSettings.user_id)) {
        const bool take = AskYesNo(
            U("저장하지 못하고 보관한 금전출납 자료가 있습니다 (%1 보관).\n%2\n\n이 자료를 불러오시겠습니까?\n[아니요] 보관한 자료를 지웁니다.")
                .arg(d.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")), d.title),
            this, U("보관한 금전출납 자료"));
        if (!take) {
            workdraft::Remove(d.id);
            continue;
        }
        if (!ds->IsActive())
            return; // offered again at the next opening
        const QString oid = d.fields.value(QStringLiteral("oid")).toString();
        // The period shown holds only some entries (one of an earlier month, or moved there by
        // another PC): the stored one is looked for on the server and shown, so that it is
        // changed, never entered twice.
        bool narrowed = false;
        // The first callback widens the hunt from the period shown to the whole table, by OID, and
        // notes in `narrowed` that the grid now holds that result. The second one starts the offer
        // again later. NotYet therefore ends the run without touching the draft.
        const auto where = readAgain.FindDraftRow(
            oid,
            [&] {
                narrowed = true;
                ledger_->Search(SqlCondition(QStringLiteral("OID = ?"), {oid}));
            },
            [this] { OfferDrafts(); });
        if (where == ReadAgainWhenBack::DraftRow::NotYet)
            return;
        const bool found = where == ReadAgainWhenBack::DraftRow::Found;
        // An entry deleted meanwhile is entered as new.
        if (!(found ? ds->Edit() : ds->Append())) {
            // The draft has not been marked or removed at this point, so it stays kept after the
            // error.
            ShowDataSetError(ds, this);
            return;
        }
        // One whose save's answer was lost keeps its key and is looked for at its save.
        const bool maybeStored = !found && d.fields.value(QStringLiteral("maybeStored")).toBool();
        // This copy of the row is taken after Edit() but before the draft's values go in. Taken
        // later it would hold the draft's own values, and TakeRowAsRead could not tell the dialog
        // what the row held when it was read.
        QHash<QString, QVariant> read;
        for (const QString &field : ds->FieldNames())
            read.insert(field, ds->Value(field));
        QJsonObject values = d.fields.value(QStringLiteral("values")).toObject();
        if (found && d.fields.contains(QStringLiteral("typed"))) {
            // Onto the stored entry only what was typed over it: what another PC changed since stays.
            QJsonObject typed;
            // Only fields named in "typed" are carried over. With typed = [DOC, PRICE] and values
            // = {DOC: "a", CASH: "b"} the result is {DOC: "a", PRICE: ""}: a typed field without a
            // value counts as emptied, and CASH stays as the server has it.
            for (const QJsonValue &field : d.fields.value(QStringLiteral("typed")).toArray())
                typed.insert(field.toString(), values.value(field.toString()).isUndefined() ? QJsonValue(QString())
                                                                                          : values.value(field.toString()));
            values = typed;
        }
        // The last argument is true for a stored row and for one whose save may have gone through,
        // and false for a plain new entry.
        workdraft::PutRowValues(*ds, values, found || maybeStored);
        if (maybeStored)
            ds->TakeInsertAsMaybeStored();
        // Taken, it is typed work of the entry dialog again, to be saved there; kept until then.
        WorkDraft taken = d;
        // The loop variable is read-only, so a copy is marked. The dialog and RemoveTaken below
        // must both use this marked copy.
        workdraft::MarkTaken(taken);
        const auto run = runEntryDialog;
        // Direction 1 is an expense and any other value counts as income, 0. The lambda holds
        // references to local variables, so it has to run before OpenCashEntry returns.
        OpenCashEntry(this, ds, d.fields.value(QStringLiteral("inout")).toInt() == 1 ? 1 : 0, true,
                      [&run, &taken, &read, found](TfrmCashEdit &dialog) {
                          dialog.TakeDraftId(taken.id);
                          if (found)
                              dialog.TakeRowAsRead(read);
                          if (run)
                              run(dialog);
                          else
                              dialog.exec();
                      });
        workdraft::RemoveTaken(taken);
        // The book shows its period again, with that period's sums, not the one entry read for
        // the draft under the period's dates.
        if (narrowed && ds->GetState() == SqlDataSet::State::Browse)
            RunSearch();
        return;
    }
}

// inoutFlag is 0 for income and 1 for expense. The dialog works on the data set's current row, so
// a caller making a new entry appends that row first.
void TfrmCash::OpenEntryDialog(int inoutFlag)
{
    OpenCashEntry(this, ledger_->fqrCash, inoutFlag, true, runEntryDialog);
}

// An inactive or empty data set has no row to open, so the click does nothing. The direction comes
// from the row itself; any INOUT text other than the income word is treated as an expense.
void TfrmCash::bcmdEditClick()
{
    SqlDataSet *ds = ledger_->fqrCash;
    if (!ds->IsActive() || ds->IsEmpty())
        return;
    OpenEntryDialog(ds->AsString(QStringLiteral("INOUT")) == cash::Income() ? 0 : 1);
}

// The row is appended and its direction set before the dialog opens on it. If the ledger is closed
// or refuses the new row, the error is shown and no dialog appears. bcmdNewoutgoClick goes the
// same way with the expense word and flag 1.
void TfrmCash::bcmdNewincomeClick()
{
    SqlDataSet *ds = ledger_->fqrCash;
    if (!ds->IsActive() || !ds->Append()) {
        ShowDataSetError(ds, this);
        return;
    }
    ds->SetValue(QStringLiteral("INOUT"), cash::Income());
    OpenEntryDialog(0);
}

void TfrmCash::bcmdNewoutgoClick()
{
    SqlDataSet *ds = ledger_->fqrCash;
    if (!ds->IsActive() || !ds->Append()) {
        ShowDataSetError(ds, this);
        return;
    }
    ds->SetValue(QStringLiteral("INOUT"), cash::Expense());
    OpenEntryDialog(1);
}

void TfrmCash::bcmdDeleteClick()
{
    ledger_->DeleteCurrentAsked(this);
}

void TfrmCash::sbItemClick()
{
    TfrmCashItem dialog(this);
    dialog.tcItem->setCurrentIndex(0);
    runItemList(dialog);
    // The accounts may have been changed in the dialog, so the list is read again.
    FillItemCombo();
}

void TfrmCash::bcmdExcelClick()
{
    ExportGridToExcel(rdgCash, U("입출금 원장 리스트"), false, true);
}

// Nothing is printed unless the mode dialog was confirmed. The totals are taken as text from the
// labels under the grid, so the paper shows the same figures as the window.
void TfrmCash::bcmdPrintClick()
{
    TfrmPrn_cash_mode mode(this);
    if (!runPrintMode(mode))
        return;
    CashPrintOptions options;
    options.monthlySums = mode.cbSum->isChecked();
    options.newPagePerMonth = mode.cbNewpage->isChecked();
    options.fromDay = dtpStart->date().toString(QStringLiteral("yyyy-MM-dd"));
    options.toDay = dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd"));
    options.totalIn = labInsum->text();
    options.totalOut = labOutsum->text();
    options.balance = labBalance->text();
    // The report lives only until this function returns, so previewReport has to be done with it
    // by then and must not keep a reference.
    TCashReport report(cash::CashPrintRows(*ledger_->fqrCash), options);
    previewReport(report);
}

// Runs from the menu and also each time a column header is moved, so a new column order is saved
// without asking for it.
void TfrmCash::nnPositionsaveClick()
{
    cash::SaveGridLayout(QString::fromLatin1(kLayoutFile), rdgCash, this);
}
