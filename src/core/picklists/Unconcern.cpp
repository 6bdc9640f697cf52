/*
 * Runs a modal editor for relation texts on two levels, kept in the tables CONCERN1 and CONCERN2
 * and shown side by side. Each level is a chain of dataset, model, grid and line edit, and the
 * signals of the level-1 dataset drive the second half: a move or a change there closes the
 * level-2 dataset and reopens it with a condition built from the current level-1 text. The levels
 * are tied by that text and not by a key, so renaming or deleting a level-1 row has to deal with
 * the level-2 rows too. The datasets are opened when the window is shown, not in the constructor.
 */
#include "core/picklists/Unconcern.h"

#include "core/data/Undatasetmodel.h"
#include "core/ui/Undbedit.h"
#include "core/data/Undm.h"
#include "core/ui/Unmessage.h"
#include "core/data/Unrecordoid.h"
#include "core/data/Unsubdatabase.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Ungridlook.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

TfrmConcern *frmConcern = nullptr;

namespace {

// While this is empty, ShowConcernEditor falls back to exec().
std::function<void(TfrmConcern &)> g_runner;

// Both tables have a CONCERN1 column: in the table CONCERN1 it is the category's own text, in
// CONCERN2 the copy that ties a row to its category. The two names are also the keys for the
// captions in FormShow.
const QString kConcern1 = QStringLiteral("CONCERN1");
const QString kConcern2 = QStringLiteral("CONCERN2");

// Null, "" and a text of spaces all count as blank, the same texts that StoreBlankAsNull writes as
// NULL.
bool IsBlank(const QVariant &value)
{
    return value.isNull() || value.toString().trimmed().isEmpty();
}

// True while a row holds input that is not yet posted. Inactive gives false just as Browse does,
// so a false result does not mean that the dataset is open.
bool IsChanging(const SqlDataSet *ds)
{
    return ds->GetState() == SqlDataSet::State::Edit || ds->GetState() == SqlDataSet::State::Insert;
}

// Empty texts are stored as NULL in both tables, so "no level-1 value" has one spelling in
// rows written here.
bool StoreBlankAsNull(SqlDataSet &ds)
{
    // Set as the BeforePost hook of both datasets, so it goes through the whole row and not just
    // the edited field.
    for (const QString &field : ds.FieldNames()) {
        const QVariant v = ds.Value(field);
        // The type test leaves numbers and other non-text values alone. Trimming serves the test
        // only: "   " becomes NULL, while "A " is stored with its space.
        if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty())
            ds.SetValue(field, QVariant());
    }
    return true;
}

// Keeps a grid's current row and its dataset's cursor together. A click elsewhere in the list
// while a row is being typed does not move (and so does not save) it.
void LinkGrid(QTableView *grid, DataSetModel *model, SqlDataSet *ds)
{
    // The selection model exists only once the grid has its model, so LinkGrid must be called
    // after setModel.
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, grid,
                     [grid, model, ds](const QModelIndex &current) {
                         // The two connections here call each other. The equal-row test ends that
                         // circle: after MoveTo the dataset reports the row the grid is already
                         // on, and nothing more happens.
                         if (!current.isValid() || current.row() == ds->RecNo())
                             return;
                         // Only in Browse does the dataset follow the grid. In any other state the
                         // grid is put back on the dataset's row, provided the model has a row of
                         // that number.
                         if (ds->GetState() == SqlDataSet::State::Browse)
                             ds->MoveTo(current.row());
                         else if (ds->RecNo() >= 0 && ds->RecNo() < model->rowCount())
                             grid->setCurrentIndex(model->index(ds->RecNo(), 0));
                     });
    // The other direction: moves made by the dataset itself, such as after a delete or a reload,
    // bring the grid along.
    QObject::connect(ds, &SqlDataSet::CurrentChanged, grid, [grid, model](int row) {
        if (row >= 0 && row < model->rowCount() && grid->currentIndex().row() != row)
            grid->setCurrentIndex(model->index(row, 0));
    });
}

} // namespace

Concern2Selection Concern2SelectionFor(bool level1Empty, const QString &level1Value)
{
    // Without level-1 rows the list is empty; a condition that matches no row at all, so that
    // no stored text can ever stand in for "nothing".
    if (level1Empty)
        return {QStringLiteral("1 = 0"), {}};
    // Comparing with = would miss the NULL rows, because in SQL NULL equals nothing, not even
    // NULL. Blank texts therefore need a condition of their own.
    if (level1Value.trimmed().isEmpty())
        return {QStringLiteral("CONCERN1 IS NULL OR CONCERN1 = ''"), {}};
    // The text is bound and not written into the SQL, so an apostrophe in it needs no doubling. It
    // is bound untrimmed: " A" finds the rows stored as " A".
    return {QStringLiteral("CONCERN1 = ?"), {level1Value}};
}

void SetConcernEditorRunner(std::function<void(TfrmConcern &)> runner)
{
    g_runner = std::move(runner);
}

void ShowConcernEditor(QWidget *owner)
{
    // exec() runs its own event loop, so a second call can arrive while the first is still
    // waiting. The global pointer is what stops it.
    if (frmConcern)
        return; // already open
    // Set before the editor runs, so that code called while it is open finds it through the
    // global.
    frmConcern = new TfrmConcern(owner);
    if (g_runner)
        g_runner(*frmConcern);
    else
        frmConcern->exec();
    // Deletes through the global and not through a local copy: had the editor been destroyed while
    // shown, for example with its owner, the destructor would have set the pointer to null and
    // this delete would do nothing.
    delete frmConcern;
    frmConcern = nullptr;
}

// Builds from the inside out: datasets, models, grids, edits, buttons, layout. The handlers that
// reload level 2 and switch the buttons are connected last, because they use the objects made
// before them.
TfrmConcern::TfrmConcern(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmConcern"));
    setWindowTitle(QString::fromUtf8("관계"));
    // A dialog border without title-bar buttons: "닫기" is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(560, 420);

    fqrConcern1 = new SqlDataSet(Dm->fdbAddr, Dm->fdbAddr_update, QStringLiteral("CONCERN1"), {QStringLiteral("OID")}, this);
    fqrConcern1->SetSelectSql(QStringLiteral("SELECT * FROM CONCERN1 \nORDER BY CONCERN1"));
    fqrConcern1->OnNewRecord = [this](SqlDataSet &ds) { fqrConcern1NewRecord(ds); };
    fqrConcern1->BeforePost = StoreBlankAsNull;
    // Runs after the row is stored, so a refused rename never reaches the level-2 rows.
    fqrConcern1->AfterPost = [this](SqlDataSet &) { CarryLevel2Rows(); };
    // A clash of keys is answered with a fresh OID in the same row, so the user's text is kept.
    // OidCounter is not raised for it.
    fqrConcern1->OnKeyConflict = [](SqlDataSet &ds) { ds.SetValue(QStringLiteral("OID"), NewRecordOid()); };

    // No SELECT is set here: it depends on the current level-1 row, and dsConcern1DataChange sets
    // it before each opening.
    fqrConcern2 = new SqlDataSet(Dm->fdbAddr, Dm->fdbAddr_update, QStringLiteral("CONCERN2"), {QStringLiteral("OID")}, this);
    fqrConcern2->OnNewRecord = [this](SqlDataSet &ds) { fqrConcern2NewRecord(ds); };
    fqrConcern2->BeforePost = StoreBlankAsNull;
    fqrConcern2->OnKeyConflict = [](SqlDataSet &ds) { ds.SetValue(QStringLiteral("OID"), NewRecordOid()); };

    dsConcern1 = new DataSetModel(fqrConcern1, this);
    dsConcern1->SetColumns({{kConcern1, kConcern1}});
    dsConcern2 = new DataSetModel(fqrConcern2, this);
    dsConcern2->SetColumns({{kConcern2, kConcern2}});

    auto grid = [this](const char *name, DataSetModel *model) {
        auto *g = new QTableView(this);
        g->setObjectName(QLatin1String(name));
        g->setModel(model);
        SetupGrid(g, {.stretchLast = true});
        // There is a single column and the label above the grid names it, so a header would only
        // repeat it.
        g->horizontalHeader()->hide();
        DrawGridCell(g, 0xFFF4D4, 0);
        return g;
    };
    dgConcern1 = grid("dgConcern1", dsConcern1);
    dgConcern2 = grid("dgConcern2", dsConcern2);
    LinkGrid(dgConcern1, dsConcern1, fqrConcern1);
    LinkGrid(dgConcern2, dsConcern2, fqrConcern2);

    N11 = new QAction(QString::fromUtf8("관계(1) 없는 관계(2)의 모든 삭제하기"), dgConcern2);
    N11->setObjectName(QStringLiteral("N11"));
    // With this policy Qt builds the context menu from the grid's own actions, so adding N11 is
    // enough to offer it on a right click.
    dgConcern2->setContextMenuPolicy(Qt::ActionsContextMenu);
    dgConcern2->addAction(N11);
    connect(N11, &QAction::triggered, this, &TfrmConcern::N11Click);

    labConcern1 = new QLabel(QString::fromUtf8("▒ 관계(1) ▒"), this);
    labConcern1->setObjectName(QStringLiteral("labConcern1"));
    labConcern2 = new QLabel(QString::fromUtf8("▒  관계(2)  ▒"), this);
    labConcern2->setObjectName(QStringLiteral("labConcern2"));

    dbeConcern1 = new DbLineEdit(this);
    dbeConcern1->setObjectName(QStringLiteral("dbeConcern1"));
    // Lets an input method compose text in the field, which typing Hangul needs.
    dbeConcern1->setAttribute(Qt::WA_InputMethodEnabled, true);
    dbeConcern1->Bind(fqrConcern1, kConcern1);
    dbeConcern1->SetMaxBytes(20);
    connect(dbeConcern1, &QLineEdit::returnPressed, this, &TfrmConcern::dbeConcern1KeyPress);

    dbeConcern2 = new DbLineEdit(this);
    dbeConcern2->setObjectName(QStringLiteral("dbeConcern2"));
    dbeConcern2->setAttribute(Qt::WA_InputMethodEnabled, true);
    dbeConcern2->Bind(fqrConcern2, kConcern2);
    dbeConcern2->SetMaxBytes(40);
    // Typing into the level-2 field has to pass the same check as its add button, or a change
    // could begin there while level 1 still has one unsaved.
    dbeConcern2->BeforeEditStart = [this] { return Concern2MayStart(); };
    connect(dbeConcern2, &QLineEdit::returnPressed, this, &TfrmConcern::dbeConcern2KeyPress);

    auto button = [this](const char *name, const char *hint) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(QString::fromUtf8(hint));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    sbAppend1 = button("sbAppend1", "추가");
    sbDelete1 = button("sbDelete1", "삭제");
    sbCancel1 = button("sbCancel1", "취소");
    sbSave1 = button("sbSave1", "저장");
    sbAppend2 = button("sbAppend2", "추가");
    sbDelete2 = button("sbDelete2", "삭제");
    sbCancel2 = button("sbCancel2", "취소");
    sbSave2 = button("sbSave2", "저장");
    connect(sbAppend1, &QToolButton::clicked, this, &TfrmConcern::sbAppend1Click);
    connect(sbDelete1, &QToolButton::clicked, this, &TfrmConcern::sbDlete1Click);
    connect(sbCancel1, &QToolButton::clicked, this, &TfrmConcern::sbCancel1Click);
    connect(sbSave1, &QToolButton::clicked, this, &TfrmConcern::sbSave1Click);
    connect(sbAppend2, &QToolButton::clicked, this, &TfrmConcern::sbAppend2Click);
    connect(sbDelete2, &QToolButton::clicked, this, &TfrmConcern::sbDelete2Click);
    connect(sbCancel2, &QToolButton::clicked, this, &TfrmConcern::sbCancel2Click);
    connect(sbSave2, &QToolButton::clicked, this, &TfrmConcern::sbSave2Click);

    bcmdClose = new QPushButton(QString::fromUtf8("닫기"), this);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    // A push button in a dialog is an auto-default button unless told otherwise, and Enter would
    // press it. Enter saves in the two line edits here, so without this line it would close the
    // window as well.
    bcmdClose->setAutoDefault(false);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmConcern::bcmdCloseClick);

    // Lays out one level. The stretch of 1 gives the grid all spare height, and the stretch at the
    // end of the row keeps the buttons to the left.
    auto half = [](QLabel *label, QTableView *g, DbLineEdit *edit, std::initializer_list<QToolButton *> buttons) {
        auto *column = new QVBoxLayout;
        column->addWidget(label);
        column->addWidget(g, 1);
        column->addWidget(edit);
        auto *row = new QHBoxLayout;
        for (QToolButton *b : buttons)
            row->addWidget(b);
        row->addStretch();
        column->addLayout(row);
        return column;
    };
    auto *halves = new QHBoxLayout;
    halves->addLayout(half(labConcern1, dgConcern1, dbeConcern1, {sbAppend1, sbDelete1, sbCancel1, sbSave1}));
    halves->addLayout(half(labConcern2, dgConcern2, dbeConcern2, {sbAppend2, sbDelete2, sbCancel2, sbSave2}));
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(bcmdClose);
    auto *main = new QVBoxLayout(this);
    main->addLayout(halves, 1);
    main->addLayout(bottom);

    // The level-2 list follows the current level-1 row: its moves, its data, the start of an
    // insert or edit, a save and a cancel.
    connect(fqrConcern1, &SqlDataSet::CurrentChanged, this, [this] { dsConcern1DataChange(); });
    connect(fqrConcern1, &SqlDataSet::RowChanged, this, [this] { dsConcern1DataChange(); });
    connect(fqrConcern1, &SqlDataSet::StateChanged, this, [this](SqlDataSet::State state) {
        // The old text and the OID are noted when the edit begins, because after the post the
        // dataset holds only the new text. CarryLevel2Rows compares the two.
        if (state == SqlDataSet::State::Edit) {
            renamedFrom_ = fqrConcern1->Value(kConcern1);
            renamedOid_ = fqrConcern1->Value(QStringLiteral("OID"));
        } else if (state == SqlDataSet::State::Insert) {
            // A new row has no former text. Clearing both keeps an earlier edit that was cancelled
            // from passing for a rename when this row is posted.
            renamedFrom_.clear();
            renamedOid_.clear();
        }
        dsConcern1StateChange();
        // When level 1 closes there is nothing to select by, and FormClose has already closed
        // level 2.
        if (state != SqlDataSet::State::Inactive)
            dsConcern1DataChange();
    });
    connect(fqrConcern2, &SqlDataSet::StateChanged, this, [this] { dsConcern2StateChange(); });

    // No state signal has arrived yet, so the buttons get their first enabled or disabled state by
    // hand.
    dsConcern1StateChange();
    dsConcern2StateChange();
}

TfrmConcern::~TfrmConcern()
{
    // The comparison leaves the global alone when it points to some other editor.
    if (frmConcern == this)
        frmConcern = nullptr;
}

void TfrmConcern::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. Only a show made by the program loads the data.
    if (!event->spontaneous())
        FormShow();
}

void TfrmConcern::closeEvent(QCloseEvent *event)
{
    // A close request from the window system, such as Alt+F4, arrives here. It is turned down
    // until bcmdCloseClick has set closing_.
    if (!closing_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmConcern::reject()
{
    // Neither Escape nor the window frame closes the editor.
    if (closing_) {
        // The datasets are closed before the dialog ends, while the grids and edits bound to them
        // still exist.
        FormClose();
        QDialog::reject();
    }
}

void TfrmConcern::ReportFailure(SqlDataSet *ds)
{
    // Called after a dataset method has returned false. An error marked silent, or one without a
    // text, shows no message box.
    if (!ds->LastErrorSilent() && !ds->LastError().isEmpty())
        ShowMessage(ds->LastError(), this);
}

void TfrmConcern::FormShow()
{
    // The IsActive tests let this run again on a later show without reopening what is open.
    // Opening level 1 normally loads level 2 through its signals.
    if (!fqrConcern1->IsActive() && !fqrConcern1->Open())
        ReportFailure(fqrConcern1);
    // Covers the case that no signal has loaded level 2. If level 1 failed to open,
    // dsConcern1DataChange returns early and both lists stay closed.
    if (!fqrConcern2->IsActive())
        dsConcern1DataChange();
    const FieldTitleTable &titles = Dm->UserSettings.field_titles;
    labConcern1->setText(FieldCaption(titles, kConcern1));
    labConcern2->setText(FieldCaption(titles, kConcern2));
    ApplyGridFont(dgConcern1);
    ApplyGridFont(dgConcern2);
}

void TfrmConcern::FormClose()
{
    // Level 2 goes first because its rows are selected by the current level-1 row. Signals sent
    // while level 1 closes then find it closed already.
    fqrConcern2->Close();
    fqrConcern1->Close();
}

void TfrmConcern::bcmdCloseClick()
{
    // Must come before reject(), which does nothing while the flag is false.
    closing_ = true;
    reject();
}

void TfrmConcern::dsConcern1DataChange()
{
    // An unsaved level-2 row belongs to the level-1 row that was current before, so it is
    // discarded and not carried over into the new list.
    if (IsChanging(fqrConcern2))
        fqrConcern2->Cancel();
    fqrConcern2->Close();
    // Level 2 stays closed when level 1 is, and Concern2MayStart then refuses any input there.
    if (!fqrConcern1->IsActive())
        return;
    const Concern2Selection selection =
        Concern2SelectionFor(fqrConcern1->IsEmpty(), fqrConcern1->AsString(kConcern1));
    // The condition can contain an OR and is put in without brackets. That works while it is the
    // whole WHERE clause; a further AND would need brackets around it.
    fqrConcern2->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, CONCERN1, CONCERN2 \nFROM CONCERN2\nWHERE ") +
                                  selection.where + QStringLiteral(" \nORDER BY CONCERN2 "),
                              selection.values);
    if (!fqrConcern2->Open())
        ReportFailure(fqrConcern2);
}

void TfrmConcern::dsConcern1StateChange()
{
    // Adding and deleting are offered only outside a change, saving and cancelling only during
    // one, so the two pairs are never enabled together.
    const bool changing = IsChanging(fqrConcern1);
    sbAppend1->setEnabled(!changing);
    sbDelete1->setEnabled(!changing);
    sbCancel1->setEnabled(changing);
    sbSave1->setEnabled(changing);
}

void TfrmConcern::dsConcern2StateChange()
{
    // The same rule for level 2, judged by its own dataset alone.
    const bool changing = IsChanging(fqrConcern2);
    sbAppend2->setEnabled(!changing);
    sbDelete2->setEnabled(!changing);
    sbCancel2->setEnabled(changing);
    sbSave2->setEnabled(changing);
}

void TfrmConcern::fqrConcern1NewRecord(SqlDataSet &ds)
{
    ds.SetValue(QStringLiteral("OID"), NewRecordOid());
    ++OidCounter;
    ds.SetValue(QStringLiteral("OFFICEID"), Dm->UserSettings.officeid);
    ds.SetValue(QStringLiteral("USERID"), Dm->UserSettings.user_id);
}

void TfrmConcern::fqrConcern2NewRecord(SqlDataSet &ds)
{
    ds.SetValue(QStringLiteral("OID"), NewRecordOid());
    ++OidCounter;
    // This copy is the new row's only tie to its category. Value is used and not AsString, so a
    // NULL level-1 text is passed on as NULL.
    ds.SetValue(kConcern1, fqrConcern1->Value(kConcern1));
    ds.SetValue(QStringLiteral("OFFICEID"), Dm->UserSettings.officeid);
    ds.SetValue(QStringLiteral("USERID"), Dm->UserSettings.user_id);
}

bool TfrmConcern::Concern2MayStart()
{
    // Only one list has an unsaved change at a time: a level-1 change still being typed is
    // discarded, and that reloads the level-2 list, so this attempt ends there.
    if (IsChanging(fqrConcern1)) {
        fqrConcern1->Cancel();
        return false;
    }
    // A level-2 row needs a level-1 row to belong to and an open list to go into.
    return fqrConcern1->IsActive() && !fqrConcern1->IsEmpty() && fqrConcern2->IsActive();
}

void TfrmConcern::sbAppend1Click()
{
    if (!fqrConcern1->IsActive())
        return;
    dbeConcern1->setFocus();
    if (!fqrConcern1->Append())
        ReportFailure(fqrConcern1);
}

void TfrmConcern::sbAppend2Click()
{
    // Tested ahead of Concern2MayStart, which may discard a level-1 change. Without a category the
    // click ends before that.
    if (!fqrConcern1->IsActive() || fqrConcern1->IsEmpty())
        return;
    if (!Concern2MayStart())
        return;
    dbeConcern2->setFocus();
    if (!fqrConcern2->Append())
        ReportFailure(fqrConcern2);
}

void TfrmConcern::sbSave1Click()
{
    // An empty field is not saved, but the test does not trim: a single space goes on to Post,
    // where StoreBlankAsNull turns it into NULL. Enter comes here too, so the state test is needed
    // although the button is disabled outside a change.
    if (dbeConcern1->text().isEmpty() || !IsChanging(fqrConcern1))
        return;
    if (!fqrConcern1->Post())
        ReportFailure(fqrConcern1);
}

void TfrmConcern::sbSave2Click()
{
    if (dbeConcern2->text().isEmpty() || !IsChanging(fqrConcern2))
        return;
    if (!fqrConcern2->Post())
        ReportFailure(fqrConcern2);
}

void TfrmConcern::dbeConcern1KeyPress()
{
    sbSave1Click();
}

void TfrmConcern::dbeConcern2KeyPress()
{
    sbSave2Click();
}

void TfrmConcern::sbCancel1Click()
{
    // Cancelling changes the dataset's state, and the handler of that signal reloads the level-2
    // list for the restored text.
    if (IsChanging(fqrConcern1))
        fqrConcern1->Cancel();
}

void TfrmConcern::sbCancel2Click()
{
    if (IsChanging(fqrConcern2))
        fqrConcern2->Cancel();
}

// Counts the other rows with the same text. With rows 1 and 2 both "A", asking for "A" and OID 1
// counts one and gives true; with row 2 gone it counts none and gives false. On true both callers
// leave the level-2 rows alone.
bool TfrmConcern::Level1TextSharedByAnotherRow(const QVariant &text, const QVariant &oid)
{
    QSqlQuery q(Dm->fdbAddr_update);
    if (IsBlank(text)) {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM CONCERN1 WHERE (CONCERN1 IS NULL OR CONCERN1 = '') AND OID <> ?"));
        q.addBindValue(oid);
    } else {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM CONCERN1 WHERE CONCERN1 = ? AND OID <> ?"));
        // The values are bound by position, so the text must come before the OID.
        q.addBindValue(text);
        q.addBindValue(oid);
    }
    if (!q.exec() || !q.next()) {
        // Unknown: keep the level-2 rows rather than lose them.
        ReportDatabaseError(q.lastError());
        return true;
    }
    return q.value(0).toInt() > 0;
}

void TfrmConcern::CarryLevel2Rows()
{
    // A renamed category takes its level-2 rows along; otherwise they would stay under a text
    // that no category shows any more, out of reach of this editor. When another category of
    // the old text remains they stay with it.
    const QVariant from = renamedFrom_;
    // Both notes are copied and cleared at once, so each serves a single post. The locals also
    // stay valid if the window goes away during the update below.
    const QVariant oid = renamedOid_;
    renamedFrom_.clear();
    renamedOid_.clear();
    // A null OID means an insert and not a rename. A blank former text carries nothing: going from
    // NULL to "A" leaves the level-2 rows without a level-1 text where they are.
    if (oid.isNull() || IsBlank(from))
        return;
    const QVariant to = fqrConcern1->Value(kConcern1);
    // Going from "A" to "B" moves the rows holding "A" to "B", unless another category still reads
    // "A".
    if (to.toString() == from.toString() || Level1TextSharedByAnotherRow(from, oid))
        return;
    // The rows' change runs aside and may wait for another PC holding one of them; the window
    // may be gone when it is over.
    const QPointer<TfrmConcern> self(this);
    const bool carried = UpdateColumn(Dm->fdbAddr_update, QStringLiteral("CONCERN2"),
                                      SqlCondition(QStringLiteral("CONCERN1 = ?"), {from}), kConcern1,
                                      IsBlank(to) ? QVariant() : to);
    // After the update no member may be touched before this test, since the object itself may be
    // gone.
    if (!self)
        return;
    // The rows did not go along (stopped, or refused by the server): the category takes its old
    // text back, so that it keeps its rows and the rename is undone whole.
    if (!carried && fqrConcern1->Value(QStringLiteral("OID")) == oid && fqrConcern1->Edit()) {
        // Reached only if the renamed row is still the current one, so the old text cannot land in
        // a different category.
        fqrConcern1->SetValue(kConcern1, from);
        if (!fqrConcern1->Post())
            ReportFailure(fqrConcern1);
    }
    // Reloads by whichever text the category has now, the new one or the restored one.
    dsConcern1DataChange();
}

void TfrmConcern::sbDlete1Click()
{
    if (!AskYesNo(QString::fromUtf8("[관계1] 부분을 삭제할 경우 [관계1]의 [관계2]부분도 모두 삭제됩니다.\n"
                                    "[관계1]을 삭제하시겠습니까 ? "),
                  this, QString::fromUtf8("확인")))
        return;
    // Tested after the question and not before, so that the answer is applied to the state as it
    // is once the message box has closed.
    if (!fqrConcern1->IsActive() || fqrConcern1->IsEmpty() || IsChanging(fqrConcern1))
        return;
    // The level-2 rows go with the category, unless another category of the same text still
    // holds them.
    if (!Level1TextSharedByAnotherRow(fqrConcern1->Value(kConcern1), fqrConcern1->Value(QStringLiteral("OID")))) {
        // Reloads first, so the loop below works on the rows stored now under this category's
        // text.
        dsConcern1DataChange();
        // Each successful delete shortens the list and a failed one returns, so the loop comes to
        // an end.
        while (fqrConcern2->IsActive() && !fqrConcern2->IsEmpty()) {
            fqrConcern2->Last();
            if (!fqrConcern2->Delete()) {
                // The category stays while rows of it remain.
                ReportFailure(fqrConcern2);
                return;
            }
        }
    }
    // The category goes last: had it gone first, a failure among its level-2 rows would leave them
    // under a text that no category shows.
    if (!fqrConcern1->Delete())
        ReportFailure(fqrConcern1);
}

void TfrmConcern::sbDelete2Click()
{
    // Tested before the question, so nobody is asked to confirm deleting from an empty list.
    if (!fqrConcern2->IsActive() || fqrConcern2->IsEmpty())
        return;
    if (!AskYesNo(QString::fromUtf8("한번 삭제한 자료는 복구 되지 않습니다.\n현재 선택한 자료를 삭제하시겠습니까 ? "), this,
                  QString::fromUtf8("확인")))
        return;
    if (!fqrConcern2->Delete())
        ReportFailure(fqrConcern2);
}

void TfrmConcern::N11Click()
{
    if (!AskYesNo(QString::fromUtf8("관계(1)에는 내용이 없고 \n관계(2)에는 내용이 있을 경우 관계(2)의 내용을 삭제합니다."),
                  this, QString::fromUtf8("확인")))
        return;
    // Works on the whole table, whichever category is current. The condition is the one
    // Concern2SelectionFor uses for a blank text, so the rows listed under a blank category are
    // the ones removed.
    DeleteRows(Dm->fdbAddr_update, QStringLiteral("CONCERN2"),
               SqlCondition(QStringLiteral("concern1 IS NULL OR concern1 = ''")));
    // The rows on display may be among those deleted, so the list is read again.
    dsConcern1DataChange();
}
