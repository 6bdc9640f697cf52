/*
 * Lists the account items of one kind, income or expense, lets the user change them or pick one
 * for a cash entry, and supplies the number edit bound to a dataset field. The selected tab
 * decides the kind: changing it cancels an open row and runs the query again, and a new row takes
 * its INOUT from the same tab. The edits write into the current row of fqrCashItem, whose state
 * changes switch the buttons between browsing and editing. Choosing a row copies its values into
 * the Chosen fields before the dialog is accepted, so the opener reads the result there and not
 * from the dataset.
 */
#include "office/cash/Uncashitem.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/cash/Uncashledger.h"
#include "office/Unofficeui.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------

DbAmountEdit::DbAmountEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(20);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(this, &QLineEdit::textEdited, this, &DbAmountEdit::OnEdited);
}

void DbAmountEdit::Bind(SqlDataSet *dataSet, const QString &field)
{
    // The edit may be bound again; without this it would go on reloading on signals of the dataset
    // it has left.
    if (dataSet_)
        disconnect(dataSet_, nullptr, this, nullptr);
    dataSet_ = dataSet;
    field_ = field;
    if (dataSet_) {
        connect(dataSet_, &SqlDataSet::DataReset, this, &DbAmountEdit::Reload);
        connect(dataSet_, &SqlDataSet::CurrentChanged, this, &DbAmountEdit::Reload);
        connect(dataSet_, &SqlDataSet::StateChanged, this, &DbAmountEdit::Reload);
        connect(dataSet_, &SqlDataSet::RowChanged, this, &DbAmountEdit::Reload);
    }
    Reload();
}

void DbAmountEdit::Reload()
{
    // The dataset's signals come back here while OnEdited writes; setText would then reformat the
    // text and move the cursor under the user's typing.
    if (writing_)
        return;
    // An open insert counts as a row whatever RecNo gives.
    const bool hasRow = dataSet_ && dataSet_->IsActive()
                        && (dataSet_->RecNo() >= 0 || dataSet_->GetState() == SqlDataSet::State::Insert);
    const QVariant v = hasRow ? dataSet_->Value(field_) : QVariant();
    // setText does not emit textEdited, so showing a value never writes it back through OnEdited.
    setText(v.isNull() ? QString() : cash::WonText(v.toDouble()));
}

// Reads the shown text, not the field: "12,000" is an amount, while text that is no number counts
// as zero like an empty one.
bool DbAmountEdit::IsZero() const
{
    return cash::ParseWon(text()) == 0;
}

void DbAmountEdit::OnEdited(const QString &text)
{
    if (!dataSet_ || !dataSet_->IsActive() || isReadOnly())
        return;
    // Raised before the row is opened, because the state change from Append or Edit would
    // otherwise reload the old value over the typed one.
    writing_ = true;
    bool ok = true;
    if (dataSet_->GetState() == SqlDataSet::State::Browse)
        ok = dataSet_->IsEmpty() ? dataSet_->Append() : dataSet_->Edit();
    // Typing "1,250.7" writes 1250; the text itself keeps its typed form until the next Reload.
    if (ok)
        dataSet_->SetValue(field_, double(cash::ParseWon(text)));
    writing_ = false;
    // With no row opened, the stored value comes back over the typed text and AmountTyped is not
    // emitted.
    if (!ok) {
        Reload();
        return;
    }
    Q_EMIT AmountTyped();
}

// ---------------------------------------------------------------------------------------

TfrmCashItem::TfrmCashItem(QWidget *owner, QSqlDatabase readDb, QSqlDatabase updateDb) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCashItem"));
    setWindowTitle(U("계정"));
    // Connections handed in take precedence; otherwise both are taken from Dm together, so reading
    // and updating are not mixed from two sources.
    if (!readDb.isValid() && Dm) {
        readDb = Dm->fdbAddr;
        updateDb = Dm->fdbAddr_update;
    }
    fqrCashItem = new SqlDataSet(readDb, updateDb, QStringLiteral("CASHITEM"), {QStringLiteral("OID")}, this);
    // Runs when a row is appended, not here, so it may read tcItem, which is created further down.
    // INOUT follows the tab as ApplyTabFilter does, so a new item belongs to the list it was added
    // in.
    fqrCashItem->OnNewRecord = [this](SqlDataSet &ds) {
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("USERID"), Dm ? Dm->UserSettings.user_id : QString());
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("INOUT"), tcItem->currentIndex() == 1 ? cash::Expense() : cash::Income());
        ds.SetValue(QStringLiteral("PRICE"), 0.0);
    };

    tcItem = new QTabBar(this);
    tcItem->setObjectName(QStringLiteral("tcItem"));
    tcItem->addTab(U("입금 항목"));
    tcItem->addTab(U("출금 항목"));

    rdgCashitem = new QTableView(this);
    rdgCashitem->setObjectName(QStringLiteral("rdgCashitem"));
    model_ = new cash::CashLedgerModel(fqrCashItem, rdgCashitem);
    model_->SetColumns({{QStringLiteral("CASHITEM"), U("계정(분류)")},
                        {QStringLiteral("PRICE"), U("가격")},
                        {QStringLiteral("ITEMUNIT"), U("단위")}});
    rdgCashitem->setModel(model_);
    SetupGrid(rdgCashitem);
    rdgCashitem->setColumnWidth(0, 326);
    rdgCashitem->setColumnWidth(1, 128);
    rdgCashitem->setColumnWidth(2, 62);
    ApplyGridFont(rdgCashitem);
    if (auto *delegate = DrawGridCell(rdgCashitem, kGridFocusColour, 0)) {
        delegate->baseColours = [](const QModelIndex &index) -> std::optional<GridCellColours> {
            if (index.column() == 1)
                return GridCellColours{Qt::red, Qt::white};
            return std::nullopt;
        };
    }
    FollowCursor(rdgCashitem, fqrCashItem);
    connect(rdgCashitem, &QTableView::doubleClicked, this, &TfrmCashItem::sbSelectClick);

    dbeCashItem = new DbLineEdit(this);
    dbeCashItem->setObjectName(QStringLiteral("dbeCashItem"));
    dbeCashItem->Bind(fqrCashItem, QStringLiteral("CASHITEM"));
    DBEdit1 = new DbLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->Bind(fqrCashItem, QStringLiteral("ITEMUNIT"));
    RxDBCalcEdit1 = new DbAmountEdit(this);
    RxDBCalcEdit1->setObjectName(QStringLiteral("RxDBCalcEdit1"));
    RxDBCalcEdit1->Bind(fqrCashItem, QStringLiteral("PRICE"));
    // Enter moves to the next control; in the unit it saves.
    InstallEnterMovesFocus(this, {dbeCashItem, RxDBCalcEdit1});
    DBEdit1->installEventFilter(this);

    auto push = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Buttons in a QDialog are auto-default, and Enter in an edit would click one of them.
        b->setAutoDefault(false);
        return b;
    };
    sbAppend = push("sbAppend", U("추가"));
    sbDelete = push("sbDelete", U("삭제"));
    sbSave = push("sbSave", U("저장"));
    sbSelect = push("sbSelect", U("선택"));
    bcmdClose = push("bcmdClose", U("닫기"));

    auto *edits = new QGridLayout;
    edits->addWidget(new QLabel(U("계정(분류)"), this), 0, 0);
    edits->addWidget(dbeCashItem, 1, 0);
    edits->addWidget(new QLabel(U("단위"), this), 0, 1);
    edits->addWidget(DBEdit1, 1, 1);
    edits->addWidget(new QLabel(U("가격"), this), 0, 2);
    edits->addWidget(RxDBCalcEdit1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(U("선택: 더블클릭"), this));
    buttons->addStretch(1);
    for (QPushButton *b : {sbAppend, sbDelete, sbSave, sbSelect, bcmdClose})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tcItem);
    layout->addWidget(rdgCashitem, 1);
    layout->addLayout(edits);
    layout->addLayout(buttons);
    resize(560, 420);

    // An open row belongs to the kind being left, so it is dropped without a question before the
    // other list is read.
    connect(tcItem, &QTabBar::currentChanged, this, [this] {
        if (fqrCashItem->GetState() != SqlDataSet::State::Browse)
            fqrCashItem->Cancel();
        ApplyTabFilter();
    });
    connect(fqrCashItem, &SqlDataSet::StateChanged, this, &TfrmCashItem::UpdateButtons);
    connect(sbAppend, &QPushButton::clicked, this, &TfrmCashItem::sbAppendClick);
    connect(sbDelete, &QPushButton::clicked, this, &TfrmCashItem::sbDeleteClick);
    connect(sbSave, &QPushButton::clicked, this, &TfrmCashItem::sbSaveClick);
    connect(sbSelect, &QPushButton::clicked, this, &TfrmCashItem::sbSelectClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmCashItem::bcmdCloseClick);

    // The first tab was added before currentChanged was connected, so the list is loaded here,
    // once the buttons that UpdateButtons sets exist.
    ApplyTabFilter();
}

TfrmCashItem::~TfrmCashItem()
{
    // The dataset was created before the grid and is destroyed before it as a child of the dialog;
    // without its model the view cannot ask for rows that are gone.
    rdgCashitem->setModel(nullptr);
}

void TfrmCashItem::ApplyTabFilter()
{
    fqrCashItem->Close();
    // OID breaks ties, so items of the same name keep a fixed order.
    fqrCashItem->SetSelectSql(QStringLiteral("SELECT * FROM CASHITEM WHERE INOUT = ? ORDER BY CASHITEM, OID"),
                              {tcItem->currentIndex() == 1 ? cash::Expense() : cash::Income()});
    fqrCashItem->Open();
    fqrCashItem->First();
    UpdateButtons();
}

// A closed dataset counts as browsing too, so Delete and Select can be enabled with nothing to act
// on and test for a row themselves. The caption of bcmdClose matches what bcmdCloseClick does in
// the same state.
void TfrmCashItem::UpdateButtons()
{
    const bool browsing = fqrCashItem->GetState() != SqlDataSet::State::Insert
                          && fqrCashItem->GetState() != SqlDataSet::State::Edit;
    sbAppend->setEnabled(browsing);
    sbDelete->setEnabled(browsing);
    sbSelect->setEnabled(browsing);
    sbSave->setEnabled(!browsing);
    bcmdClose->setText(browsing ? U("닫기") : U("취소"));
}

void TfrmCashItem::sbAppendClick()
{
    dbeCashItem->setFocus();
    fqrCashItem->Append();
}

void TfrmCashItem::sbDeleteClick()
{
    if (!fqrCashItem->IsActive() || fqrCashItem->IsEmpty())
        return;
    if (!AskYesNo(U("선택하신 계정을 삭제 하시겠습니까 ?"), this, U("확인")))
        return;
    if (!fqrCashItem->Delete())
        ShowDataSetError(fqrCashItem, this);
}

void TfrmCashItem::sbSaveClick()
{
    // Enter in the unit edit calls this as well, whatever the state of the save button, so the
    // state is tested here.
    const auto state = fqrCashItem->GetState();
    if (state != SqlDataSet::State::Insert && state != SqlDataSet::State::Edit)
        return;
    // An item without a name is not posted, and its row stays open for typing.
    if (dbeCashItem->text().trimmed().isEmpty())
        return;
    if (!fqrCashItem->Post())
        ShowDataSetError(fqrCashItem, this);
}

void TfrmCashItem::sbSelectClick()
{
    // A double click gets here even while a row is open; only a row in browse state may be chosen,
    // so unsaved values are not handed back.
    if (!fqrCashItem->IsActive() || fqrCashItem->IsEmpty() || fqrCashItem->GetState() != SqlDataSet::State::Browse)
        return;
    ChosenOid = fqrCashItem->AsString(QStringLiteral("OID"));
    ChosenName = fqrCashItem->AsString(QStringLiteral("CASHITEM"));
    ChosenUnit = fqrCashItem->AsString(QStringLiteral("ITEMUNIT"));
    ChosenPrice = fqrCashItem->AsFloat(QStringLiteral("PRICE"));
    ItemChosen = 1;
    accept();
}

// With a row open the first press only cancels that row and the dialog stays; the next one closes
// it.
void TfrmCashItem::bcmdCloseClick()
{
    const auto state = fqrCashItem->GetState();
    if (state == SqlDataSet::State::Insert || state == SqlDataSet::State::Edit) {
        fqrCashItem->Cancel();
        return;
    }
    reject();
}

void TfrmCashItem::closeEvent(QCloseEvent *event)
{
    fqrCashItem->Close(); // drops a row that was not saved
    QDialog::closeEvent(event);
}

bool TfrmCashItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBEdit1 && event->type() == QEvent::KeyPress && IsEnterKey(static_cast<QKeyEvent *>(event)->key())) {
        sbSaveClick();
        // Enter stops here, so neither the edit nor the dialog handles it a second time.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
