/*
 * Edits one row of the cash book in a dialog whose controls are bound to a dataset owned by the
 * caller. OpenCashEntry builds the dialog, binds it, sets InoutFlag and only then runs it, because
 * the layout at showing depends on that flag. Typing goes into the row through the bound controls,
 * price and quantity give the amount until an amount is typed by hand, and bcmdSaveClick checks
 * the row and posts it. The dataset's state drives the buttons and decides whether there is
 * unsaved work. Closing the window and ending the program both go through SettleInput; for the end
 * of the program the row can also be packed as a draft.
 */
#include "office/cash/Uncashedit.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/ui/Ungetdate.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Ungetofficeinfo.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/cash/Uncashitem.h"
#include "office/cash/Uncashledger.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

// Points at the dialog while OpenCashEntry runs it and is null otherwise; a non-null value makes a
// second OpenCashEntry return at once.
TfrmCashEdit *frmCashEdit = nullptr;

namespace {

QString SaveQuestionText()
{
    return QString::fromUtf8("작업중인 내용이 있습니다\n작업한 내용을 저장 하시겠습니까 ? ");
}

// A picture file that is not there clears the icon, so the button never keeps the picture of its
// former role.
void SetButtonPicture(QPushButton *button, const char *file)
{
    const QString path = GetExeRelativePath(QStringLiteral("System\\") + QLatin1String(file));
    button->setIcon(QFile::exists(path) ? QIcon(path) : QIcon());
}

void SetLabelColour(QLabel *label, const QColor &colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

TfrmCashEdit::TfrmCashEdit(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCashEdit"));
    setWindowTitle(U("자료 추가/편집"));

    auto *enterMoves = new TEnterMovesFocus(this); // Enter moves to the next control
    auto line = [this, enterMoves](const char *name) {
        auto *e = new DbLineEdit(this);
        e->setObjectName(QLatin1String(name));
        enterMoves->Watch(e);
        return e;
    };
    auto tool = [this](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    // Both sides and the price use this edit, whose AmountTyped signal drives the calculation set
    // up further down.
    auto amount = [this, enterMoves](const char *name) {
        auto *e = new DbAmountEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(16);
        enterMoves->Watch(e);
        return e;
    };
    dbeDay = line("dbeDay");
    sbInoutday = tool("sbInoutday", QStringLiteral("..."), QString());
    dbeItem = line("dbeItem");
    sbItem = tool("sbItem", QStringLiteral("..."), U("계정만들기"));
    dbeDoc = line("dbeDoc");
    rxdbcPrice = amount("rxdbcPrice");
    QFont bold = rxdbcPrice->font();
    bold.setBold(true);
    rxdbcPrice->setFont(bold);
    dbcbUnit = new QComboBox(this);
    dbcbUnit->setObjectName(QStringLiteral("dbcbUnit"));
    dbcbUnit->setEditable(true);
    // The list offers 0 to 10 for a quick choice; larger quantities are typed, up to the
    // validator's limit.
    for (int i = 0; i <= 10; ++i)
        dbcbUnit->addItem(QString::number(i));
    // EA is a whole number: a quantity is typed in whole units.
    dbcbUnit->setValidator(new QIntValidator(0, 9999999, dbcbUnit));
    enterMoves->Watch(dbcbUnit);
    rxdbcInMoney = amount("rxdbcInMoney");
    rxdbcOutMoney = amount("rxdbcOutMoney");
    labMoney = new QLabel(U("금    액"), this);
    labMoney->setObjectName(QStringLiteral("labMoney"));
    rbMoney = new QRadioButton(U("현금"), this);
    rbCard = new QRadioButton(U("카드"), this);
    rbPay = new QRadioButton(U("이체"), this);
    rbMobile = new QRadioButton(U("모바일"), this);
    rbEtc = new QRadioButton(U("기타"), this);
    rbMoney->setObjectName(QStringLiteral("rbMoney"));
    rbCard->setObjectName(QStringLiteral("rbCard"));
    rbPay->setObjectName(QStringLiteral("rbPay"));
    rbMobile->setObjectName(QStringLiteral("rbMobile"));
    rbEtc->setObjectName(QStringLiteral("rbEtc"));
    // The five radio buttons share one parent, so Qt keeps exactly one of them checked. PayMode
    // relies on that, and a new entry starts as cash.
    rbMoney->setChecked(true);
    dbeEtc = line("dbeEtc");
    dbeCardday = line("dbeCardday");
    sbCardday = tool("sbCardday", QStringLiteral("..."), U("결재마감일"));
    dbeName = line("dbeName");
    dbeOffice = line("dbeOffice");
    // Contact name and office are not typed: the customer choice sets them together with the
    // customer's key, so the three stay in step.
    dbeName->setReadOnly(true);
    dbeOffice->setReadOnly(true);
    sbSeekuser = new QPushButton(U("고객정보 ☞"), this);
    sbSeekuser->setObjectName(QStringLiteral("sbSeekuser"));
    sbSeekuser->setAutoDefault(false);
    auto push = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // In a dialog push buttons are auto-default, and Enter in an edit would press one of them.
        // Here Enter has to move the focus instead.
        b->setAutoDefault(false);
        return b;
    };
    bcmdAppend = push("bcmdAppend", U("추가"));
    bcmdSave = push("bcmdSave", U("저장"));
    bcmdClose = push("bcmdClose", U("닫기"));

    auto *grid = new QGridLayout;
    int r = 0;
    auto withButton = [this](QWidget *edit, QWidget *button) {
        auto *h = new QHBoxLayout;
        h->addWidget(edit, 1);
        h->addWidget(button);
        return h;
    };
    grid->addWidget(new QLabel(U("날    짜"), this), r, 0);
    grid->addLayout(withButton(dbeDay, sbInoutday), r++, 1);
    grid->addWidget(new QLabel(U("계    정"), this), r, 0);
    grid->addLayout(withButton(dbeItem, sbItem), r++, 1);
    grid->addWidget(new QLabel(U("적    요"), this), r, 0);
    grid->addWidget(dbeDoc, r++, 1);
    auto *amountRow = new QGridLayout;
    amountRow->addWidget(new QLabel(U("단가"), this), 0, 0);
    amountRow->addWidget(new QLabel(U("갯수"), this), 0, 2);
    amountRow->addWidget(new QLabel(U("금액"), this), 0, 4);
    amountRow->addWidget(rxdbcPrice, 1, 0);
    amountRow->addWidget(new QLabel(QStringLiteral("*"), this), 1, 1);
    amountRow->addWidget(dbcbUnit, 1, 2);
    amountRow->addWidget(new QLabel(QStringLiteral("="), this), 1, 3);
    // Both amount edits take the one place; only the one of the entry's kind is shown.
    amountRow->addWidget(rxdbcInMoney, 1, 4);
    amountRow->addWidget(rxdbcOutMoney, 1, 4);
    grid->addWidget(labMoney, r, 0);
    grid->addLayout(amountRow, r++, 1);
    auto *pay = new QHBoxLayout;
    for (QRadioButton *b : {rbMoney, rbCard, rbPay, rbMobile, rbEtc})
        pay->addWidget(b);
    pay->addWidget(dbeEtc, 1);
    grid->addWidget(new QLabel(U("결재방법"), this), r, 0);
    grid->addLayout(pay, r++, 1);
    grid->addWidget(new QLabel(U("(결재일)"), this), r, 0);
    grid->addLayout(withButton(dbeCardday, sbCardday), r++, 1);
    auto *contact = new QHBoxLayout;
    contact->addWidget(dbeName, 1);
    contact->addWidget(dbeOffice, 1);
    contact->addWidget(sbSeekuser);
    grid->addWidget(new QLabel(U("고객정보\n(업체정보)"), this), r, 0);
    grid->addLayout(contact, r++, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(bcmdAppend);
    buttons->addWidget(bcmdSave);
    buttons->addWidget(bcmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(520, 320);

    // The three calls that open other windows are held in members, so they can be replaced. Each
    // returns false when nothing was chosen, and the callers then leave the row alone.
    pickDate = [this](const QString &start, QString &chosen) { return PickDate(this, start, chosen) == 1; };
    // Accepting the list is not enough: ItemChosen must be 1 as well, or no item is taken over.
    runItemDialog = [](TfrmCashItem &dialog) { return dialog.exec() == QDialog::Accepted && dialog.ItemChosen == 1; };
    chooseCustomer = [this](QString &oid, QString &office, QString &name) {
        const std::optional<ChosenCustomer> c = ChooseCustomer(this);
        if (!c)
            return false;
        oid = c->oid;
        office = c->office;
        name = c->name;
        return true;
    };

    connect(rxdbcPrice, &DbAmountEdit::AmountTyped, this, &TfrmCashEdit::RecalcAmount);
    // textEdited comes only from typing, not from the text LoadQuantity sets, and a choice from
    // the list comes through activated; together they cover what the user does to the quantity.
    connect(dbcbUnit->lineEdit(), &QLineEdit::textEdited, this, &TfrmCashEdit::WriteQuantity);
    connect(dbcbUnit, &QComboBox::activated, this, [this] { WriteQuantity(dbcbUnit->currentText()); });
    for (DbAmountEdit *e : {rxdbcInMoney, rxdbcOutMoney}) {
        connect(e, &DbAmountEdit::AmountTyped, this, [this, e] {
            // From now on a changed price or quantity leaves the amount alone. The mark goes when
            // the row returns to Browse or Inactive, or when a new row is begun with the append
            // button.
            amountTyped_ = true;
            // The other side of the entry stays 0.
            if (dsCash_)
                dsCash_->SetValue(e == rxdbcInMoney ? QStringLiteral("OUTMONEY") : QStringLiteral("INMONEY"), 0.0);
        });
    }
    for (QRadioButton *b : {rbMoney, rbCard, rbPay, rbMobile, rbEtc})
        connect(b, &QRadioButton::clicked, this, &TfrmCashEdit::PayModeClicked);
    connect(bcmdAppend, &QPushButton::clicked, this, &TfrmCashEdit::bcmdAppendClick);
    connect(bcmdSave, &QPushButton::clicked, this, [this] { bcmdSaveClick(); });
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmCashEdit::bcmdCloseClick);
    connect(sbInoutday, &QToolButton::clicked, this, &TfrmCashEdit::sbInoutdayClick);
    connect(sbCardday, &QToolButton::clicked, this, &TfrmCashEdit::sbCarddayClick);
    connect(sbItem, &QToolButton::clicked, this, &TfrmCashEdit::sbItemClick);
    connect(sbSeekuser, &QPushButton::clicked, this, &TfrmCashEdit::sbSeekuserClick);
    ApplyInoutLayout();
}

TfrmCashEdit::~TfrmCashEdit()
{
    if (frmCashEdit == this)
        frmCashEdit = nullptr;
}

// Ties the controls to the columns of CASH and follows the dataset's state. A second call first
// drops the connections to the former dataset, so its changes no longer reach this dialog. The pay
// mode and the quantity have no bound control: ShowPayMode and LoadQuantity show them,
// bcmdSaveClick and WriteQuantity write them.
void TfrmCashEdit::Bind(SqlDataSet *dataSet)
{
    if (dsCash_)
        disconnect(dsCash_, nullptr, this, nullptr);
    dsCash_ = dataSet;
    dbeDay->Bind(dataSet, QStringLiteral("INOUTDAY"));
    dbeItem->Bind(dataSet, QStringLiteral("CASHITEM"));
    dbeDoc->Bind(dataSet, QStringLiteral("DOC"));
    rxdbcPrice->Bind(dataSet, QStringLiteral("PRICE"));
    rxdbcInMoney->Bind(dataSet, QStringLiteral("INMONEY"));
    rxdbcOutMoney->Bind(dataSet, QStringLiteral("OUTMONEY"));
    dbeEtc->Bind(dataSet, QStringLiteral("INOUTMOD"));
    dbeCardday->Bind(dataSet, QStringLiteral("CASHDAY"));
    dbeName->Bind(dataSet, QStringLiteral("NAME"));
    dbeOffice->Bind(dataSet, QStringLiteral("OFFICE"));
    if (dsCash_) {
        connect(dsCash_, &SqlDataSet::StateChanged, this, [this](SqlDataSet::State state) {
            // A post or a cancel ends the work on the row, so the next row starts with a
            // calculated amount again.
            if (state == SqlDataSet::State::Browse || state == SqlDataSet::State::Inactive)
                amountTyped_ = false;
            // Remembers the row as it was read, before anything is typed over it.
            // DraftOfUnsavedWork compares against this copy to find the fields the user changed.
            if (state == SqlDataSet::State::Edit) {
                editStart_.clear();
                for (const QString &field : dsCash_->FieldNames())
                    editStart_.insert(field, dsCash_->Value(field));
            }
            UpdateButtons();
            LoadQuantity();
        });
        connect(dsCash_, &SqlDataSet::DataReset, this, &TfrmCashEdit::LoadQuantity);
        connect(dsCash_, &SqlDataSet::CurrentChanged, this, &TfrmCashEdit::LoadQuantity);
    }
    LoadQuantity();
    UpdateButtons();
}

void TfrmCashEdit::Refresh()
{
    // The dataset tells its controls of a new state before its new-row rule fills the row,
    // and not at all of values set by the program: the controls read the row again here.
    for (DbLineEdit *e : {dbeDay, dbeItem, dbeDoc, dbeEtc, dbeCardday, dbeName, dbeOffice})
        e->Reload();
    for (DbAmountEdit *e : {rxdbcPrice, rxdbcInMoney, rxdbcOutMoney})
        e->Reload();
    LoadQuantity();
}

bool TfrmCashEdit::Pending() const
{
    return dsCash_ && (dsCash_->GetState() == SqlDataSet::State::Insert || dsCash_->GetState() == SqlDataSet::State::Edit);
}

void TfrmCashEdit::showEvent(QShowEvent *event)
{
    // A row being inserted is left out: it has no stored pay mode, and ShowPayMode would move its
    // default from cash to "기타".
    if (dsCash_ && dsCash_->IsActive() && !dsCash_->IsEmpty() && dsCash_->GetState() != SqlDataSet::State::Insert) {
        QPalette p = rxdbcPrice->palette();
        p.setColor(QPalette::Text, InoutFlag == 1 ? QColor(Qt::red) : QColor(Qt::blue));
        rxdbcPrice->setPalette(p);
        ShowPayMode();
    }
    ApplyInoutLayout();
    UpdateButtons();
    Refresh();
    QDialog::showEvent(event);
}

// An empty or unknown mode, or no dataset at all, selects "기타". A later save writes the button's
// text, so such a row is then stored as "기타".
void TfrmCashEdit::ShowPayMode()
{
    const QString mode = dsCash_ ? dsCash_->AsString(QStringLiteral("CASH")) : QString();
    QRadioButton *b = rbEtc;
    if (mode == U("현금"))
        b = rbMoney;
    else if (mode == U("카드"))
        b = rbCard;
    else if (mode == U("이체"))
        b = rbPay;
    else if (mode == U("모바일"))
        b = rbMobile;
    b->setChecked(true);
}

QString TfrmCashEdit::PayMode() const
{
    if (rbMoney->isChecked())
        return U("현금");
    if (rbCard->isChecked())
        return U("카드");
    if (rbPay->isChecked())
        return U("이체");
    if (rbMobile->isChecked())
        return U("모바일");
    return U("기타");
}

// The visibility set here is more than looks: RecalcAmount reads it to decide which side of the
// entry receives the amount. It has to run again whenever InoutFlag changes.
void TfrmCashEdit::ApplyInoutLayout()
{
    const bool expense = InoutFlag == 1;
    rxdbcInMoney->setVisible(!expense);
    rxdbcOutMoney->setVisible(expense);
    SetLabelColour(labMoney, expense ? QColor(204, 141, 23) : QColor(79, 138, 64));
}

void TfrmCashEdit::UpdateButtons()
{
    const bool pending = Pending();
    bcmdAppend->setEnabled(!pending);
    bcmdSave->setEnabled(pending);
    // The caption is also read back: bcmdCloseClick cancels the row only while the button says
    // "취소". Changing the text here means changing it there.
    bcmdClose->setText(pending ? U("취소") : U("닫기"));
    SetButtonPicture(bcmdClose, pending ? "sb_undo_16x16.bmp" : "sb_exit_16x16.bmp");
}

// Shows EA in the combo box, which is not bound to the dataset. A null quantity gives an empty
// text and a stored 0 gives "0", so the two can be told apart. The flag keeps WriteQuantity from
// taking this for typing.
void TfrmCashEdit::LoadQuantity()
{
    loadingQuantity_ = true;
    const bool hasRow = dsCash_ && dsCash_->IsActive()
                        && (dsCash_->RecNo() >= 0 || dsCash_->GetState() == SqlDataSet::State::Insert);
    const QVariant ea = hasRow ? dsCash_->Value(QStringLiteral("EA")) : QVariant();
    dbcbUnit->setEditText(ea.isNull() ? QString() : QString::number(ea.toInt()));
    loadingQuantity_ = false;
}

// Puts a typed quantity into the row and recalculates. Text that is no number, empty text
// included, is stored as 0.
void TfrmCashEdit::WriteQuantity(const QString &text)
{
    if (loadingQuantity_ || !dsCash_ || !dsCash_->IsActive())
        return;
    // Typing in a row that is only browsed opens it for editing first; on an empty ledger it
    // begins a new row. If the dataset refuses, the quantity is not written.
    if (!Pending() && !(dsCash_->IsEmpty() ? dsCash_->Append() : dsCash_->Edit()))
        return;
    loadingQuantity_ = true;
    dsCash_->SetValue(QStringLiteral("EA"), text.trimmed().toInt());
    loadingQuantity_ = false;
    RecalcAmount();
}

// Fills the amount from price and quantity unless the user typed an amount. The quantity comes
// from the combo box and the price from the row, so both must be up to date before the call.
void TfrmCashEdit::RecalcAmount()
{
    if (!dsCash_ || amountTyped_)
        return;
    const double price = dsCash_->AsFloat(QStringLiteral("PRICE"));
    const qint64 amount = cash::AmountOf(dbcbUnit->currentText(), price);
    // isVisibleTo answers for the edit's own setting even while the dialog itself is hidden, where
    // isVisible would be false and an income would land on the expense side.
    const bool income = rxdbcInMoney->isVisibleTo(this);
    SetFieldCurrency(*dsCash_, QStringLiteral("INMONEY"), income ? double(amount) : 0.0);
    SetFieldCurrency(*dsCash_, QStringLiteral("OUTMONEY"), income ? 0.0 : double(amount));
    // Values set by the program do not reach the controls by themselves, so both edits read the
    // row again.
    rxdbcInMoney->Reload();
    rxdbcOutMoney->Reload();
}

// A click on a pay mode writes nothing to the row yet. It only opens the row for editing, which
// enables the save button; the mode itself is written by bcmdSaveClick.
void TfrmCashEdit::PayModeClicked()
{
    if (dsCash_ && dsCash_->IsActive() && dsCash_->GetState() == SqlDataSet::State::Browse && !dsCash_->IsEmpty())
        dsCash_->Edit();
}

void TfrmCashEdit::bcmdAppendClick()
{
    if (!dsCash_ || !dsCash_->IsActive())
        return;
    // The state handler clears this mark on Browse and Inactive but not on Insert, so it is
    // cleared here for the new row.
    amountTyped_ = false;
    if (!dsCash_->Append())
        return;
    dsCash_->SetValue(QStringLiteral("INOUT"), InoutFlag == 1 ? cash::Expense() : cash::Income());
    rbMoney->setChecked(true);
    // Has to follow the Append and the INOUT value, so that the controls show the row as it was
    // filled and not as it stood at the change of state.
    Refresh();
    dbeDay->setFocus();
}

// Checks date, item and amount in that order, and the first one missing gets the focus. True means
// the row was posted; false covers no pending row, a missing value and a refused post. The dialog
// stays open either way, closing is up to the caller.
bool TfrmCashEdit::bcmdSaveClick()
{
    if (!Pending())
        return false;
    // An entry needs its date, its item and its amount: a row without them would be a
    // ledger line nobody can place or add up.
    const QString day = NormalizeDateText(dsCash_->AsString(QStringLiteral("INOUTDAY")));
    const bool expense = InoutFlag == 1;
    // The fraction is cut off before the test: 0.9 becomes 0 and counts as missing, 1.5 becomes 1
    // and passes. Only the side of the entry's own kind is looked at.
    const qint64 amount = qint64(dsCash_->AsFloat(expense ? QStringLiteral("OUTMONEY") : QStringLiteral("INMONEY")));
    QWidget *missing = nullptr;
    if (day.isEmpty())
        missing = dbeDay;
    else if (dsCash_->AsString(QStringLiteral("CASHITEM")).trimmed().isEmpty())
        missing = dbeItem;
    else if (amount == 0)
        missing = expense ? rxdbcOutMoney : rxdbcInMoney;
    if (missing) {
        ShowMessage(U("날짜, 계정, 금액은 반드시 입력되어야 합니다."), this);
        missing->setFocus();
        return false;
    }
    // These values are written only after the checks, so a refused entry keeps the date as the
    // user typed it.
    dsCash_->SetValue(QStringLiteral("INOUTDAY"), day);
    dsCash_->SetValue(QStringLiteral("INOUT"), expense ? cash::Expense() : cash::Income());
    dsCash_->SetValue(QStringLiteral("CASH"), PayMode());
    if (!dsCash_->Post()) {
        ShowDataSetError(dsCash_, this);
        return false;
    }
    return true;
}

// On a pending row the first press only cancels the changes and leaves the dialog open;
// UpdateButtons then turns the button into "닫기", and the next press closes.
void TfrmCashEdit::bcmdCloseClick()
{
    if (Pending() && bcmdClose->text() == U("취소")) {
        dsCash_->Cancel();
        UpdateButtons();
        return;
    }
    if (Pending() && !SettleInput(AskYesNo(SaveQuestionText(), this, U("확인")) ? SaveAnswer::Save : SaveAnswer::Drop))
        return;
    // Tells closeEvent that the question is settled, so it does not ask again.
    closing_ = true;
    accept();
}

// True means that nothing is pending any more and the caller may go on closing. A save that was
// refused and the answer Keep both give false and leave the window to the user. Drop works on the
// dataset directly, so one must be bound.
bool TfrmCashEdit::SettleInput(SaveAnswer answer)
{
    switch (answer) {
    case SaveAnswer::Save:
        return bcmdSaveClick();
    case SaveAnswer::Drop:
        dsCash_->Cancel();
        return true;
    case SaveAnswer::Keep:
        break;
    }
    return false;
}

bool TfrmCashEdit::HasUnsavedWork() const
{
    return Pending();
}

// Asks with three answers, while the dialog's own closing knows only yes and no. Keep leaves the
// row untouched; a drop or a successful save gives Done.
TUnsavedWork::Settled TfrmCashEdit::SettleUnsavedWork()
{
    const SaveAnswer answer = AskSave(SaveQuestionText(), this, U("확인"));
    if (answer == SaveAnswer::Keep)
        return Settled::KeptByUser;
    if (SettleInput(answer))
        return Settled::Done;
    // Refused by the save rules, it is the user's to mend now: the end waits, as for a kept
    // window. Not taken by the server (held, gone, its answer lost), it cannot be mended here.
    return dsCash_ && dsCash_->LastSqlError().isValid() ? Settled::NotSaved : Settled::KeptByUser;
}

// Saves without asking first, but under the same rules as the button: an incomplete entry still
// brings up its message and gives false.
bool TfrmCashEdit::SaveUnsavedWork()
{
    return SettleInput(SaveAnswer::Save);
}

QString TfrmCashEdit::UnsavedWorkName() const
{
    return U("금전출납 자료 추가/편집");
}

// Packs the row without changing it or the dataset. An ordinary new entry gets an empty oid, and a
// changed one its stored OID. Without an active dataset there is nothing to pack and the result is
// false.
bool TfrmCashEdit::DraftOfUnsavedWork(WorkDraft &draft) const
{
    if (!dsCash_ || !dsCash_->IsActive())
        return false;
    const bool inserting = dsCash_->GetState() == SqlDataSet::State::Insert;
    draft.kind = QStringLiteral("cash");
    draft.user = Dm ? Dm->UserSettings.user_id : QString();
    draft.title = U("금전출납 %1 %2").arg(dbeDay->text(), dbeItem->text());
    // A new entry whose save's commit answer was lost may be stored already: the draft keeps its
    // key, so that taken at the next opening it is looked for and not counted a second time.
    const bool maybeStored = inserting && dsCash_->InsertMaybeStored();
    const QString oid = inserting && !maybeStored ? QString() : dsCash_->AsString(QStringLiteral("OID"));
    draft.fields = QJsonObject{{QStringLiteral("oid"), oid},
                               {QStringLiteral("maybeStored"), maybeStored},
                               {QStringLiteral("inout"), InoutFlag},
                               {QStringLiteral("values"), workdraft::RowValues(*dsCash_)}};
    // Every value goes with it, for an entry deleted meanwhile that is entered again whole; onto
    // the stored entry only what was typed over it goes back, so that what another PC changed
    // since (its amount, its day) is not put back to what this PC had read.
    if (!inserting && !editStart_.isEmpty()) {
        QJsonArray typed;
        for (const QString &field : dsCash_->FieldNames()) {
            const QVariant now = dsCash_->Value(field);
            const QVariant read = editStart_.value(field);
            // A field left empty reads back as empty text from its control: nothing was typed.
            const bool same = (now.isNull() == read.isNull() && now == read)
                              || (read.isNull() && now.typeId() == QMetaType::QString && now.toString().isEmpty());
            if (!same)
                typed.append(field);
        }
        draft.fields.insert(QStringLiteral("typed"), typed);
    }
    return true;
}

void TfrmCashEdit::closeEvent(QCloseEvent *event)
{
    // Closing by the window's button asks as "닫기" does; kept as a draft at the program's end
    // already, the entry was asked for then.
    if (!closing_ && Pending() && !unsavedwork::KeptForTheEnd(this)
        && !SettleInput(AskYesNo(SaveQuestionText(), this, U("확인")) ? SaveAnswer::Save : SaveAnswer::Drop)) {
        // Reached when the answer was yes but the save did not succeed: the window stays, with the
        // entry still in it. Answering no cancels the row and lets the window close.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmCashEdit::keyPressEvent(QKeyEvent *event)
{
    // Qt's dialog would reject itself on Escape with the row still pending. Sent through the close
    // button instead, the first Escape cancels the changes and the second closes.
    if (event->key() == Qt::Key_Escape) {
        bcmdCloseClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmCashEdit::sbInoutdayClick()
{
    QString chosen;
    if (dsCash_ && pickDate(dbeDay->text(), chosen))
        SetFieldString(*dsCash_, QStringLiteral("INOUTDAY"), chosen);
    // The reload runs whether or not a date was chosen, so the edit shows what the row holds.
    dbeDay->Reload();
}

void TfrmCashEdit::sbCarddayClick()
{
    QString chosen;
    if (dsCash_ && pickDate(dbeCardday->text(), chosen))
        SetFieldString(*dsCash_, QStringLiteral("CASHDAY"), chosen);
    dbeCardday->Reload();
}

// Takes name, price and unit from the item list, which opens on the tab of the entry's kind.
void TfrmCashEdit::sbItemClick()
{
    if (!dsCash_)
        return;
    TfrmCashItem dialog(this);
    dialog.tcItem->setCurrentIndex(InoutFlag == 1 ? 1 : 0);
    if (!runItemDialog(dialog))
        return;
    SetFieldString(*dsCash_, QStringLiteral("CASHITEM"), dialog.ChosenName);
    SetFieldCurrency(*dsCash_, QStringLiteral("PRICE"), dialog.ChosenPrice);
    SetFieldString(*dsCash_, QStringLiteral("ITEMUNIT"), dialog.ChosenUnit);
    // Comes before the calculation because it also reloads the quantity box that RecalcAmount
    // reads. If an amount was typed by hand, the new price is shown but that amount stays.
    Refresh();
    RecalcAmount();
}

void TfrmCashEdit::sbSeekuserClick()
{
    QString oid, office, name;
    if (!dsCash_ || !chooseCustomer(oid, office, name))
        return;
    SetFieldString(*dsCash_, QStringLiteral("OFFICE"), office);
    SetFieldString(*dsCash_, QStringLiteral("NAME"), name);
    // The key is written along with the two texts, so that the row refers to the customer whose
    // name it shows.
    SetFieldString(*dsCash_, QStringLiteral("ADDROID"), oid);
    Refresh();
}

// Runs the dialog on the caller's dataset and returns when it is closed. It does nothing without a
// dataset or while another entry dialog is open. A given `run` takes the place of exec().
void OpenCashEntry(QWidget *owner, SqlDataSet *dataSet, int inoutFlag, bool withCustomerButton,
                   const std::function<void(TfrmCashEdit &)> &run)
{
    if (frmCashEdit || !dataSet)
        return;
    TfrmCashEdit dialog(owner);
    frmCashEdit = &dialog;
    dialog.Bind(dataSet);
    dialog.InoutFlag = inoutFlag;
    dialog.sbSeekuser->setVisible(withCustomerButton);
    if (run)
        run(dialog);
    else
        dialog.exec();
    const auto state = dataSet->GetState();
    // The dataset outlives the dialog, so a row still pending after the run is cancelled here;
    // otherwise the caller would get it back in the middle of an insert or edit.
    if (state == SqlDataSet::State::Insert || state == SqlDataSet::State::Edit)
        dataSet->Cancel();
    frmCashEdit = nullptr;
}
