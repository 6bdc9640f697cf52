/*
 * Shows the calls of the editor's current contact from the CTI table and lets the user edit, add,
 * delete, print, play and dial from them. LoadCallRows fills fqrCti for the chosen period and call
 * kind, the grid shows it through the model, and FollowRow copies the current row into the fields
 * below. Typing goes back through EditField, which puts the row into edit state, and PostPending
 * writes it. The flag loading_ separates the page's own filling of the fields from the user's
 * typing. AttachCommandBar adds a second set of buttons, which ArrangeCallTabButtons shows or
 * hides by the device settings.
 */
#include "telephony/calllog/Uneditcti.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unreadagain.h"
#include "core/data/Unrowwriter.h"
#include "core/picklists/Ungetgubun.h"
#include "core/services/OpenWindows.h"
#include "core/settings/Unpathfunction.h"
#include "core/shell/Unhandoff.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "printing/Unprnother.h"
#include "telephony/calllog/Unctilogdata.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/calllog/Unctilogwin.h"
#include "telephony/ctiserver/Unctiserver.h"
#include "telephony/engine/Unctidevices.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/recording/Unctirecord.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"
#include "core/ui/Ungridlook.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Used for the period bounds in LoadCallRows. Year first and zero-padded, so text order is also
// time order: "2024-03-09 08:05:00" sorts before "2024-03-10 00:00:00".
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The editor's command bar, taller when it carries the dial button.
constexpr int kCommandBarHeight = 40;
constexpr int kCommandBarHeightWithDial = 55;

} // namespace

// Builds the widgets first, then connects them, and fills the pick lists last. No call is read
// here; fqrCti stays closed until LoadCallRows runs, usually from EnterPage.
TEditCtiPage::TEditCtiPage(QWidget *owner) : TEditorPage(owner)
{
    setObjectName(QStringLiteral("tsCti"));
    fqrCti = NewCallLogSet(this);
    // The contact's calls the server did not give are read once it is back; a call row added by
    // hand that the server may have kept and the user gave up is shown by the read again, so
    // that it is not entered a second time.
    loadAgain_ = new ReadAgainWhenBack(fqrCti, [this] { LoadCallRows(); }, this);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    dtpStart = new QDateTimeEdit(this);
    dtpEnd = new QDateTimeEdit(this);
    for (QDateTimeEdit *e : {dtpStart, dtpEnd}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    // The whole history up to tonight.
    dtpStart->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0)));
    dtpEnd->setDateTime(QDateTime(QDate::currentDate(), QTime(23, 59, 59)));
    top->addWidget(dtpStart);
    top->addWidget(new QLabel(QStringLiteral("~"), this));
    top->addWidget(dtpEnd);
    rgSubal = new QButtonGroup(this);
    // The position in this array becomes the button id, and LoadCallRows uses that id as an index
    // into its own array of the same words. The two must keep the same order: id 2 is "걸기" in
    // both.
    const char *subal[] = {"전체", "수신", "걸기", "일반", "기타"};
    for (int i = 0; i < 5; ++i) {
        auto *rb = new QRadioButton(U(subal[i]), this);
        rgSubal->addButton(rb, i);
        top->addWidget(rb);
    }
    rgSubal->button(0)->setChecked(true);
    bcmdSeek = new QPushButton(U("검색"), this);
    bcmdPrintcti = new QPushButton(U("프린트"), this);
    top->addWidget(bcmdSeek);
    top->addStretch();
    auto *legend = new QLabel(U("녹취 자료"), this);
    legend->setStyleSheet(QStringLiteral("background:rgb(223,130,151); color:white; padding:2px"));
    top->addWidget(legend);
    top->addWidget(bcmdPrintcti);
    layout->addLayout(top);

    rdgCti = new QTableView(this);
    rdgCti->setObjectName(QStringLiteral("rdgCti"));
    SetupGrid(rdgCti, {.selection = QAbstractItemView::ExtendedSelection, .rowHeight = 18});
    model = new CallLogModel(fqrCti, this);
    struct Col
    {
        const char *field, *title;
        int width;
    };
    // Field name, heading and width in pixels, in display order. The position here is also the
    // model's column number, so a new entry gets its title and width from the same line.
    const Col cols[] = {{"SUBAL", "수/발", 43},  {"GUBUN", "구분", 58},          {"STATE", "상태", 72},
                        {"TELNO", "전화번호", 108}, {"NAME", "이름", 87},       {"CSTIME", "통화/등록일", 125},
                        {"DOC", "주요내용", 363}, {"DDNAME", "상담자", 79}};
    QList<DataSetModel::Column> columns;
    for (const Col &c : cols)
        columns.push_back({QLatin1String(c.field), U(c.title)});
    model->SetColumns(columns);
    // The model goes in before the widths are set, because the header has no sections to size
    // until then. It also gives the view a new selection model, so the connection to
    // currentRowChanged further down has to come after this line.
    rdgCti->setModel(model);
    for (int i = 0; i < int(std::size(cols)); ++i)
        rdgCti->setColumnWidth(i, cols[i].width);
    InstallCallGridColours(rdgCti);
    layout->addWidget(rdgCti, 1);

    auto *strip = new QGridLayout;
    dbeDoc = new QLineEdit(this);
    dbclDamdang = new QComboBox(this);
    dbclDamdang->setEditable(true);
    dbclState = new QComboBox(this);
    dbclState->setEditable(true);
    labGubun = new QLabel(U("<a href=\"#\">상태 [▼] </a>"), this);
    labCSTime = new QLabel(this);
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo2 = new QPlainTextEdit(this);
    DBMemo1->setMaximumHeight(70);
    DBMemo2->setMaximumHeight(70);
    strip->addWidget(new QLabel(U("주요내용"), this), 0, 0);
    strip->addWidget(dbeDoc, 0, 1, 1, 3);
    strip->addWidget(new QLabel(U("담당자"), this), 0, 4);
    strip->addWidget(dbclDamdang, 0, 5);
    strip->addWidget(labGubun, 0, 6);
    strip->addWidget(dbclState, 0, 7);
    strip->addWidget(labCSTime, 0, 8);
    strip->addWidget(new QLabel(QStringLiteral("M\nE\nM\nO"), this), 1, 0);
    strip->addWidget(DBMemo1, 1, 1, 1, 4);
    strip->addWidget(DBMemo2, 1, 5, 1, 4);
    layout->addLayout(strip);
    auto *buttons = new QHBoxLayout;
    sbHangup_log = new QPushButton(U("걸기"), this);
    sbPlay_vedora = new QPushButton(U("듣기"), this);
    bcmdCtidelete = new QPushButton(U(" 삭제"), this);
    bcmdCtiappend = new QPushButton(U("추가"), this);
    bcmdCtisave = new QPushButton(U("저장"), this);
    // Stays hidden until FollowRow finds a current row with a recording.
    sbPlay_vedora->hide();
    buttons->addWidget(sbHangup_log);
    buttons->addWidget(sbPlay_vedora);
    buttons->addStretch();
    buttons->addWidget(bcmdCtidelete);
    buttons->addWidget(bcmdCtiappend);
    buttons->addWidget(bcmdCtisave);
    layout->addLayout(buttons);

    pmMenu = new QMenu(this);
    pmMenu->addAction(U("통화 내용 수정"))->setEnabled(false);
    pmMenu->addSeparator();
    nnPlay = pmMenu->addAction(U("녹취 자료 듣기"), this, &TEditCtiPage::nnPlayClick);
    nnStop = pmMenu->addAction(U("녹취 자료 듣기 종료"), this, &TEditCtiPage::sbStopClick);
    nnRename = pmMenu->addAction(U("녹취 파일 다른이름으로 저장"), this, &TEditCtiPage::nnRenameClick);
    pmMenu->addSeparator();
    N1 = pmMenu->addAction(U("전화걸기"), this, &TEditCtiPage::sbHangupClick);
    N1->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    pmMenu->addSeparator();
    pmDelete = pmMenu->addAction(U("삭제"), this, &TEditCtiPage::bcmdCtideleteClick);
    pmDelete->setShortcut(QKeySequence(Qt::Key_Delete));
    for (QAction *a : {N1, pmDelete}) {
        // With this context and the addAction below, Ctrl+H and Delete work while the focus is on
        // this page or one of its children, also with the menu closed. Elsewhere in the window the
        // same keys do not reach these actions.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
    // The position in the signal is relative to the viewport of the table, not to the table with
    // its headers, so the viewport is what maps it to the screen.
    rdgCti->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rdgCti, &QTableView::customContextMenuRequested, this,
            [this](const QPoint &p) { pmMenu->popup(rdgCti->viewport()->mapToGlobal(p)); });

    connect(bcmdSeek, &QPushButton::clicked, this, &TEditCtiPage::LoadCallRows);
    connect(bcmdPrintcti, &QPushButton::clicked, this, &TEditCtiPage::bcmdPrintctiClick);
    connect(sbHangup_log, &QPushButton::clicked, this, &TEditCtiPage::sbHangupClick);
    connect(sbPlay_vedora, &QPushButton::clicked, this, &TEditCtiPage::nnPlayClick);
    connect(bcmdCtidelete, &QPushButton::clicked, this, &TEditCtiPage::bcmdCtideleteClick);
    connect(bcmdCtiappend, &QPushButton::clicked, this, &TEditCtiPage::bcmdCtiappendClick);
    connect(bcmdCtisave, &QPushButton::clicked, this, &TEditCtiPage::bcmdCtisaveClick);
    connect(labGubun, &QLabel::linkActivated, this, [this] { labGubunClick(); });
    // textEdited comes only from the user's typing, but the signals of the combo boxes and memos
    // below also fire when FollowRow sets their text. Those are held back by loading_ in
    // EditField.
    connect(dbeDoc, &QLineEdit::textEdited, this, [this](const QString &t) { EditField(QStringLiteral("DOC"), t); });
    connect(dbclDamdang, &QComboBox::currentTextChanged, this, [this](const QString &t) { EditField(QStringLiteral("DDNAME"), t); });
    connect(dbclState, &QComboBox::currentTextChanged, this, [this](const QString &t) { EditField(QStringLiteral("STATE"), t); });
    connect(DBMemo1, &QPlainTextEdit::textChanged, this, [this] { EditField(QStringLiteral("MEMO1"), DBMemo1->toPlainText()); });
    connect(DBMemo2, &QPlainTextEdit::textChanged, this, [this] { EditField(QStringLiteral("MEMO2"), DBMemo2->toPlainText()); });
    InstallEnterMovesFocus(this, {dbeDoc, dbclDamdang, dbclState});
    // Follows the grid to the data set. The comparison with RecNo stops the echo when FollowRow
    // has itself moved the grid to the row the data set already stands on.
    connect(rdgCti->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &current) {
        if (loading_ || !current.isValid() || current.row() == fqrCti->RecNo())
            return;
        // An unfinished edit is posted before the data set moves. If the post fails, the data set
        // stays on the row being edited and the typed values remain in it.
        if (PostPending())
            fqrCti->MoveTo(current.row());
    });
    connect(fqrCti, &SqlDataSet::CurrentChanged, this, [this](int) { FollowRow(); });
    connect(fqrCti, &SqlDataSet::StateChanged, this, [this](SqlDataSet::State) { UpdateButtons(); });
    // Kept as a replaceable function, so that the target of nnRenameClick can be chosen without
    // opening a dialog. The default returns an empty string when the user cancels.
    chooseSaveTarget = [](QWidget *owner) {
        return QFileDialog::getSaveFileName(owner, U("소리 파일 다른이름으로 저장"), QStringLiteral("record.wav"),
                                            QStringLiteral("Wave File (*.wav *.WAV)"));
    };

    QStringList list;
    FillDistinctList(QStringLiteral("USERINFO"), QStringLiteral("NAME"), list, QString());
    // Adding items to an empty combo box selects the first one and fires currentTextChanged,
    // although the connections are already made. EditField ignores it here because fqrCti is not
    // open yet.
    dbclDamdang->addItems(list);
    FillItemsList(list, kItemListCallStates, QString());
    dbclState->addItems(list);
    UpdateButtons();
}

TEditCtiPage::~TEditCtiPage() = default;

// Key of the contact the calls belong to, or an empty string if there is no contact set, it is
// closed, or it stands on no row. LoadCallRows, UpdateButtons and bcmdCtiappendClick all take the
// empty string as "no contact".
QString TEditCtiPage::ContactOid() const
{
    SqlDataSet *c = Contact();
    return c && c->IsActive() && c->RecNo() >= 0 ? c->AsString(QStringLiteral("OID")) : QString();
}

void TEditCtiPage::EnterPage()
{
    LoadCallRows();
}

// Returns false to keep the user on the page. That happens only if the user wants to save, the
// post fails and the data set reports an SQL error. In the other cases the edit that is left is
// cancelled and the list closed, so EnterPage has to load it again.
bool TEditCtiPage::LeavePage()
{
    const SqlDataSet::State s = fqrCti->GetState();
    if ((s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert) &&
        AskYesNo(U("수정한 내용을 저장하시겠습니까 ?"), this, U("확인")) && !PostPending()
        && fqrCti->LastSqlError().isValid())
        return false; // the server did not take it: what was typed stays
    fqrCti->Cancel();
    fqrCti->Close();
    ListedOids.clear();
    return true;
}

bool TEditCtiPage::HasPendingEdit() const
{
    const SqlDataSet::State s = fqrCti->GetState();
    return s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert;
}

// True if nothing was pending or the post succeeded; false means the edit is still open.
bool TEditCtiPage::SavePendingEdit()
{
    return !HasPendingEdit() || PostPending();
}

void TEditCtiPage::DropPendingEdit()
{
    fqrCti->Cancel();
}

// editStart_ holds the typed fields as they were before the edit began. EditField takes that copy
// when a row leaves the browse state, and it goes into the draft along with the values now in the
// row.
bool TEditCtiPage::DraftOfPendingEdit(WorkDraft &draft) const
{
    // Offered back by the call log, where the call is found by its key.
    return CallRowDraft(*fqrCti, editStart_, draft);
}

// Applies what can change between two showings of the editor: the device settings and the right to
// delete. The Delete key is governed by pmDelete, so the action is switched together with the
// button.
void TEditCtiPage::EditorShown()
{
    ArrangeCallTabButtons();
    const bool mayDelete = Dm && Dm->UserSettings.DELETEOK == 1;
    bcmdCtidelete->setEnabled(mayDelete);
    pmDelete->setEnabled(mayDelete);
}

// The buttons made here belong to the given panel but call this page's methods. Until this has
// run, pnCti is null and ArrangeCallTabButtons leaves after setting the dial button and menu entry
// of the page itself.
void TEditCtiPage::AttachCommandBar(QWidget *panel, QWidget *bar)
{
    pnCti = panel;
    pnCommand = bar;
    auto *layout = new QHBoxLayout(pnCti);
    layout->setContentsMargins(0, 0, 0, 0);
    auto button = [this](const char *text, const char *hint, const char *name) {
        auto *b = new QToolButton(pnCti);
        b->setText(U(text));
        b->setToolTip(U(hint));
        b->setObjectName(QLatin1String(name));
        // A click leaves the keyboard focus in the field being typed in.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    sbHangup = button("☎ 걸기", "전화걸기", "sbHangup");
    sbRecord = button("● 녹취", "녹취", "sbRecord");
    sbStop = button("■ 멈춤", "멈춤", "sbStop");
    labRec = new QLabel(QStringLiteral("*"), pnCti);
    labRec->setObjectName(QStringLiteral("labRec"));
    labRec->setStyleSheet(QStringLiteral("color: silver;"));
    for (QWidget *w : {static_cast<QWidget *>(sbHangup), static_cast<QWidget *>(labRec), static_cast<QWidget *>(sbRecord),
                       static_cast<QWidget *>(sbStop)}) {
        // All start hidden; ArrangeCallTabButtons at the end decides which of them appear.
        w->hide();
        layout->addWidget(w);
    }
    connect(sbHangup, &QToolButton::clicked, this, &TEditCtiPage::sbHangupClick);
    connect(sbRecord, &QToolButton::clicked, this, &TEditCtiPage::sbRecordClick);
    connect(sbStop, &QToolButton::clicked, this, &TEditCtiPage::sbStopClick);
    ArrangeCallTabButtons();
}

// Sets the page's own dial controls first, then the command bar, if there is one. Safe to repeat,
// since each run works out the visible state afresh from the settings and the running devices.
void TEditCtiPage::ArrangeCallTabButtons()
{
    if (!Dm)
        return;
    const CtiSettings &cti = Dm->CtiSettings;
    const int kind = cti.device_offset;
    bool dial = true;
    // Kind 0 means the device is looked up at the call server, and dialling is offered only for
    // the four server kinds listed. For any other kind the page's own dial button stays visible.
    if (kind == 0) {
        const int server = CtiServerDeviceKind();
        dial = server == 1 || server == 2 || server == 13 || server == 16;
    }
    sbHangup_log->setVisible(dial);
    N1->setEnabled(dial);
    if (!pnCti)
        return;
    sbHangup->hide();
    if (cti.autorun != 1) {
        pnCti->hide();
        return;
    }
    pnCti->show();
    // The record buttons and the mark stand as the main window's do.
    CtiDevices *devices = RunningDevices();
    TCtiRecording *shell = devices ? devices->RecordingControls() : nullptr;
    // isVisibleTo the parent tells whether the widget itself was hidden. Plain isVisible would
    // also be false whenever the main window's panel around it is not on screen, and the buttons
    // here would then vanish with it.
    auto shown = [](QWidget *w) { return w && w->isVisibleTo(w->parentWidget()); };
    sbRecord->setVisible(shell && shown(shell->sbRecord));
    sbStop->setVisible(shell && shown(shell->sbStop));
    labRec->setVisible(shell && shown(shell->labRec));
    if (shell) {
        sbRecord->setEnabled(shell->sbRecord->isEnabled());
        labRec->setText(shell->labRec->text());
        labRec->setStyleSheet(shell->labRec->styleSheet());
    }
    static const QList<int> kDialKinds = {1, 2, 4, 11, 13, 16};
    // Kind 4 shows the bar's dial button and sets the bar to 55; kind 3 leaves the button hidden
    // and sets 40, though the page's own dial button is visible. With kind 0 the button follows
    // the server kind and the height is not touched.
    if (kind == 0) {
        sbHangup->setVisible(dial);
    } else if (kDialKinds.contains(kind)) {
        sbHangup->show();
        if (pnCommand)
            pnCommand->setFixedHeight(kCommandBarHeightWithDial);
    } else if (pnCommand) {
        pnCommand->setFixedHeight(kCommandBarHeight);
    }
}

// Reads the list anew and ends on its last row, the latest by CSTIME. An edit still open is
// cancelled, not saved, so a caller that wants to keep it must post first. Runs on entering the
// page, on "검색", after deleting, after stopping a recording and when a delayed read comes due.
void TEditCtiPage::LoadCallRows()
{
    labCSTime->clear();
    const QString oid = ContactOid();
    // Both ends of the period are included. The values are bound in the order of the question
    // marks: start, end, contact key, and the call kind last if it is added.
    QString where = QStringLiteral("( CSTIME >= ? AND CSTIME <= ? ) AND ADDROID = ?");
    QVariantList values{dtpStart->dateTime().toString(kTimeFormat), dtpEnd->dateTime().toString(kTimeFormat), oid};
    static const char *subal[] = {"", "수신", "걸기", "일반", "기타"};
    // Id 0 is "전체" and adds no condition, so the first entry of the array is never read. With id 1
    // the query gains SUBAL = "수신".
    if (const int id = rgSubal->checkedId(); id > 0) {
        where += QStringLiteral(" AND SUBAL = ?");
        values << U(subal[id]);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    fqrCti->Cancel();
    fqrCti->Close();
    fqrCti->SetSelectSql(QStringLiteral("SELECT * FROM CTI WHERE ") + where + QStringLiteral(" ORDER BY CSTIME, RSTIME"), values);
    // Signals raised while the set opens must not be taken for typing or for a row chosen by the
    // user.
    loading_ = true;
    // The rows of a call that just rang may still be on their way to the table: what is in
    // is shown now, and read again once the writer has the rest in.
    const bool onTheWay = Dm && !Dm->RowWriter().WaitShortly();
    // Without a contact key the query is not run at all and the set stays closed, which leaves the
    // page empty.
    const bool opened = !oid.isEmpty() && fqrCti->Open();
    loading_ = false;
    // Only a lost connection keeps the read for later. Any other outcome drops a read kept
    // earlier, so that it does not reload the list over a newer one.
    if (!opened && !oid.isEmpty() && Dm && Dm->IsConnectionLost())
        loadAgain_->Keep([this] { LoadCallRows(); });
    else
        loadAgain_->Drop();
    // The keys in listed order are kept apart from the data set, because bcmdCtideleteClick hands
    // them over as the rows of the last search.
    ListedOids = opened ? ListedCallOids(*fqrCti) : QStringList();
    if (opened)
        fqrCti->Last();
    if (Dm)
        SetAllowedUpdateKinds(*fqrCti, Dm->UserSettings.WRITEOK, Dm->UserSettings.DELETEOK);
    // Called even when nothing was opened, so that the fields of the previous contact are cleared.
    FollowRow();
    UpdateButtons();
    QApplication::restoreOverrideCursor();
    // True only when Dm exists, so Dm needs no second test here. The notice replaces the time
    // FollowRow has just put into the label, and the repeated load clears it.
    if (onTheWay) {
        labCSTime->setText(U("통화 기록을 저장하는 중입니다"));
        Dm->RowWriter().WhenWritten(this, [this] {
            // An edit in progress is the user's: the list is read again at the next load.
            if (fqrCti->GetState() == SqlDataSet::State::Browse)
                LoadCallRows();
        });
    }
}

// Copies the current row into the fields, or empties them when there is none. A row being inserted
// counts as a row even if RecNo is still negative.
void TEditCtiPage::FollowRow()
{
    const bool row = fqrCti->IsActive() && (fqrCti->RecNo() >= 0 || fqrCti->GetState() == SqlDataSet::State::Insert);
    const bool recording =
        row && HasRecording(fqrCti->AsString(QStringLiteral("RECFILE")), fqrCti->AsString(QStringLiteral("GUBUN")));
    // In this mode a recording can be saved under another name but not played: the play button is
    // shown disabled and the menu entry is greyed.
    const bool remote = Dm && Dm->CtiSettings.voip_ftp_upload_mode == 1;
    sbPlay_vedora->setVisible(recording);
    sbPlay_vedora->setEnabled(!remote);
    nnPlay->setEnabled(recording && !remote);
    nnRename->setEnabled(recording);
    // Each setter below may fire a change signal. Without the flag EditField would take them as
    // typing and put a merely viewed row into edit state.
    loading_ = true;
    labCSTime->setText(row ? fqrCti->AsString(QStringLiteral("CSTIME")) : QString());
    dbeDoc->setText(row ? fqrCti->AsString(QStringLiteral("DOC")) : QString());
    dbclDamdang->setCurrentText(row ? fqrCti->AsString(QStringLiteral("DDNAME")) : QString());
    dbclState->setCurrentText(row ? fqrCti->AsString(QStringLiteral("STATE")) : QString());
    DBMemo1->setPlainText(row ? fqrCti->AsString(QStringLiteral("MEMO1")) : QString());
    DBMemo2->setPlainText(row ? fqrCti->AsString(QStringLiteral("MEMO2")) : QString());
    // NoUpdate moves the current cell and leaves the selection alone, so rows marked for deletion
    // stay marked. The resulting currentRowChanged is ignored because loading_ is still set.
    if (row && rdgCti->currentIndex().row() != fqrCti->RecNo())
        rdgCti->selectionModel()->setCurrentIndex(model->index(fqrCti->RecNo(), 0), QItemSelectionModel::NoUpdate);
    loading_ = false;
}

// Every input field ends here. The first real change turns a browsed row into an edited one; later
// changes only set the value. Text equal to the stored value does nothing, so picking the same
// state again does not start an edit.
void TEditCtiPage::EditField(const QString &field, const QString &text)
{
    if (loading_ || !fqrCti->IsActive() || fqrCti->AsString(field) == text)
        return;
    // A browsing list needs a row to edit; the first row of an empty list is edited as it is.
    if (fqrCti->GetState() == SqlDataSet::State::Browse && fqrCti->RecNo() < 0)
        return;
    if (fqrCti->GetState() == SqlDataSet::State::Browse) {
        // Must be taken before Edit and SetValue, while the row still holds the values as read.
        editStart_ = TypedCallFieldsAsRead(*fqrCti);
        if (!fqrCti->Edit())
            return;
    }
    fqrCti->SetValue(field, text);
}

// Writes the open edit through PostCallRow; false means it was not written and the caller must not
// go on. Print, append and row changes call this without looking at the state first.
bool TEditCtiPage::PostPending()
{
    if (!PostCallRow(*fqrCti, this))
        return false;
    // A row just added has to be among the listed keys too, or deleting the listed calls would
    // pass it by.
    ListedOids = ListedCallOids(*fqrCti);
    return true;
}

// Runs at each state change of the data set. Append and delete are offered only while nothing is
// being edited, and save only while something is.
void TEditCtiPage::UpdateButtons()
{
    const SqlDataSet::State s = fqrCti->GetState();
    const bool editing = s == SqlDataSet::State::Edit || s == SqlDataSet::State::Insert;
    bcmdCtiappend->setEnabled(!editing && !ContactOid().isEmpty());
    bcmdCtidelete->setEnabled(!editing && Dm && Dm->UserSettings.DELETEOK == 1);
    bcmdCtisave->setEnabled(editing);
}

// Posts the open edit first, since the new row takes over the fields. FollowRow comes after
// FillManualCallRow so that the prepared values are what the user sees.
void TEditCtiPage::bcmdCtiappendClick()
{
    // A contact without calls in the period gets its first manual row here too.
    if (ContactOid().isEmpty() || !fqrCti->IsActive() || !PostPending())
        return;
    if (!fqrCti->Append())
        return;
    FillManualCallRow(*fqrCti, Contact());
    FollowRow();
    dbeDoc->setFocus();
}

void TEditCtiPage::bcmdCtisaveClick()
{
    if (PostPending())
        FollowRow();
}

void TEditCtiPage::labGubunClick()
{
    EditCallStates(this, {dbclState});
}

// The report is made from fqrCti, so an open edit is posted before it. The period printed is read
// from the date fields at this moment.
void TEditCtiPage::bcmdPrintctiClick()
{
    if (!PostPending())
        return;
    std::unique_ptr<TCallLogReport> report = MakeCallLogReport(dtpStart->dateTime(), dtpEnd->dateTime(), *fqrCti);
    PreviewCallLogReport(*report, this);
}

// The right and the current row are tested again here because the menu and the Delete key also
// lead here, and their state does not follow UpdateButtons.
void TEditCtiPage::bcmdCtideleteClick()
{
    if (!Dm || Dm->UserSettings.DELETEOK != 1 || !fqrCti->IsActive() || fqrCti->RecordCount() == 0 || fqrCti->RecNo() < 0)
        return;
    // An open edit is given up before the key is read, so the key comes from the row the data set
    // stands on afterwards.
    fqrCti->Cancel();
    CallDeleteChoice choice;
    choice.current = fqrCti->AsString(QStringLiteral("OID"));
    if (Dm->DatabasePathSettings.clientserver_mode != 0) {
        // On a server database only the current row goes; its recording file stays.
        if (AskYesNo(U("삭제한 자료는 다시 복구 할 수 없습니다.\n선택한 자료를 삭제하시겠습니까 ? "), this, U("확인"))) {
            DeleteCallRows(Dm->fdbAddr_update, {choice.current}, QString());
            LoadCallRows();
        }
        return;
    }
    choice.mode = ChooseCallDeleteMode(this);
    if (choice.mode == TfrmCtilogdelete_mode::Marked) {
        const int column = fqrCti->FieldIndex(QStringLiteral("OID"));
        QList<int> rows;
        for (const QModelIndex &i : rdgCti->selectionModel()->selectedRows())
            rows << i.row();
        // The selection model does not promise any order. Rows marked as 7, 2, 5 are sorted to 2,
        // 5, 7, so the keys follow the list.
        std::sort(rows.begin(), rows.end());
        for (int r : rows)
            choice.marked << fqrCti->ValueAt(r, column).toString();
    }
    // The rows of the last search as they were listed.
    choice.listed = ListedOids;
    DeleteChosenCalls(choice, GetExeRelativePath(Dm->CtiSettings.rec_path), this, [this] { LoadCallRows(); });
}

void TEditCtiPage::nnPlayClick()
{
    if (fqrCti->RecNo() >= 0)
        PlayRecording(fqrCti->AsString(QStringLiteral("RECFILE")));
}

void TEditCtiPage::nnRenameClick()
{
    SaveRecordingAs(fqrCti->RecNo() >= 0 ? fqrCti->AsString(QStringLiteral("RECFILE")) : QString(), chooseSaveTarget,
                    U("다른 이름으로 저장 할 파일이 없습니다. (녹취 파일을 찾을 수 없습니다.)"), this);
}

// Shared by the page's dial button, the bar's button and the menu entry with Ctrl+H. The number
// argument is left empty and the contact is passed along.
void TEditCtiPage::sbHangupClick()
{
    DialContact(QString(), Contact(), this);
}

// The recording belongs to the main window's controls; this only passes the click on, and does
// nothing when no devices are running.
void TEditCtiPage::sbRecordClick()
{
    if (CtiDevices *devices = RunningDevices())
        devices->RecordingControls()->sbRecordClick();
}

// Serves both the bar's stop button and the menu entry that ends playback. The contact is copied
// to the outgoing call record before either way of stopping runs, and the list is read again at
// the end.
void TEditCtiPage::sbStopClick()
{
    if (Dm && Forms()->frmListdata)
        CopyContactToCallRecord(Dm->OutgoingCallRecord, Contact());
    CtiDevices *devices = RunningDevices();
    // Kind 13 records through the phone link and is stopped there. The other kinds go through the
    // recording controls, if devices are running.
    if (Dm && Dm->CtiSettings.device_offset == 13) {
        if (TPhoneLink *link = devices ? devices->RunningPhone() : nullptr) {
            // The phone is told to stop streaming before the files are closed and queued;
            // otherwise it would go on recording a call nobody keeps.
            link->StopPhoneRecording();
            link->FinishPhoneRecording();
        }
    } else if (devices) {
        devices->RecordingControls()->sbStopClick();
    }
    LoadCallRows();
}

// Gives the editor a factory for this page under the name the constructor also sets as object
// name. The page made is owned by the widget passed in.
void RegisterCallEditorPage()
{
    RegisterEditorPage(QStringLiteral("tsCti"), [](QWidget *owner) -> TEditorPage * { return new TEditCtiPage(owner); });
}
