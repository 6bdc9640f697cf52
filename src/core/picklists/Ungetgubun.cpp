/*
 * Lets the user add, rename, delete and reorder the entries of one list in table ITEMS.
 * EditItemList builds the dialog; showing it runs FormShow, which opens the rows sorted by SORTNO,
 * and done closes them again. Grid, text box and buttons work on the one dataset fqrItems: its
 * state decides which buttons are enabled, and its hooks fill in key, owner and order number
 * before a row is stored. OrderCounter carries the last known SORTNO from one append to the next,
 * while Renumber and Move rewrite the stored numbers.
 */
#include "core/picklists/Ungetgubun.h"

#include "core/users/Unrights.h"
#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/ui/Unmessage.h"
#include "core/settings/Unpathfunction.h"
#include "core/data/Unrecordoid.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Ungridlook.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

std::function<void(TfrmGetgubun &)> g_runner;

const QString kDoc = QStringLiteral("DOC");
const QString kSortNo = QStringLiteral("SORTNO");

} // namespace

void SetItemListEditorRunner(std::function<void(TfrmGetgubun &)> runner)
{
    g_runner = std::move(runner);
}

// The result counts pixels. With width 0 and maxLength 40 it is 280 + 40 = 320; with maxLength 20
// it is 180, raised to 250. A negative width adds nothing and also ends at 250.
int GetgubunEditorWidth(const ItemListRequest &request)
{
    int width = 0;
    if (request.width == 0)
        width = request.maxLength * 7;
    else if (request.width > 0)
        width = request.width;
    return std::max(width + 40, 250);
}

TfrmGetgubun::TfrmGetgubun(const ItemListRequest &request, QWidget *parent) : QDialog(parent), Request(request)
{
    setObjectName(QStringLiteral("frmGetgubun"));
    setWindowTitle(QString::fromUtf8("구분 항목 관리"));
    // A single border with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(250, 420);

    fqrItems = new SqlDataSet(Dm->fdbAddr, Dm->fdbAddr_update, QStringLiteral("ITEMS"),
                              {QStringLiteral("OID"), QStringLiteral("ITEMOID")}, this);
    fqrItems->OnNewRecord = [this](SqlDataSet &ds) { fqrItemsNewRecord(ds); };
    fqrItems->BeforePost = [this](SqlDataSet &ds) { return fqrItemsBeforePost(ds); };
    // Two PCs adding an entry in the same second can make the same key; the second insert
    // then takes a fresh one instead of failing.
    fqrItems->OnKeyConflict = [](SqlDataSet &ds) { ds.SetValue(QStringLiteral("OID"), NewRecordOid()); };
    // The handler uses the buttons created further down, so nothing before them may change the
    // dataset's state.
    connect(fqrItems, &SqlDataSet::StateChanged, this, [this] { dsItemsStateChange(); });

    dsItems = new DataSetModel(fqrItems, this);
    dsItems->SetColumns({{kDoc, QString::fromUtf8("계정(분류)")}});

    labTitle = new QLabel(this);
    labTitle->setObjectName(QStringLiteral("labTitle"));
    labTitle->setAlignment(Qt::AlignCenter);
    labTitle->setMinimumHeight(28);
    labTitle->setAutoFillBackground(true);

    rxdbgItems = new QTableView(this);
    rxdbgItems->setObjectName(QStringLiteral("rxdbgItems"));
    rxdbgItems->setModel(dsItems);
    SetupGrid(rxdbgItems);
    DrawGridCell(rxdbgItems, 0xFFF4D4, 0);
    // Must follow setModel, which gives the view a new selection model. This handler and the
    // CurrentChanged one below keep grid and dataset on the same row; each first compares the
    // rows, so that they don't set each other off without end.
    connect(rxdbgItems->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid() || current.row() == fqrItems->RecNo())
                    return;
                // An unsaved entry is saved or cancelled by its buttons, never by a click
                // elsewhere in the list.
                if (fqrItems->GetState() == SqlDataSet::State::Browse)
                    fqrItems->MoveTo(current.row());
                else if (fqrItems->RecNo() >= 0)
                    rxdbgItems->setCurrentIndex(dsItems->index(fqrItems->RecNo(), 0));
            });
    connect(fqrItems, &SqlDataSet::CurrentChanged, this, [this](int row) {
        if (row >= 0 && row < dsItems->rowCount() && rxdbgItems->currentIndex().row() != row)
            rxdbgItems->setCurrentIndex(dsItems->index(row, 0));
    });

    dbeDoc = new DbLineEdit(this);
    dbeDoc->setObjectName(QStringLiteral("dbeDoc"));
    dbeDoc->setAttribute(Qt::WA_InputMethodEnabled, true); // Korean input
    dbeDoc->Bind(fqrItems, kDoc);
    connect(dbeDoc, &QLineEdit::returnPressed, this, &TfrmGetgubun::NextComponent);

    sbUp = new QToolButton(this);
    sbUp->setObjectName(QStringLiteral("sbUp"));
    sbUp->setArrowType(Qt::UpArrow);
    sbDown = new QToolButton(this);
    sbDown->setObjectName(QStringLiteral("sbDown"));
    sbDown->setArrowType(Qt::DownArrow);
    connect(sbUp, &QToolButton::clicked, this, &TfrmGetgubun::sbUpClick);
    connect(sbDown, &QToolButton::clicked, this, &TfrmGetgubun::sbDownClick);

    pnMenu = new QWidget(this);
    pnMenu->setObjectName(QStringLiteral("pnMenu"));
    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), pnMenu);
        b->setObjectName(QLatin1String(name));
        // Otherwise Enter in the text box could also press one of these buttons, as dialogs do
        // with auto-default buttons.
        b->setAutoDefault(false);
        return b;
    };
    sbAppend = button("sbAppend", "추가");
    sbDelete = button("sbDelete", "삭제");
    sbSave = button("sbSave", "저장");
    bcmdClose = button("bcmdClose", "닫기");
    connect(sbAppend, &QPushButton::clicked, this, &TfrmGetgubun::sbAppendClick);
    connect(sbDelete, &QPushButton::clicked, this, &TfrmGetgubun::sbDeleteClick);
    connect(sbSave, &QPushButton::clicked, this, &TfrmGetgubun::sbSaveClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmGetgubun::bcmdCloseClick);
    auto *menu = new QHBoxLayout(pnMenu);
    menu->setContentsMargins(0, 0, 0, 0);
    for (QPushButton *b : {sbAppend, sbDelete, sbSave, bcmdClose})
        menu->addWidget(b);

    auto *side = new QVBoxLayout;
    side->addStretch();
    side->addWidget(sbUp);
    side->addWidget(sbDown);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(rxdbgItems, 1);
    middle->addLayout(side);
    auto *main = new QVBoxLayout(this);
    main->addWidget(labTitle);
    main->addLayout(middle, 1);
    main->addWidget(dbeDoc);
    main->addWidget(pnMenu);

    // No state change has been signalled yet, so the first captions and enabled flags are set by
    // hand.
    dsItemsStateChange();
}

TfrmGetgubun::~TfrmGetgubun() = default;

void TfrmGetgubun::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window. Running FormShow then would reopen the list under an entry being typed.
    if (!event->spontaneous())
        FormShow();
}

// QDialog brings Escape, the title bar's box and close() here too, so the dataset is closed
// whichever way the dialog ends.
void TfrmGetgubun::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TfrmGetgubun::ReportFailure()
{
    if (!fqrItems->LastErrorSilent() && !fqrItems->LastError().isEmpty())
        ShowMessage(fqrItems->LastError(), this);
}

bool TfrmGetgubun::OpenItems()
{
    // The sort order is what lets Move treat the row above or below as the next lower or higher
    // number.
    fqrItems->SetSelectSql(QStringLiteral("SELECT * FROM %1 \nWHERE itemoid = ? \nORDER BY sortno").arg(QStringLiteral("ITEMS")),
                           QVariantList{Request.listId});
    if (!fqrItems->Open()) {
        ReportFailure();
        return false;
    }
    // Last, RecordCount and the loops over rows need the whole list, not just the part read so
    // far.
    fqrItems->FetchAll();
    return true;
}

void TfrmGetgubun::FormShow()
{
    dbeDoc->SetMaxBytes(Request.maxLength);
    setWindowTitle(Request.title);

    const int width = GetgubunEditorWidth(Request);
    // The width is fixed before the move because centring uses it: an owner centred at (800, 500)
    // and an editor of 320 by 420 give the corner (640, 290).
    setFixedWidth(width);
    if (const QWidget *owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect over = owner->frameGeometry();
        move(over.center() - QPoint(width / 2, height() / 2));
    }
    rxdbgItems->setColumnWidth(0, width - 78);
    labTitle->setText(Request.title);
    ApplyGridFont(rxdbgItems);

    if (OpenItems()) {
        // Stands for an empty list, whose first entry therefore gets 3.
        OrderCounter = 2;
        if (!fqrItems->IsEmpty()) {
            // Rows come sorted by SORTNO, so the last one holds the number to continue from.
            fqrItems->Last();
            OrderCounter = fqrItems->AsInteger(kSortNo);
            // Lists filled without order numbers: number them in the order they come.
            if (OrderCounter <= 1)
                Renumber();
            fqrItems->First();
        }
    }

    const bool administrator = Rights::Of(Dm->UserSettings).Administrator();
    pnMenu->setVisible(administrator);
    dbeDoc->setReadOnly(!administrator);
}

void TfrmGetgubun::FormClose()
{
    if (fqrItems->IsActive())
        fqrItems->Close();
}

// Gives the rows 2, 3, 4 and so on in their present order, one Post per row, and leaves
// OrderCounter at the last number written. The first failure stops it, with the rows before it
// already stored. The current row is not restored: FormShow goes to the first row afterwards, Move
// to its bookmark.
bool TfrmGetgubun::Renumber()
{
    fqrItems->FetchAll();
    int number = 2;
    for (int row = 0; row < fqrItems->RecordCount(); ++row) {
        fqrItems->MoveTo(row);
        if (!fqrItems->Edit() || !fqrItems->SetValue(kSortNo, number) || !fqrItems->Post()) {
            ReportFailure();
            fqrItems->Cancel();
            return false;
        }
        OrderCounter = number++;
    }
    return fqrItems->Refresh();
}

// True when each number is greater than the one before: 2, 3, 5 passes, 2, 3, 3 does not. Lists of
// one row or none pass. Values are read by row index, so the current row stays put.
bool TfrmGetgubun::OrderIsDistinct()
{
    fqrItems->FetchAll();
    const int column = fqrItems->FieldIndex(kSortNo);
    for (int row = 1; row < fqrItems->RecordCount(); ++row) {
        if (fqrItems->ValueAt(row, column).toInt() <= fqrItems->ValueAt(row - 1, column).toInt())
            return false;
    }
    return true;
}

// MAX over no rows is NULL, which reads as 0. A failed query gives 0 as well, and the caller then
// goes on from OrderCounter alone.
int TfrmGetgubun::HighestStoredOrder()
{
    QSqlQuery q(Dm->fdbAddr_update);
    q.prepare(QStringLiteral("SELECT MAX(SORTNO) FROM ITEMS WHERE ITEMOID = ?"));
    q.addBindValue(Request.listId);
    if (q.exec() && q.next())
        return q.value(0).toInt();
    return 0;
}

// While an entry is being changed only saving or cancelling is offered. The caption of bcmdClose
// must follow the same two states that bcmdCloseClick tests, as that button cancels in them and
// closes otherwise.
void TfrmGetgubun::dsItemsStateChange()
{
    const SqlDataSet::State state = fqrItems->GetState();
    const bool changing = state == SqlDataSet::State::Edit || state == SqlDataSet::State::Insert;
    sbAppend->setEnabled(!changing);
    sbDelete->setEnabled(!changing);
    sbSave->setEnabled(changing);
    if (changing) {
        bcmdClose->setText(QString::fromUtf8("취소"));
        bcmdClose->setIcon(QIcon(GetExeRelativePath(QStringLiteral(".\\System\\sb_undo_16x16.bmp"))));
    } else {
        bcmdClose->setText(QString::fromUtf8("닫기"));
        bcmdClose->setIcon(QIcon(GetExeRelativePath(QStringLiteral(".\\System\\sb_exit_16x16.bmp"))));
    }
}

void TfrmGetgubun::sbAppendClick()
{
    if (!fqrItems->IsActive())
        return;
    dbeDoc->setFocus();
    // The new entry is shown where it will stand: its number puts it last.
    if (!fqrItems->Append())
        ReportFailure();
}

// The remaining numbers are not closed up: 2, 3, 4 without the middle entry stays 2, 4. Move copes
// with gaps because it exchanges stored numbers instead of calculating new ones.
void TfrmGetgubun::sbDeleteClick()
{
    if (!fqrItems->IsActive() || fqrItems->IsEmpty())
        return;
    if (!AskYesNo(QString::fromUtf8("삭제된 자료는 복구가 불가능합니다. \n삭제 하시겠습니까 ?"), this,
                  QString::fromUtf8("확인")))
        return;
    if (!fqrItems->Delete())
        ReportFailure();
}

// Also reached by Enter in the text box, hence the state test. Empty text is not saved and leaves
// the entry open. After a failed Post there is no Cancel here, so this method does not discard
// what was typed.
void TfrmGetgubun::sbSaveClick()
{
    if (dbeDoc->text().isEmpty())
        return;
    const SqlDataSet::State state = fqrItems->GetState();
    if (state != SqlDataSet::State::Edit && state != SqlDataSet::State::Insert)
        return;
    if (!fqrItems->Post())
        ReportFailure();
}

void TfrmGetgubun::NextComponent()
{
    sbSaveClick();
}

// ITEMOID must be the id OpenItems selects by, or the entry would be missing from the list when it
// is next read. SORTNO is left to fqrItemsBeforePost, so that it is chosen as late as possible.
void TfrmGetgubun::fqrItemsNewRecord(SqlDataSet &ds)
{
    ds.SetValue(QStringLiteral("OID"), NewRecordOid());
    // Counts entries begun, including those cancelled later.
    ++OidCounter;
    ds.SetValue(QStringLiteral("OFFICEID"), Dm->UserSettings.officeid);
    ds.SetValue(QStringLiteral("USERID"), Dm->UserSettings.user_id);
    ds.SetValue(QStringLiteral("ITEMOID"), Request.listId);
}

bool TfrmGetgubun::fqrItemsBeforePost(SqlDataSet &ds)
{
    // The list's own limit, which is shorter than the column for most lists.
    const QString doc = ds.AsString(kDoc);
    const QString cut = CutToBytes(doc, Request.maxLength);
    if (cut != doc)
        ds.SetValue(kDoc, cut);
    // Edited rows keep the number they carry, which Renumber and Move depend on when they post a
    // new SORTNO.
    if (ds.GetState() == SqlDataSet::State::Insert) {
        // A new entry comes last, also behind entries another PC added since the list was
        // opened.
        OrderCounter = std::max(OrderCounter, HighestStoredOrder()) + 1;
        ds.SetValue(kSortNo, OrderCounter);
    }
    return true;
}

// Swaps the SORTNO of the current entry with that of its neighbour, then reads the list again.
// With 2, 3, 4 and the middle entry moved up, the first row is given 3 and the middle one 2.
void TfrmGetgubun::Move(bool up)
{
    // Only a saved list is reordered: moving must not save an entry still being typed.
    if (!fqrItems->IsActive() || fqrItems->GetState() != SqlDataSet::State::Browse || fqrItems->IsEmpty())
        return;
    fqrItems->FetchAll();
    const int neighbour = fqrItems->RecNo() + (up ? -1 : 1);
    if (neighbour < 0 || neighbour >= fqrItems->RecordCount())
        return;
    // Taken before Renumber, which walks through the rows and so loses the current one.
    const SqlDataSet::Bookmark moved = fqrItems->GetBookmark();
    // Entries sharing a number cannot trade numbers; the list is numbered afresh first.
    if (!OrderIsDistinct()) {
        if (!Renumber() || !fqrItems->GotoBookmark(moved))
            return;
    }
    // Row and number are read only now, since Renumber may have changed both.
    const int row = fqrItems->RecNo();
    const int a = fqrItems->AsInteger(kSortNo);

    fqrItems->MoveTo(row + (up ? -1 : 1));
    if (!fqrItems->Edit()) {
        ReportFailure();
        return;
    }
    // The neighbour's number has to be kept before it is overwritten, as the second half of the
    // swap needs it.
    const int b = fqrItems->AsInteger(kSortNo);
    fqrItems->SetValue(kSortNo, a);
    if (!fqrItems->Post()) {
        ReportFailure();
        fqrItems->Cancel();
        return;
    }
    fqrItems->MoveTo(row);
    if (!fqrItems->Edit()) {
        ReportFailure();
        return;
    }
    fqrItems->SetValue(kSortNo, b);
    if (!fqrItems->Post()) {
        ReportFailure();
        fqrItems->Cancel();
    }

    // The rows still stand in their old places; reading them again sorts them by the new numbers,
    // and the bookmark finds the moved entry.
    fqrItems->Close();
    if (OpenItems())
        fqrItems->GotoBookmark(moved);
}

void TfrmGetgubun::sbUpClick()
{
    Move(true);
}

void TfrmGetgubun::sbDownClick()
{
    Move(false);
}

// During a change the first click only cancels the entry, and a second one closes the dialog.
void TfrmGetgubun::bcmdCloseClick()
{
    Result = 0;
    const SqlDataSet::State state = fqrItems->GetState();
    if (state == SqlDataSet::State::Edit || state == SqlDataSet::State::Insert) {
        fqrItems->Cancel();
        return;
    }
    close();
}

// The editor lives on the stack, so a runner must be finished with it when it returns.
int EditItemList(const ItemListRequest &request, int mode, QWidget *owner)
{
    Q_UNUSED(mode);
    TfrmGetgubun editor(request, owner);
    if (g_runner)
        g_runner(editor);
    else
        editor.exec();
    return editor.Result;
}
