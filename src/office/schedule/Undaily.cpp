/*
 * Runs the schedule window: a day page with a small calendar, the day's appointments and its memo,
 * and a month page with a table of the month. A move first settles a memo being typed, then sets
 * shown_ and reads both datasets for that day. If the connection goes meanwhile, the former day or
 * month is put back and the wanted one is noted in dayRetry_ or monthRetry_ for ReadAskedAgain.
 * Saves end in RecountDay, which corrects the calendar's marks and reads the day again. Rights and
 * view options come from the user settings.
 */
#include "office/schedule/Undaily.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/data/Unsubdatabase.h"
#include "core/settings/Unsettings.h"
#include "core/shell/Unhandoff.h"
#include "core/text/Uncodec.h"
#include "core/text/Unrtf.h"
#include "core/ui/Uneditorpage.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Unsubgrid.h"
#include "office/schedule/Undailyedit.h"
#include "office/schedule/Undaycalendar.h"
#include "office/richtext/Unmemoview_rtf.h"
#include "office/richtext/Unrichedit.h"
#include "office/schedule/Unholidaylist.h"
#include "printing/Unprnother.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QPointer>
#include <QTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

// Points at the window built last. The destructor clears it only while it still points at the
// window going away, so an older window closing leaves a newer one's pointer alone.
TfrmDaily *frmDaily = nullptr;

namespace {

// Two(7) gives "07" and Two(12) gives "12". The fixed width matters because dates and keys are
// compared as text.
QString Two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QCheckBox *MakeBox(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// The appointment dialog filled from the dataset's current row.
void FillEntryDialog(TfrmDailyEdit &dialog, const SqlDataSet &ds)
{
    dialog.edDate->setText(ds.AsString(QStringLiteral("SDATE")));
    dialog.edTitle->setText(ds.AsString(QStringLiteral("TITLE")));
    const QString stime = ds.AsString(QStringLiteral("STIME"));
    // "14:05" gives "14" from the first two characters and "05" from position 3, past the colon.
    // An empty time leaves both boxes empty.
    dialog.cbSi->setEditText(stime.left(2));
    dialog.cbBun->setEditText(stime.mid(3, 2));
}

// Indexed by the table's column, so Sunday comes first, at 0.
const char *const kWeekdayTitles[] = {"일요일", "월요일", "화요일", "수요일", "목요일", "금요일", "토요일"};

// The caption of a user date box: the user's own name of it when it has at least 4 bytes,
// else the caption of the contact column.
QString UserDateCaption(const QString &own, const QString &column)
{
    // The length is counted in CP949 bytes, where a Korean syllable takes two: a name of two
    // syllables passes, "abc" with three bytes does not.
    if (Cp949Length(own) >= 4)
        return own;
    if (!Dm)
        return QString();
    QString caption;
    LookupFieldTitle(Dm->UserSettings.field_titles, column, &caption);
    return caption;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The month table.

void MonthTableModel::SetRows(QVector<daily::MonthRow> rows)
{
    // A full reset makes the view forget its current cell. sbReroad_seekClick therefore notes the
    // row's tags before a re-read and looks the row up again afterwards.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int MonthTableModel::rowCount(const QModelIndex &parent) const
{
    // A table has no child rows, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(rows_.size());
}

int MonthTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 7;
}

QVariant MonthTableModel::data(const QModelIndex &index, int role) const
{
    // The arrays of a row hold one entry for each weekday column, 0 to 6; the test keeps the index
    // k within them.
    if (!index.isValid() || index.row() >= rows_.size() || index.column() > 6)
        return {};
    const daily::MonthRow &row = rows_.at(index.row());
    const auto k = std::size_t(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return row.text[k];
    case kOidRole:
        return row.oid[k];
    case kKindRole:
        // A negative kind marks a cell with no record behind it. It is given as an invalid value,
        // which OpenMonthItem takes as nothing to open.
        return row.kind[k] < 0 ? QVariant() : QVariant(row.kind[k]);
    case Qt::BackgroundRole:
        // The Sunday and Saturday columns are tinted from top to bottom, stronger in a week's
        // header row. Between them only header cells with text are tinted; empty ones stay white
        // like the rest.
        if (k == 0)
            return row.IsHeader() ? QColor(255, 208, 208) : QColor(255, 230, 230);
        if (k == 6)
            return row.IsHeader() ? QColor(211, 209, 254) : QColor(227, 226, 254);
        if (row.IsHeader() && !row.text[k].isEmpty())
            return QColor(233, 226, 201);
        return QColor(Qt::white);
    case Qt::ForegroundRole: {
        QColor colour = Qt::black;
        if (row.IsHeader() && k == 0)
            colour = Qt::red;
        else if (row.IsHeader() && k == 6)
            colour = Qt::blue;
        // The colour of the kind comes after the header colour and replaces it, but only for cells
        // that carry a record. Kinds not listed keep the colour chosen above.
        if (!row.oid[k].isEmpty()) {
            switch (row.kind[k]) {
            case daily::kMarryday:
                colour = Qt::blue;
                break;
            case daily::kUserday0:
                colour = QColor(128, 0, 128);
                break;
            case daily::kUserday1:
                colour = QColor(240, 120, 0);
                break;
            case daily::kBirthday:
                colour = Qt::black;
                break;
            default:
                break;
            }
        }
        return colour;
    }
    default:
        return {};
    }
}

QVariant MonthTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections outside the seven weekdays go to the base class, which keeps
    // kWeekdayTitles from being read out of range.
    if (orientation != Qt::Horizontal || section < 0 || section > 6)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return U(kWeekdayTitles[section]);
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        if (section == 0)
            return QColor(255, 53, 53);
        if (section == 6)
            return QColor(128, 128, 255);
        return {};
    case Qt::ForegroundRole:
        return section == 0 || section == 6 ? QVariant(QColor(Qt::white)) : QVariant();
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------------------
// Construction.

TfrmDaily::TfrmDaily(QWidget *owner) : QWidget(owner)
{
    setObjectName(QStringLiteral("frmDaily"));
    setWindowTitle(U("일정관리"));
    frmDaily = this;

    const QDate today = QDate::currentDate();
    // A PC clock outside the offered years starts the window at the nearest offered one.
    shown_ = daily::ClampDay({std::clamp(today.year(), daily::kFirstYear, daily::kLastYear), today.month(), today.day()});

    // Without Dm the datasets get invalid connections, so the window can still be built. Reads go
    // over fdbAddr and changes over fdbAddr_update.
    QSqlDatabase readDb = Dm ? Dm->fdbAddr : QSqlDatabase();
    QSqlDatabase updateDb = Dm ? Dm->fdbAddr_update : QSqlDatabase();
    fqrDaily = new SqlDataSet(readDb, updateDb, QStringLiteral("DAILY"), {QStringLiteral("OID")}, this);
    fqrDailymm = new SqlDataSet(readDb, updateDb, QStringLiteral("DAILYMM"), {QStringLiteral("OID")}, this);
    // Gives a new appointment its keys and a noon default in both SOID and STIME, which have to
    // agree. WriteEntry replaces SOID, SDATE and STIME with the dialog's values right after
    // Append.
    fqrDaily->OnNewRecord = [this](SqlDataSet &ds) {
        const QString day = ShownDateText();
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("SOID"), EntrySoid(day, 12, 0));
        ds.SetValue(QStringLiteral("USERID"), Dm ? Dm->UserSettings.user_id : QString());
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("SDATE"), day);
        ds.SetValue(QStringLiteral("STIME"), QStringLiteral("12:00"));
    };
    // Typing into an empty memo runs this through Append, so the row takes the date shown at that
    // moment. This is why a pending memo has to be settled before shown_ changes.
    fqrDailymm->OnNewRecord = [this](SqlDataSet &ds) {
        ds.SetValue(QStringLiteral("OID"), NewRecordOid());
        ds.SetValue(QStringLiteral("USERID"), Dm ? Dm->UserSettings.user_id : QString());
        ds.SetValue(QStringLiteral("OFFICEID"), Dm ? Dm->UserSettings.officeid : QString());
        ds.SetValue(QStringLiteral("SDATE"), ShownDateText());
    };
    // The typed text lives only in the edit until this hook copies it into the field, just before
    // the row is sent. Without it a post would store the field's old value.
    fqrDailymm->BeforePost = [this](SqlDataSet &) {
        rdbMemo->WriteToField();
        return true;
    };

    pcDaily = new QTabWidget(this);
    pcDaily->setObjectName(QStringLiteral("pcDaily"));
    // The day page has to come first: it creates the cbSeek boxes and cbSpecdate0, which
    // BuildMonthPage ties to its own boxes.
    BuildDayPage();
    BuildMonthPage();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcDaily);

    // The year list: the offered years. Filling it makes the first year current; that is not
    // the user choosing a year, so the year handler must not follow it.
    yearGuard_ = true;
    for (int y = daily::kFirstYear; y <= daily::kLastYear; ++y)
        cbYear->addItem(QString::number(y));
    for (int m = 1; m <= 12; ++m)
        cbMonth->addItem(Two(m));
    yearGuard_ = false;
    SetCombos();

    // View options from the user settings, the user-date captions.
    if (Dm) {
        const UserSettings &s = Dm->UserSettings;
        cbBirthday->setChecked(s.is_daily_show_birthday != 0);
        cbMarryday->setChecked(s.is_daily_show_marryday != 0);
        cbUserday0->setChecked(s.is_daily_show_userday0 != 0);
        cbUserday1->setChecked(s.is_daily_show_userday1 != 0);
        cbSpecdate->setChecked(s.is_daily_show_specdate != 0);
        cbSpecialday->setChecked(s.is_daily_show_specialday != 0);
        cbHLine->setChecked(s.is_daily_grid_line_view != 0);
        cbUserday0->setText(UserDateCaption(s.userdate_0, QStringLiteral("EXT1")));
        cbUserday1->setText(UserDateCaption(s.userdate_1, QStringLiteral("EXT2")));
        ApplyGridFont(rdgMonth, s);
    }
    // setChecked does not emit clicked, so the ties made by BindTwins did not follow the settings
    // loaded above. The day page's boxes are brought in line by hand, without Dm as well.
    cbSeekBirthday->setChecked(cbBirthday->isChecked());
    cbSeekMarryday->setChecked(cbMarryday->isChecked());
    cbSeekUserday0->setChecked(cbUserday0->isChecked());
    cbSeekUserday1->setChecked(cbUserday1->isChecked());
    cbSpecdate0->setChecked(cbSpecdate->isChecked());
    cbSeekUserday0->setText(cbUserday0->text());
    cbSeekUserday1->setText(cbUserday1->text());
    rdgMonth->setShowGrid(cbHLine->isChecked());

    pcDaily->setCurrentWidget(tsDay);
    UpdateEntryButtons();
    UpdateMemoButtons();

    // A month the server could not give is read again once the connection is back.
    if (Dm) {
        // If a dialog is open the request is only marked in askAgainAfterDialog_, and
        // RunEntryDialog takes it up when the dialog ends.
        connect(Dm, &TDm::ConnectionRestored, this, [this] {
            // Not under an appointment's dialog: its day stays shown until it is posted.
            if (entryDialogOpen_)
                askAgainAfterDialog_ = true;
            else
                ReadAskedAgain();
        });
    }
}

void TfrmDaily::ReadAskedAgain()
{
    // Not over a day memo being typed: leaving its day would ask, unasked for, whether to save
    // it. The read waits until the memo is saved or given up.
    fqrDailymm->WhenNoRowIsTyped(this, [this] {
        // The row may become free much later, when the connection may be gone again. The request
        // then stays noted for the next return.
        if (!Dm || Dm->IsConnectionLost())
            return;
        if (monthRetry_) {
            // The date is passed by value, which matters because ShowMonth empties monthRetry_
            // while it is still using the date.
            ShowMonthAndDay(*monthRetry_);
        } else if (const std::optional<int> day = std::exchange(dayRetry_, std::nullopt)) {
            // The noted day belongs to the month still shown, since noting a month drops the day.
            // It is taken out before the attempt; if the attempt fails, sgCalenderSelectCell notes
            // it again.
            int row = 0;
            int column = 0;
            if (sgCalender->CellOfDay(*day, row, column))
                SelectDayCell(row, column);
        }
    });
}

TfrmDaily::~TfrmDaily()
{
    if (frmDaily == this)
        frmDaily = nullptr;
}

// Builds the row of arrows and date labels for either page. Object names on the month page end in
// "1", and the widgets go into separate members so that UpdateLabels can set both rows. Only the
// day page has a day label.
QWidget *TfrmDaily::BuildDatePanel(QWidget *parent, bool monthPage)
{
    auto *panel = new QWidget(parent);
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    auto button = [panel](const char *name, const QString &text, const QString &hint) {
        auto *b = new QToolButton(panel);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        b->setToolTip(hint);
        return b;
    };
    auto label = [panel](const char *name, const QString &text) {
        auto *l = new QLabel(text, panel);
        if (name)
            l->setObjectName(QLatin1String(name));
        QFont f = l->font();
        f.setPointSize(f.pointSize() + 3);
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    QToolButton *yb = button(monthPage ? "sbYear_before1" : "sbYear_before", QStringLiteral("◀◀"), U("전년도"));
    QToolButton *mb = button(monthPage ? "sbMonth_before1" : "sbMonth_before", QStringLiteral("◀"), U("전달"));
    QToolButton *mn = button(monthPage ? "sbMonth_next1" : "sbMonth_next", QStringLiteral("▶"), U("다음달"));
    QToolButton *yn = button(monthPage ? "sbYear_next1" : "sbYear_next", QStringLiteral("▶▶"), U("다음년도"));
    connect(yb, &QToolButton::clicked, this, [this] { StepYear(-1); });
    connect(mb, &QToolButton::clicked, this, &TfrmDaily::PrevMonth);
    connect(mn, &QToolButton::clicked, this, &TfrmDaily::NextMonth);
    connect(yn, &QToolButton::clicked, this, [this] { StepYear(1); });
    row->addWidget(yb);
    row->addWidget(mb);
    QLabel *year = label(monthPage ? "lbYear1" : "lbYear", QString());
    QLabel *month = label(monthPage ? "lbMon1" : "lbMon", QString());
    row->addWidget(year);
    row->addWidget(label(nullptr, U("년")));
    row->addWidget(month);
    row->addWidget(label(nullptr, U("월")));
    if (monthPage) {
        sbYear_before1 = yb;
        sbMonth_before1 = mb;
        sbMonth_next1 = mn;
        sbYear_next1 = yn;
        lbYear1 = year;
        lbMon1 = month;
    } else {
        sbYear_before = yb;
        sbMonth_before = mb;
        sbMonth_next = mn;
        sbYear_next = yn;
        lbYear = year;
        lbMon = month;
        lbDay = label("lbDay", QString());
        row->addWidget(lbDay);
        row->addWidget(label(nullptr, U("일")));
    }
    // Added after the labels although created earlier, which gives the order back, back, date,
    // forward, forward.
    row->addWidget(mn);
    row->addWidget(yn);
    row->addStretch(1);
    return panel;
}

// Two boxes on different pages show one option. clicked comes only from the user and not from
// setChecked, so the two connections can't call each other in a circle.
void TfrmDaily::BindTwins(QCheckBox *a, QCheckBox *b)
{
    connect(a, &QCheckBox::clicked, b, [b](bool on) { b->setChecked(on); });
    connect(b, &QCheckBox::clicked, a, [a](bool on) { a->setChecked(on); });
}

void TfrmDaily::BuildDayPage()
{
    tsDay = new QWidget(pcDaily);
    tsDay->setObjectName(QStringLiteral("tsDay"));
    pcDaily->addTab(tsDay, U("일정관리"));

    // Left: date panel, combos, calendar, view options, re-read, close.
    auto *left = new QVBoxLayout;
    left->addWidget(BuildDatePanel(tsDay, false));
    auto *combos = new QHBoxLayout;
    cbYear = new QComboBox(tsDay);
    cbYear->setObjectName(QStringLiteral("cbYear"));
    cbYear->setEditable(true);
    cbYear->lineEdit()->setMaxLength(4);
    // A typed year takes effect through its text; NoInsert keeps the Enter key from adding it to
    // the list of offered years.
    cbYear->setInsertPolicy(QComboBox::NoInsert);
    cbMonth = new QComboBox(tsDay);
    cbMonth->setObjectName(QStringLiteral("cbMonth"));
    combos->addWidget(cbYear);
    combos->addWidget(cbMonth);
    combos->addStretch(1);
    left->addLayout(combos);
    sgCalender = new TDayCalendar(tsDay);
    // The count arrays have 32 places, so the day number is the index itself and place 0 stays
    // unused. The range test keeps blank cells, whose day is 0, without a mark.
    sgCalender->hasMark = [this](int day) {
        return day >= 1 && day <= 31
               && (entryCount[std::size_t(day)] > 0 || memoCount[std::size_t(day)] > 0
                   || anniversaryCount[std::size_t(day)] > 0);
    };
    // The hook decides on each selection: when it returns false, the day is refused and the former
    // one stays. Selecting a cell is thus also what loads a day.
    sgCalender->onSelectCell = [this](int row, int column) { return sgCalenderSelectCell(row, column); };
    connect(sgCalender, &TDayCalendar::cellClicked, this, &TfrmDaily::sgCalenderClick);
    connect(sgCalender, &TDayCalendar::monthStepRequested, this, [this](int step) {
        if (step < 0)
            PrevMonth();
        else
            NextMonth();
    });
    left->addWidget(sgCalender);

    auto box = [this](const char *name, const QString &text) { return MakeBox(tsDay, name, text); };
    cbSeekBirthday = box("cbSeekBirthday", U("본인 생일"));
    cbSeekMarryday = box("cbSeekMarryday", U("결혼기념일"));
    cbSeekUserday0 = box("cbSeekUserday0", QString());
    cbSeekUserday1 = box("cbSeekUserday1", QString());
    cbSpecdate0 = box("cbSpecdate0", U("국경일/기념일"));
    cbSeekfamily = box("cbSeekfamily", U("가족생일"));
    // Family birthdays are not shown by the schedule yet.
    cbSeekfamily->setEnabled(false);
    auto *options = new QGridLayout;
    options->addWidget(cbSeekBirthday, 0, 0);
    options->addWidget(cbSeekMarryday, 0, 1);
    options->addWidget(cbSeekUserday0, 1, 0);
    options->addWidget(cbSeekUserday1, 1, 1);
    options->addWidget(cbSpecdate0, 2, 0);
    options->addWidget(cbSeekfamily, 2, 1);
    left->addLayout(options);
    auto *leftButtons = new QHBoxLayout;
    sbReroad_seek = new QPushButton(U("다시읽기"), tsDay);
    sbReroad_seek->setObjectName(QStringLiteral("sbReroad_seek"));
    bcmdClose = new QPushButton(U("닫기"), tsDay);
    bcmdClose->setObjectName(QStringLiteral("bcmdClose"));
    leftButtons->addWidget(sbReroad_seek);
    leftButtons->addStretch(1);
    leftButtons->addWidget(bcmdClose);
    left->addLayout(leftButtons);
    left->addStretch(1);

    // Right: the appointments and the memo.
    auto *right = new QVBoxLayout;
    rdgTime = new QTableView(tsDay);
    rdgTime->setObjectName(QStringLiteral("rdgTime"));
    dsDaily = new DataSetModel(fqrDaily, rdgTime);
    dsDaily->SetColumns({{QStringLiteral("STIME"), U("시간")}, {QStringLiteral("TITLE"), U("내용")}});
    // Has to come before the connection to selectionModel() below, because setModel gives the view
    // a new selection model.
    rdgTime->setModel(dsDaily);
    SetupGrid(rdgTime, {.stretchLast = true});
    rdgTime->setColumnWidth(0, 50);
    rdgTime->setColumnWidth(1, 266);
    rdgTime->setMinimumHeight(150);
    if (auto *delegate = DrawGridCell(rdgTime, 0xFFDF7C, 0)) {
        delegate->baseColours = [](const QModelIndex &index) -> std::optional<GridCellColours> {
            if (index.column() == 0)
                return GridCellColours{Qt::black, QColor(255, 255, 191)};
            return std::nullopt;
        };
    }
    // The dataset's current row follows the table's, so that edit and delete act on the row the
    // user sees marked. While a row is being edited or inserted the dataset is not moved away from
    // it.
    connect(rdgTime->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && fqrDaily->GetState() == SqlDataSet::State::Browse)
                    fqrDaily->MoveTo(current.row());
            });
    connect(rdgTime, &QTableView::doubleClicked, this, [this] { bcmdEditClick(); });
    auto *entryButtons = new QHBoxLayout;
    auto push = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, tsDay);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    bcmdAppend = push("bcmdAppend", U("일정추가"));
    bcmdEdit = push("bcmdEdit", U("일정편집"));
    bcmdSave = push("bcmdSave", U("일정저장"));
    bcmdDelete = push("bcmdDelete", U("일정삭제"));
    sbPrint = push("sbPrint", U("프린트"));
    for (QPushButton *b : {bcmdAppend, bcmdEdit, bcmdSave, bcmdDelete, sbPrint})
        entryButtons->addWidget(b);
    entryButtons->addStretch(1);
    right->addLayout(entryButtons);
    right->addWidget(rdgTime, 2);

    auto *memoTabs = new QTabWidget(tsDay);
    auto *memoPage = new QWidget(memoTabs);
    memoTabs->addTab(memoPage, U("일정 MEMO"));
    auto *memoLayout = new QVBoxLayout(memoPage);
    memoToolbar = new RichTextToolbar(memoPage);
    rdbMemo = new DbRichEdit(memoPage);
    rdbMemo->setObjectName(QStringLiteral("rdbMemo"));
    // The dataset is not open yet, so this shows an empty memo; LoadDayMemo reloads the edit after
    // each read.
    rdbMemo->Bind(fqrDailymm, QStringLiteral("MEMO"));
    memoToolbar->Attach(rdbMemo);
    sbDeletemm = new QToolButton(memoPage);
    sbDeletemm->setObjectName(QStringLiteral("sbDeletemm"));
    sbDeletemm->setText(U("삭제"));
    sbDeletemm->setToolTip(U("메모 내용 삭제"));
    sbTimeadd = new QToolButton(memoPage);
    sbTimeadd->setObjectName(QStringLiteral("sbTimeadd"));
    sbTimeadd->setText(U("시각"));
    sbTimeadd->setToolTip(U("날짜 및 시간 추가"));
    sbPrintMemo = new QToolButton(memoPage);
    sbPrintMemo->setObjectName(QStringLiteral("sbPrintMemo"));
    sbPrintMemo->setText(U("프린트"));
    auto *memoBar = new QHBoxLayout;
    memoBar->addWidget(memoToolbar, 1);
    memoBar->addWidget(sbDeletemm);
    memoBar->addWidget(sbTimeadd);
    memoBar->addWidget(sbPrintMemo);
    memoLayout->addLayout(memoBar);
    memoLayout->addWidget(rdbMemo, 1);
    right->addWidget(memoTabs, 3);

    puEdit = new QMenu(this);
    puEdit->setObjectName(QStringLiteral("puEdit"));
    connect(puEdit->addAction(U("복사")), &QAction::triggered, rdbMemo, &QTextEdit::copy);
    connect(puEdit->addAction(U("붙이기")), &QAction::triggered, rdbMemo, &QTextEdit::paste);
    // textCursor() returns a copy, but removing text through it still changes the document, and so
    // starts an edit of the row as typing does.
    connect(puEdit->addAction(U("지우기")), &QAction::triggered, rdbMemo,
            [this] { rdbMemo->textCursor().removeSelectedText(); });
    connect(puEdit->addAction(U("잘라내기")), &QAction::triggered, rdbMemo, &QTextEdit::cut);
    AddStampItems(puEdit, this, [this](const QString &stamp) { InsertStamp(stamp); });
    QAction *printItem = puEdit->addAction(U("프린트"));
    connect(printItem, &QAction::triggered, this, &TfrmDaily::sbPrintClick);
    // Replaces Qt's own context menu of the edit by puEdit.
    rdbMemo->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as this edit the position is given in the viewport's coordinates, so
    // the viewport does the mapping.
    connect(rdbMemo, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { puEdit->popup(rdbMemo->viewport()->mapToGlobal(pos)); });

    auto *page = new QHBoxLayout(tsDay);
    page->addLayout(left);
    page->addLayout(right, 1);

    // Fires at each keystroke as well as on a choice from the list. A text that is no usable year
    // yet gives 0 and is left alone, and so is the year already shown. The day needs no clamping
    // here, since ShowMonth does it.
    connect(cbYear, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (yearGuard_)
            return;
        const int year = daily::ParseTypedYear(text);
        if (year == 0 || year == shown_.year)
            return;
        daily::ShownDate d = shown_;
        d.year = year;
        ShowMonthAndDay(d);
    });
    // activated comes only from the user, so SetCombos can set this list without a guard. Index 0
    // is January.
    connect(cbMonth, &QComboBox::activated, this, [this](int index) {
        daily::ShownDate d = shown_;
        d.month = index + 1;
        ShowMonthAndDay(daily::ClampDay(d));
    });
    connect(bcmdAppend, &QPushButton::clicked, this, &TfrmDaily::bcmdAppendClick);
    connect(bcmdEdit, &QPushButton::clicked, this, &TfrmDaily::bcmdEditClick);
    connect(bcmdSave, &QPushButton::clicked, this, &TfrmDaily::bcmdSaveClick);
    connect(bcmdDelete, &QPushButton::clicked, this, &TfrmDaily::bcmdDeleteClick);
    connect(sbPrint, &QPushButton::clicked, this, &TfrmDaily::sbPrintClick);
    connect(sbPrintMemo, &QToolButton::clicked, this, &TfrmDaily::sbPrintClick);
    connect(fqrDaily, &SqlDataSet::StateChanged, this, &TfrmDaily::UpdateEntryButtons);
    connect(fqrDailymm, &SqlDataSet::StateChanged, this, &TfrmDaily::UpdateMemoButtons);
    connect(rdbMemo, &DbRichEdit::Exited, this, [this] {
        // Leaving the memo for the calendar or the month and year lists is leaving the day:
        // the day change asks whether to save, so the memo must still be pending then.
        QWidget *next = QApplication::focusWidget();
        // A button asks itself: "닫기" and "다시읽기" leave the day, the appointment buttons
        // ask before they start. Saving here would store the memo before the question.
        if (qobject_cast<QAbstractButton *>(next))
            return;
        // The focus may sit in a child, such as the line edit inside the year list, so the
        // ancestors are tested too.
        for (QWidget *dayControl : {static_cast<QWidget *>(sgCalender), static_cast<QWidget *>(cbYear),
                                    static_cast<QWidget *>(cbMonth)}) {
            if (next && (next == dayControl || dayControl->isAncestorOf(next)))
                return;
        }
        // Reached when the focus goes to other controls, such as the appointment table: the memo
        // is then stored without a question.
        if (rdbMemo->HasPendingChange())
            SaveDayMemo();
    });
    connect(memoToolbar->sbSavemm, &QToolButton::clicked, this, &TfrmDaily::sbSavemmClick);
    connect(sbDeletemm, &QToolButton::clicked, this, &TfrmDaily::sbDeletemmClick);
    // Both time buttons open the whole context menu at the mouse, because the stamp items are part
    // of it.
    auto stamps = [this] { puEdit->popup(QCursor::pos()); };
    connect(sbTimeadd, &QToolButton::clicked, this, stamps);
    connect(memoToolbar->SpeedButton1, &QToolButton::clicked, this, stamps);
    connect(sbReroad_seek, &QPushButton::clicked, this, &TfrmDaily::sbReroad_seekClick);
    connect(bcmdClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfrmDaily::BuildMonthPage()
{
    tsMonth = new QWidget(pcDaily);
    tsMonth->setObjectName(QStringLiteral("tsMonth"));
    pcDaily->addTab(tsMonth, U("일정관리"));

    auto box = [this](const char *name, const QString &text) { return MakeBox(tsMonth, name, text); };
    cbBirthday = box("cbBirthday", U("본인 생일"));
    cbMarryday = box("cbMarryday", U("결혼기념일"));
    cbUserday0 = box("cbUserday0", QString());
    cbUserday1 = box("cbUserday1", QString());
    cbSpecdate = box("cbSpecdate", U("국경일/기념일"));
    cbSpecialday = box("cbSpecialday", U("가족.단체 기념일"));
    // Family and group anniversaries are not shown by the schedule yet; the box keeps its
    // stored state.
    cbSpecialday->setEnabled(false);
    cbHLine = box("cbHLine", U("가로라인 출력"));
    sbReroad_seek1 = new QPushButton(U("다시읽기"), tsMonth);
    sbReroad_seek1->setObjectName(QStringLiteral("sbReroad_seek1"));
    bcmdExcel = new QPushButton(U("엑셀로 저장"), tsMonth);
    bcmdExcel->setObjectName(QStringLiteral("bcmdExcel"));
    sbPrintmonth = new QPushButton(U("프린트"), tsMonth);
    sbPrintmonth->setObjectName(QStringLiteral("sbPrintmonth"));

    auto *top = new QHBoxLayout;
    top->addWidget(BuildDatePanel(tsMonth, true));
    for (QWidget *w : std::initializer_list<QWidget *>{cbBirthday, cbMarryday, cbUserday0, cbUserday1, cbSpecdate,
                                                       cbSpecialday, cbHLine, sbReroad_seek1, bcmdExcel, sbPrintmonth})
        top->addWidget(w);

    rdgMonth = new QTableView(tsMonth);
    rdgMonth->setObjectName(QStringLiteral("rdgMonth"));
    rmtbMonth = new MonthTableModel(rdgMonth);
    rdgMonth->setModel(rmtbMonth);
    SetupGrid(rdgMonth, {.select = QAbstractItemView::SelectItems, .rowHeight = 19});
    rdgMonth->verticalHeader()->setMinimumSectionSize(19);
    rdgMonth->horizontalHeader()->setDefaultSectionSize(140);
    QPalette palette = rdgMonth->palette();
    palette.setColor(QPalette::Highlight, QColor(255, 128, 0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    rdgMonth->setPalette(palette);

    auto *page = new QVBoxLayout(tsMonth);
    page->addLayout(top);
    page->addWidget(rdgMonth, 1);

    // Ties the month page's options to their twins on the day page. cbSpecialday and cbSeekfamily
    // are not tied to each other.
    BindTwins(cbBirthday, cbSeekBirthday);
    BindTwins(cbMarryday, cbSeekMarryday);
    BindTwins(cbUserday0, cbSeekUserday0);
    BindTwins(cbUserday1, cbSeekUserday1);
    BindTwins(cbSpecdate, cbSpecdate0);
    connect(cbHLine, &QCheckBox::clicked, this, [this](bool on) {
        rdgMonth->setShowGrid(on);
        rdgMonth->viewport()->update();
    });
    // A double-click sends a click first, so the item's day is already selected when OpenMonthItem
    // runs.
    connect(rdgMonth, &QTableView::clicked, this, &TfrmDaily::rdgMonthCellClick);
    connect(rdgMonth, &QTableView::doubleClicked, this, &TfrmDaily::OpenMonthItem);
    connect(pcDaily, &QTabWidget::currentChanged, this, [this] { FitMonthColumns(); });
    connect(sbReroad_seek1, &QPushButton::clicked, this, &TfrmDaily::sbReroad_seekClick);
    connect(bcmdExcel, &QPushButton::clicked, this, &TfrmDaily::bcmdExcelClick);
    connect(sbPrintmonth, &QPushButton::clicked, this, &TfrmDaily::sbPrintmonthClick);
}

// ---------------------------------------------------------------------------------------
// Show and close.

void TfrmDaily::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first read waits for the first show, so that building the window reads nothing. Later
    // shows, for instance after minimising, keep what is there.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Without Dm both rights are 0: the memo is read-only and the delete button hidden.
    const int deleteOk = Dm ? Dm->UserSettings.DELETEOK : 0;
    const int writeOk = Dm ? Dm->UserSettings.WRITEOK : 0;
    bcmdDelete->setVisible(deleteOk == 1);
    // Without the write right the memo can be read, not typed into.
    rdbMemo->setReadOnly(writeOk != 1);
    SetAllowedUpdateKinds(*fqrDaily, writeOk, deleteOk);
    SetAllowedUpdateKinds(*fqrDailymm, writeOk, deleteOk);
    rdgMonth->setShowGrid(cbHLine->isChecked());
    // Comes after the read-only state is set, because Reload notes that state when it meets an
    // oversized memo and gives it back at the next normal one.
    ShowMonthAndDay(shown_);
    sgCalender->setFocus();
    if (Dm && Dm->UserSettings.is_daily_show_month == 1) {
        pcDaily->setCurrentWidget(tsMonth);
        FitMonthColumns();
    }
    // A memo kept at the last end of the program, once the window is up.
    QTimer::singleShot(0, this, [this] { OfferDrafts(); });
}

void TfrmDaily::closeEvent(QCloseEvent *event)
{
    // A save that did not go through keeps the window open with its typed text. The question has
    // to come before the datasets are closed, as closing would drop the pending row.
    if (!ConfirmDayMemo()) {
        event->ignore();
        return;
    }
    fqrDaily->Close();
    fqrDailymm->Close();
    rmtbMonth->Clear();
    SaveViewOptions();
    QWidget::closeEvent(event);
}

daily::MonthViewOptions TfrmDaily::ViewOptions() const
{
    // Only the month page's boxes are read; the tied boxes on the day page hold the same state.
    daily::MonthViewOptions o;
    o.birthday = cbBirthday->isChecked();
    o.marryday = cbMarryday->isChecked();
    o.userday0 = cbUserday0->isChecked();
    o.userday1 = cbUserday1->isChecked();
    o.specdate = cbSpecdate->isChecked();
    o.userday0Caption = cbUserday0->text();
    o.userday1Caption = cbUserday1->text();
    return o;
}

void TfrmDaily::SaveViewOptions()
{
    if (!Dm)
        return;
    UserSettings &s = Dm->UserSettings;
    s.is_daily_grid_line_view = cbHLine->isChecked() ? 1 : 0;
    s.is_daily_show_marryday = cbMarryday->isChecked() ? 1 : 0;
    s.is_daily_show_birthday = cbBirthday->isChecked() ? 1 : 0;
    s.is_daily_show_userday0 = cbUserday0->isChecked() ? 1 : 0;
    s.is_daily_show_userday1 = cbUserday1->isChecked() ? 1 : 0;
    s.is_daily_show_specialday = cbSpecialday->isChecked() ? 1 : 0;
    s.is_daily_show_specdate = cbSpecdate->isChecked() ? 1 : 0;
    // Remembers which page was in front, and the first show of the next window goes back to it.
    s.is_daily_show_month = pcDaily->currentWidget() == tsMonth ? 1 : 0;
    SaveUserSettings(s);
}

// ---------------------------------------------------------------------------------------
// The month refresh and the navigation.

QString TfrmDaily::ShownDateText() const
{
    // For 3 May 2024 this gives "2024-05-03". The text is the value of SDATE in both tables, so
    // the padding must not change.
    return QStringLiteral("%1-%2-%3").arg(shown_.year, 4, 10, QLatin1Char('0')).arg(Two(shown_.month), Two(shown_.day));
}

// Reads a month and shows it with its day's appointments and memo. True means that all of it is
// shown; on false the screen stays at the former month, and a month the server could not give is
// noted to be read again. Callers select the day only after true.
bool TfrmDaily::ShowMonth(daily::ShownDate date)
{
    if (daily::DaysInMonth(date.year, date.month) <= 0)
        return false;
    if (monthReading_) {
        // Asked again while a month is read (the window answers meanwhile): the last month
        // asked follows once that read is over.
        monthAfterRead_ = date;
        return false;
    }
    if (!ConfirmDayMemo())
        return false;
    const daily::ShownDate asked = daily::ClampDay(date);
    // What could not be read keeps the month shown as it was; it is read again by itself.
    const QString failedText = U("%1년 %2월 일정을 읽지 못했습니다.").arg(asked.year).arg(asked.month);
    if (Dm && Dm->IsConnectionLost()) {
        // Noted before the user is told, so that a connection coming back meanwhile finds the
        // request.
        AskAgainWhenBack(asked);
        Dm->ConnectionAnswers(failedText);
        return false;
    }

    // The month is read into a local object, so a read that fails leaves the table and the marks
    // untouched.
    daily::MonthCells cells(asked.year, asked.month);
    bool read = true;
    if (Dm) {
        // Events are handled while the month is read, and the window may be closed and deleted in
        // that time. No member may be touched after the read until this pointer has been tested.
        const QPointer<TfrmDaily> self(this);
        monthReading_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        read = daily::LoadMonth(Dm->fdbAddr, cells, ViewOptions(), &monthHelper_);
        // Stands before the test of self because the wait cursor belongs to the application and
        // has to go even when the window is gone.
        QApplication::restoreOverrideCursor();
        if (!self)
            return false; // the window went while it waited for the helper
        monthReading_ = false;
        // Emptied and started from the event loop, so that this call finishes first. Of several
        // months asked during one read only the last is kept. SetCombos brings the lists back to
        // the month really shown if that read is refused.
        if (const std::optional<daily::ShownDate> next = std::exchange(monthAfterRead_, std::nullopt)) {
            QTimer::singleShot(0, this, [this, d = *next] {
                ShowMonthAndDay(d);
                SetCombos();
            });
        }
    }
    if (!read) {
        AskAgainWhenBack(asked);
        if (Dm && Dm->IsConnectionLost())
            Dm->ConnectionAnswers(failedText);
        return false;
    }
    // The month is shown with its day's appointments and memo, or not at all: a day's read the
    // server stops giving after the month's leaves the month shown as it was.
    const daily::ShownDate monthBefore = shown_;
    const std::array<int, 32> entriesBefore = entryCount;
    const std::array<int, 32> memosBefore = memoCount;
    const std::array<int, 32> anniversariesBefore = anniversaryCount;
    QVector<daily::MonthRow> rowsBefore = rmtbMonth->Rows();
    // Has to be taken before shown_ changes and before the two loads below close the datasets.
    const DayShown dayBefore = KeepDay();
    // This request takes the place of one noted earlier; if it fails below, it is noted anew.
    monthRetry_.reset();
    shown_ = asked;
    // The counts have to be in place before DrawCalendar, as the calendar's marks are taken from
    // them.
    entryCount = cells.entries;
    memoCount = cells.memos;
    anniversaryCount = cells.anniversaries;
    rmtbMonth->SetRows(cells.BuildMonthGrid());
    DrawCalendar();
    LoadDayEntries();
    LoadDayMemo();
    // Tested once after both loads, which covers a loss during either of them. shown_ is put back
    // first, because DrawCalendar and PutBackDay build on it.
    if (Dm && Dm->IsConnectionLost()) {
        shown_ = monthBefore;
        entryCount = entriesBefore;
        memoCount = memosBefore;
        anniversaryCount = anniversariesBefore;
        rmtbMonth->SetRows(std::move(rowsBefore));
        if (daily::DaysInMonth(shown_.year, shown_.month) > 0)
            DrawCalendar();
        PutBackDay(dayBefore);
        AskAgainWhenBack(asked);
        Dm->ConnectionAnswers(failedText);
        return false;
    }
    return true;
}

// The small calendar of the month shown, its day selected without the day's reads.
void TfrmDaily::DrawCalendar()
{
    sgCalender->SetGrid(daily::MakeDayGrid(shown_.year, shown_.month), daily::DaysInMonth(shown_.year, shown_.month));
    int row = 1;
    int column = 0;
    if (sgCalender->CellOfDay(shown_.day, row, column)) {
        // Selecting a cell would run sgCalenderSelectCell with its question and its reads. The
        // hook is taken off for this one selection and put back; the explicit nullptr is needed
        // because a moved-from function has no defined content.
        const auto hook = std::move(sgCalender->onSelectCell);
        sgCalender->onSelectCell = nullptr;
        sgCalender->SelectCell(row, column);
        sgCalender->onSelectCell = hook;
    }
    UpdateLabels();
    SetCombos();
    sgCalender->update();
}

TfrmDaily::DayShown TfrmDaily::KeepDay() const
{
    return {shown_.day, fqrDaily->KeepShown(), fqrDailymm->KeepShown()};
}

// Restores the day but not the month, so a caller that changed the month sets shown_ back first.
// The memo edit is reloaded after its dataset, since it reads the dataset's current row.
void TfrmDaily::PutBackDay(const DayShown &day)
{
    shown_.day = day.day;
    fqrDaily->PutBackShown(day.entries);
    fqrDailymm->PutBackShown(day.memo);
    rdbMemo->Reload();
    UpdateLabels();
    UpdateEntryButtons();
    UpdateMemoButtons();
}

void TfrmDaily::UpdateLabels()
{
    lbYear->setText(QStringLiteral("%1").arg(shown_.year, 4, 10, QLatin1Char('0')));
    lbYear1->setText(lbYear->text());
    lbMon->setText(Two(shown_.month));
    lbMon1->setText(lbMon->text());
    lbDay->setText(Two(shown_.day));
}

// Shows shown_ in both lists. yearGuard_ keeps the change of the year's text from being taken for
// a choice, which would start another read of the month.
void TfrmDaily::SetCombos()
{
    yearGuard_ = true;
    // A year that is not in the list gives index -1, and its number is then written as plain text.
    cbYear->setCurrentIndex(cbYear->findText(QString::number(shown_.year)));
    if (cbYear->currentIndex() < 0)
        cbYear->setEditText(QString::number(shown_.year));
    cbMonth->setCurrentIndex(shown_.month - 1);
    yearGuard_ = false;
}

void TfrmDaily::PrevMonth()
{
    ShowMonthAndDay(daily::PrevMonth(shown_));
    // Also runs after a refused move, so a half-typed year gives way to the year still shown.
    SetCombos();
}

void TfrmDaily::NextMonth()
{
    ShowMonthAndDay(daily::NextMonth(shown_));
    SetCombos();
}

void TfrmDaily::StepYear(int delta)
{
    ShowMonthAndDay(daily::ShiftYear(shown_, delta));
    SetCombos();
}

// The day of a month the server did not give is not asked for: the month shown stays, and its
// day with it.
bool TfrmDaily::ShowMonthAndDay(daily::ShownDate date)
{
    if (!ShowMonth(date))
        return false;
    // Selects the cell DrawCalendar has already marked, this time with the hook in place, so the
    // day passes sgCalenderSelectCell. The result speaks for the month alone; a refusal of the day
    // is not passed on.
    SelectDayCell(sgCalender->Row(), sgCalender->Column());
    return true;
}

void TfrmDaily::SelectDayCell(int row, int column)
{
    sgCalender->SelectCell(row, column);
}

// Only the last thing asked while the server was gone is read again: a month asked and then a
// day of the month still shown (or the other way round) means the user went on from the first.
void TfrmDaily::AskAgainWhenBack(daily::ShownDate month)
{
    monthRetry_ = month;
    dayRetry_.reset();
}

void TfrmDaily::AskAgainWhenBack(int day)
{
    dayRetry_ = day;
    monthRetry_.reset();
}

// Changes the day within the month shown. False tells the calendar to keep its selection, so the
// marked cell and shown_.day stay together. RecountDay calls it for the day already shown, simply
// to read it again.
bool TfrmDaily::sgCalenderSelectCell(int row, int column)
{
    const int day = sgCalender->DayAt(row, column);
    if (day == 0)
        return false;
    // Has to come before shown_.day changes, because a save stores the memo under the date shown.
    // The save itself comes back here through RecountDay, but by then nothing is pending, so no
    // second question follows.
    if (!ConfirmDayMemo())
        return false;
    // A server that is gone would leave the day empty, its memo open to be typed over as if the
    // day had none: the day shown stays, the user is told, and the day clicked is shown once the
    // connection is back.
    const QString failedText = U("%1일 일정을 읽지 못했습니다. 보이는 날은 그대로 두고, 다시 연결되면 새로 읽습니다.").arg(day);
    // Without Dm, or with a database that is not connected, the check is skipped and the loads
    // below are tried.
    if (Dm && Dm->IsDatabaseConnected() && !Dm->ConnectionAnswers(failedText)) {
        AskAgainWhenBack(day);
        return false;
    }
    dayRetry_.reset();
    // Keeps the day number and the shown rows of both datasets while they are still those of the
    // former day.
    const DayShown before = KeepDay();
    shown_.day = day;
    UpdateLabels();
    LoadDayEntries();
    LoadDayMemo();
    if (Dm && Dm->IsConnectionLost()) {
        // Lost in the middle of the reads: the day shown stays with what it showed, as when
        // the server was gone before the click.
        PutBackDay(before);
        AskAgainWhenBack(day);
        Dm->ConnectionAnswers(failedText);
        return false;
    }
    return true;
}

void TfrmDaily::sgCalenderClick(int row, int column)
{
    if (sgCalender->DayAt(row, column) == 0)
        return;
    // Moves the month table to the week clicked: calendar row 2 looks for tag0 2000. When the
    // selection came from the month table itself, the guard leaves its cursor on the cell the user
    // clicked.
    if (!monthClickGuard_)
        MoveMonthCursor(row * 1000, 0, column, false);
}

// Finds a row in one of two ways. Without byTags tag0 has to match exactly; with it the first row
// counts whose tag0 is not above and whose tag1 is not below the given ones, because the exact row
// may be gone after a re-read.
void TfrmDaily::MoveMonthCursor(int tag0, int tag1, int column, bool byTags)
{
    const QVector<daily::MonthRow> &rows = rmtbMonth->Rows();
    if (rows.isEmpty())
        return;
    // The last row is the answer when none matches, so the cursor lands on an existing cell.
    int target = int(rows.size()) - 1;
    for (int i = 0; i < rows.size(); ++i) {
        const bool hit = byTags ? rows[i].tag0 <= tag0 && rows[i].tag1 >= tag1 : rows[i].tag0 == tag0;
        if (hit) {
            target = i;
            break;
        }
    }
    rdgMonth->setCurrentIndex(rmtbMonth->index(target, std::clamp(column, 0, 6)));
}

void TfrmDaily::rdgMonthCellClick(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    const QString oid = index.data(MonthTableModel::kOidRole).toString();
    const QString text = index.data().toString();
    if (oid.isEmpty() && text.isEmpty())
        return;
    // The row's week: the first digit of its tag.
    const int tag0 = rmtbMonth->Rows().at(index.row()).tag0;
    // A tag0 of 2003 gives "2" and so calendar row 2.
    const int calendarRow = QString::number(tag0).left(1).toInt();
    // On only around the selection, so that sgCalenderClick does not carry the cursor from the
    // clicked item to the head of its week.
    monthClickGuard_ = true;
    SelectDayCell(calendarRow, index.column());
    monthClickGuard_ = false;
}

void TfrmDaily::FitMonthColumns()
{
    if (pcDaily->currentWidget() == tsMonth) {
        // Divides the page's width less 29 pixels among seven columns: 1009 pixels give (1009 -
        // 29) / 7 = 140 each. The minimum of 7 covers a page too narrow for the sum to be
        // positive. Only the page in front is measured, as a hidden one may not have its final
        // width.
        const int width = std::max(7, (tsMonth->width() - 29) / 7);
        for (int c = 0; c < 7; ++c)
            rdgMonth->setColumnWidth(c, width);
    }
    rdgMonth->verticalHeader()->setDefaultSectionSize(19);
}

void TfrmDaily::RecountDay()
{
    const auto d = std::size_t(shown_.day);
    // RecordCount covers the rows fetched so far, so the rest has to be fetched before it is taken
    // as the day's count.
    fqrDaily->FetchAll();
    entryCount[d] = fqrDaily->IsActive() ? fqrDaily->RecordCount() : 0;
    memoCount[d] = fqrDailymm->IsActive() ? fqrDailymm->RecordCount() : 0;
    // The shown day read again is not a day asked: one asked while the server was gone (and
    // held back by the memo just saved) is still shown once the connection is back.
    const std::optional<int> asked = dayRetry_;
    // Runs the hook for the cell already selected, which reads appointments and memo again.
    // Callers have posted or cancelled the memo by then; a pending one would bring up the
    // question. The hook also empties dayRetry_, hence the copy above.
    SelectDayCell(sgCalender->Row(), sgCalender->Column());
    if (asked && !monthRetry_)
        dayRetry_ = asked;
    sgCalender->update();
}

void TfrmDaily::sbReroad_seekClick()
{
    // Saved first, so the options are kept even if the read below is refused.
    SaveViewOptions();
    int tag0 = 0;
    int tag1 = 0;
    // The tags are noted before the read, because the table's reset loses the current cell. The
    // search by tags then finds the same place, or the nearest fitting row if the appointments
    // have changed.
    const QModelIndex current = rdgMonth->currentIndex();
    if (current.isValid() && current.row() < rmtbMonth->Rows().size()) {
        tag0 = rmtbMonth->Rows().at(current.row()).tag0;
        tag1 = rmtbMonth->Rows().at(current.row()).tag1;
    }
    ShowMonthAndDay(shown_);
    MoveMonthCursor(tag0, tag1, sgCalender->Column(), true);
}

// ---------------------------------------------------------------------------------------
// The day's appointments.

void TfrmDaily::LoadDayEntries()
{
    // Closed first, so that a failed open leaves no rows of the former day on the screen.
    fqrDaily->Close();
    // For 31 May 2024 the bounds are "20240531" and "20240532". With >= and < the range takes the
    // keys that begin with the day, whatever follows the date in them.
    const QString low = QStringLiteral("%1%2%3").arg(shown_.year, 4, 10, QLatin1Char('0')).arg(Two(shown_.month), Two(shown_.day));
    // Text ranges: the day after the last of a month is "32", still above every key of it.
    const QString high = QStringLiteral("%1%2%3").arg(shown_.year, 4, 10, QLatin1Char('0')).arg(Two(shown_.month), Two(shown_.day + 1));
    fqrDaily->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SOID, SDATE, STIME, TITLE, MEMO FROM DAILY "
                                          "WHERE SOID >= ? AND SOID < ? ORDER BY STIME"),
                           {low, high});
    if (!fqrDaily->Open()) {
        ShowDataSetError(fqrDaily, this);
        return;
    }
    if (!fqrDaily->IsEmpty()) {
        // In "2024-05-03" the day stands at position 8.
        const int day = daily::DayAt(fqrDaily->AsString(QStringLiteral("SDATE")), 8);
        // A day with rows gets a mark even if the month's count did not know them yet; a larger
        // count from the month's read stays.
        if (day >= 1 && day <= 31)
            entryCount[std::size_t(day)] = std::max(1, entryCount[std::size_t(day)]);
    }
    UpdateEntryButtons();
}

void TfrmDaily::UpdateEntryButtons()
{
    // Saving is offered only while a row is being changed, the other three buttons only while none
    // is.
    const bool changing = fqrDaily->GetState() == SqlDataSet::State::Edit || fqrDaily->GetState() == SqlDataSet::State::Insert;
    bcmdAppend->setEnabled(!changing);
    bcmdEdit->setEnabled(!changing);
    bcmdDelete->setEnabled(!changing);
    bcmdSave->setEnabled(changing);
}

bool TfrmDaily::RunEntryDialog(TfrmDailyEdit &dialog)
{
    // Set for as long as the dialog is up, so that a connection coming back does not change the
    // day under it.
    entryDialogOpen_ = true;
    bool ok = false;
    // When runEntryDialog is set it answers in place of the modal box, and its result counts as
    // the OK.
    if (runEntryDialog) {
        ok = runEntryDialog(dialog);
    } else {
        dialog.exec();
        ok = dialog.isOk;
    }
    entryDialogOpen_ = false;
    // What was asked while the server was gone follows the appointment's post, which comes
    // after the dialog within the same click.
    if (std::exchange(askAgainAfterDialog_, false))
        QMetaObject::invokeMethod(this, [this] { ReadAskedAgain(); }, Qt::QueuedConnection);
    return ok;
}

void TfrmDaily::WriteEntry(const TfrmDailyEdit &dialog)
{
    // SOID and STIME are built from the same time, so the key that places the row and the time the
    // user reads agree. The dataset has to be in Edit or Insert before this is called.
    const EntryTime t = dialog.Time();
    const QString date = dialog.edDate->text();
    fqrDaily->SetValue(QStringLiteral("SOID"), EntrySoid(date, t.hour, t.minute));
    fqrDaily->SetValue(QStringLiteral("SDATE"), date);
    fqrDaily->SetValue(QStringLiteral("STIME"), EntryTimeText(t.hour, t.minute));
    fqrDaily->SetValue(QStringLiteral("TITLE"), dialog.edTitle->text());
}

// Posts the row, or shows the error and gives the change up, so the dataset is not left in Edit or
// Insert by a refused appointment. What was entered in the dialog is lost then, unlike a refused
// memo, which stays typed.
bool TfrmDaily::PostEntry()
{
    if (fqrDaily->Post())
        return true;
    // Shown before Cancel, while the dataset still holds the failure to report.
    ShowDataSetError(fqrDaily, this);
    fqrDaily->Cancel();
    return false;
}

void TfrmDaily::bcmdAppendClick()
{
    // The memo is settled before the dialog because RecountDay selects the day again at the end,
    // which would otherwise bring up the question after the appointment was posted.
    if (!ConfirmDayMemo())
        return;
    TfrmDailyEdit dialog(this);
    dialog.edDate->setText(ShownDateText());
    if (!RunEntryDialog(dialog))
        return;
    // The day's read may have failed earlier and left the dataset closed; it is tried once more,
    // since a row can only be added to an open one.
    if (!fqrDaily->IsActive())
        LoadDayEntries();
    fqrDaily->Append();
    WriteEntry(dialog);
    if (PostEntry())
        RecountDay();
}

void TfrmDaily::bcmdEditClick()
{
    if (!ConfirmDayMemo())
        return;
    if (!fqrDaily->IsActive() || fqrDaily->IsEmpty())
        return;
    TfrmDailyEdit dialog(this);
    FillEntryDialog(dialog, *fqrDaily);
    if (!RunEntryDialog(dialog))
        return;
    // A row already in Edit or Insert is not put into Edit again; the dialog's values go into that
    // pending change.
    if (fqrDaily->GetState() == SqlDataSet::State::Browse)
        fqrDaily->Edit();
    WriteEntry(dialog);
    PostEntry();
}

void TfrmDaily::bcmdSaveClick()
{
    if (fqrDaily->GetState() != SqlDataSet::State::Browse && fqrDaily->IsActive())
        PostEntry();
}

void TfrmDaily::bcmdDeleteClick()
{
    if (!ConfirmDayMemo())
        return;
    // The right is tested here too, so the rule does not depend on the button being hidden.
    if (!Dm || Dm->UserSettings.DELETEOK != 1 || !fqrDaily->IsActive() || fqrDaily->IsEmpty())
        return;
    if (!AskYesNo(U("선택하신 자료를 삭제 하시겠습니까 ?  삭제된 자료는 복구 할 수 없습니다."), this, U("확인")))
        return;
    if (!fqrDaily->Delete()) {
        ShowDataSetError(fqrDaily, this);
        return;
    }
    // Counts what is left and reads the day again, so the calendar's mark goes with the last
    // appointment.
    RecountDay();
}

// ---------------------------------------------------------------------------------------
// The day memo.

void TfrmDaily::LoadDayMemo()
{
    // Closed first for the same reason as the appointments. The select orders by OID, as the
    // look-up in SaveDayMemo does, so the row shown is also the one that would be joined.
    fqrDailymm->Close();
    // A memo beyond the rich-text bound is read only as far as the edit shows it: reading
    // (and converting) all of a 50 MB memo alone holds the window for seconds.
    fqrDailymm->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SDATE, %1 FROM DAILYMM WHERE SDATE = ? ORDER BY OID")
                                 .arg(BoundedMemoColumns(QStringLiteral("MEMO"))),
                             {ShownDateText()});
    if (!fqrDailymm->Open())
        ShowDataSetError(fqrDailymm, this);
    else if (!fqrDailymm->IsEmpty())
        memoCount[std::size_t(shown_.day)] = 1;
    // Also runs after a failed open: the dataset is closed then, and the edit shows an empty memo
    // instead of the former day's text.
    rdbMemo->Reload();
    UpdateMemoButtons();
}

void TfrmDaily::UpdateMemoButtons()
{
    const bool changing = rdbMemo->HasPendingChange();
    sbDeletemm->setEnabled(!changing);
    memoToolbar->sbSavemm->setEnabled(changing);
}

// Stores the pending memo; true means that nothing is pending any more and the day may be left. An
// edited row is simply posted. A new one is first looked up on the server, and if the day has a
// memo by now, the typed text is added to that row in a transaction and the local insert is
// dropped. On false the text stays typed.
bool TfrmDaily::SaveDayMemo()
{
    if (!rdbMemo->HasPendingChange())
        return true;
    // Only a new row can become a second memo of the day; a row in Edit already has its place in
    // the table.
    if (fqrDailymm->GetState() == SqlDataSet::State::Insert && Dm) {
        // Another PC may have started this day's memo since it was read: join its row.
        QSqlQuery q(Dm->fdbAddr_update);
        if (!ExecBound(q, QStringLiteral("SELECT FIRST 1 OID, MEMO FROM DAILYMM WHERE SDATE = ? ORDER BY OID"), {ShownDateText()})) {
            // Not known whether another PC has the day's memo: a new row now could make it two.
            // The memo stays typed and is saved again once the server answers.
            const QSqlError error = FailureOn(Dm->fdbAddr_update, q.lastError());
            if (!ReportDatabaseError(error))
                ShowMessage(error.text(), this);
            return false;
        }
        if (q.next()) {
            const QString oid = q.value(0).toString().trimmed();
            const QVariant stored = q.value(1);
            // The driver may deliver the memo as bytes or as text; bytes are read as UTF-8.
            const QString storedText =
                stored.typeId() == QMetaType::QByteArray ? QString::fromUtf8(stored.toByteArray()) : stored.toString();
            // The select is ended before a transaction is begun on the same connection.
            q.finish();
            // An earlier join ended without word whether its commit arrived. If the row now holds
            // exactly the text written then, it did arrive, and joining again would put the typed
            // text in twice. A different text goes on to the normal join.
            if (uncertainJoin_ && uncertainJoin_->first == oid && uncertainJoin_->second == storedText) {
                uncertainJoin_.reset();
                // Drops the local insert first. While it is pending, RecountDay would reach the
                // hook's question about a memo that is already stored.
                fqrDailymm->Cancel();
                LoadDayMemo();
                RecountDay();
                return true;
            }
            QTextDocument merged;
            RtfToDocument(storedText, merged);
            QTextCursor end(&merged);
            end.movePosition(QTextCursor::End);
            // Separates the stored text from the typed one by a new paragraph, but puts no blank
            // line before the text when the stored memo is empty.
            if (!merged.isEmpty())
                end.insertBlock();
            end.insertFragment(QTextDocumentFragment(rdbMemo->document()));
            // The UPDATE below goes straight to the table and not through fqrDailymm, so the write
            // right has to be tested here.
            if (!Dm->UserSettings.WRITEOK) {
                ShowMessage(U("저장 권한이 없습니다."), this);
                return false;
            }
            QSqlDatabase db = Dm->fdbAddr_update;
            // Shows the error once, by ReportDatabaseError or, where that declines, in a plain
            // box. It returns false so that each failure can leave with one statement.
            const auto fail = [this](const QSqlError &error) {
                if (!ReportDatabaseError(error))
                    ShowMessage(error.text(), this);
                return false;
            };
            if (!db.transaction())
                return fail(db.lastError());
            QSqlQuery update(db);
            // Kept in a variable because the same text is both sent and, after an uncertain
            // commit, remembered for the comparison at the next save.
            const QString written = DocumentToRtf(merged);
            QSqlError failure;
            // The other PC may still be writing that row: the memo stays typed here meanwhile.
            const BoundedChange run = ExecChangeWithinBound(update, db, QStringLiteral("UPDATE DAILYMM SET MEMO = ? WHERE OID = ?"),
                                                            {written, oid}, &failure);
            // A row held by another PC and a failed statement end alike: rolled back, reported,
            // and the memo still typed here. The error is copied before the clean-up.
            if (run != BoundedChange::Ran) {
                const QSqlError error = run == BoundedChange::Held ? RowHeldError() : failure;
                update.finish();
                db.rollback();
                return fail(error);
            }
            update.finish();
            QSqlError error;
            switch (CommitChange(db, &error)) {
            case CommitEnd::Committed:
                break;
            case CommitEnd::Failed:
                return fail(error);
            case CommitEnd::Uncertain:
                // Remembers the row and the exact text sent, since neither success nor failure is
                // known. The insert stays pending, and the next save finds out by comparing.
                uncertainJoin_ = std::make_pair(oid, written);
                ShowMessage(UncertainSaveText(), this);
                return false;
            }
            // The typed text is part of the server's row now. The note and the local insert are
            // dropped before the merged memo is read and shown.
            uncertainJoin_.reset();
            fqrDailymm->Cancel();
            LoadDayMemo();
            RecountDay();
            return true;
        }
    }
    // Post runs the BeforePost hook, which puts the document into the field. On failure the row is
    // not cancelled, so the text stays and can be saved again.
    if (!fqrDailymm->Post()) {
        ShowDataSetError(fqrDailymm, this);
        return false;
    }
    RecountDay();
    return true;
}

// Asks about a pending memo before the day is left. True means go on, with the memo saved, dropped
// or not pending at all; on false the caller must leave the day as it is.
bool TfrmDaily::ConfirmDayMemo()
{
    if (!rdbMemo || !rdbMemo->HasPendingChange())
        return true;
    if (AskYesNo(U("변경된 메모를 저장하시겠습니까?"), this))
        // A save the server did not take keeps the memo typed, and the day with it: the user
        // was told why and saves it again.
        return SaveDayMemo();
    // Cancel comes before Reload, because Reload shows what the dataset's current row holds.
    fqrDailymm->Cancel();
    rdbMemo->Reload();
    UpdateMemoButtons();
    return true;
}

bool TfrmDaily::HasUnsavedWork() const
{
    return rdbMemo && rdbMemo->HasPendingChange();
}

TUnsavedWork::Settled TfrmDaily::SettleUnsavedWork()
{
    // Unlike ConfirmDayMemo this offers a third answer, which keeps the memo typed and is reported
    // as KeptByUser. A refused save is reported separately as NotSaved.
    switch (AskSave(U("변경된 메모를 저장하시겠습니까?"), this)) {
    case SaveAnswer::Save:
        // A refused save keeps the text.
        return SaveDayMemo() ? Settled::Done : Settled::NotSaved;
    case SaveAnswer::Drop:
        fqrDailymm->Cancel();
        rdbMemo->Reload();
        UpdateMemoButtons();
        return Settled::Done;
    case SaveAnswer::Keep:
        break;
    }
    return Settled::KeptByUser;
}

bool TfrmDaily::SaveUnsavedWork()
{
    // Saves without a question; false means that the memo is still typed.
    return SaveDayMemo();
}

QString TfrmDaily::UnsavedWorkName() const
{
    return U("일정관리 메모 ") + ShownDateText();
}

bool TfrmDaily::DraftOfUnsavedWork(WorkDraft &draft) const
{
    // A memo shown only in part is never written back, so neither is it kept.
    if (!rdbMemo || rdbMemo->IsOversized())
        return false;
    // The kind and the names "date" and "memo" have to match what OfferDrafts looks for, or a kept
    // memo would not be found again.
    draft.kind = QStringLiteral("daymemo");
    draft.user = Dm ? Dm->UserSettings.user_id : QString();
    draft.title = UnsavedWorkName();
    draft.fields = QJsonObject{{QStringLiteral("date"), ShownDateText()},
                               {QStringLiteral("memo"), DocumentToRtf(*rdbMemo->document())}};
    return true;
}

void TfrmDaily::OfferDrafts()
{
    // The edit is read-only without the write right and also while an oversized memo is shown. The
    // drafts then stay where they are.
    if (!Dm || rdbMemo->isReadOnly())
        return;
    for (const WorkDraft &d : workdraft::Waiting(QStringLiteral("daymemo"), Dm->UserSettings.user_id)) {
        const QDate date = QDate::fromString(d.fields.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd"));
        const QString memo = d.fields.value(QStringLiteral("memo")).toString();
        // A draft without a date the schedule can show could not be put back on its day, so it is
        // removed without a question.
        if (!date.isValid() || daily::DaysInMonth(date.year(), date.month()) <= 0) {
            workdraft::Remove(d.id);
            continue;
        }
        // A separate document turns the RTF into plain text for the question, so the memo on the
        // screen is not touched yet. simplified() joins the lines, and 60 characters are enough to
        // recognise it.
        QTextDocument kept;
        RtfToDocument(memo, kept);
        QString shown = kept.toPlainText().simplified().left(60);
        const bool take = AskYesNo(
            U("저장하지 못하고 보관한 메모가 있습니다 (%1 메모, %2 보관).\n%3\n\n이 메모를 불러오시겠습니까?\n[아니요] 보관한 메모를 지웁니다.")
                .arg(date.toString(QStringLiteral("yyyy-MM-dd")), d.saved.toString(QStringLiteral("yyyy-MM-dd HH:mm")), shown),
            this, U("보관한 메모"));
        if (!take) {
            workdraft::Remove(d.id);
            continue;
        }
        pcDaily->setCurrentWidget(tsDay);
        // The day is changed only if another one is shown. ShowMonth loads the day's stored memo
        // too, so the draft has to be put in after it.
        if (ShownDateText() != date.toString(QStringLiteral("yyyy-MM-dd")) && !ShowMonth({date.year(), date.month(), date.day()}))
            return; // not removed: offered again at the next opening
        // Taken, it is typed work of this window again: the memo as it was typed, to be saved.
        RtfToDocument(memo, *rdbMemo->document());
        // The fill above ran with loading_ off, so the edit took it for typing and started a
        // change of the row. The draft is removed after that, when the text is in the edit again.
        workdraft::Remove(d.id);
        UpdateMemoButtons();
        // One memo is taken per opening, because a second one would need the day to change under
        // the first. The others keep waiting.
        return;
    }
}

void TfrmDaily::sbSavemmClick()
{
    if (fqrDailymm->GetState() != SqlDataSet::State::Browse)
        SaveDayMemo();
}

void TfrmDaily::sbDeletemmClick()
{
    if (!fqrDailymm->IsActive() || fqrDailymm->IsEmpty())
        return;
    // The whole row is deleted, not just its text, hence the confirmation.
    if (!AskYesNo(U(" 메모란의 모든 내용이 삭제됩니다. \n 삭제된 자료는 복구 할 수 없습니다."), this, U("확인")))
        return;
    if (!fqrDailymm->Delete()) {
        ShowDataSetError(fqrDailymm, this);
        return;
    }
    // Reads first, so that RecountDay counts the rows really left and not those held before the
    // deletion.
    LoadDayMemo();
    RecountDay();
}

void TfrmDaily::InsertStamp(const QString &stamp)
{
    // Covers both a missing write right and an oversized memo, which must not be changed here.
    if (rdbMemo->isReadOnly())
        return;
    InsertRichText(rdbMemo, fqrDailymm, stamp);
    UpdateMemoButtons();
}

// ---------------------------------------------------------------------------------------
// The month grid's double-click.

void TfrmDaily::OpenMonthItem(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    // Cells without a record give an invalid kind and end here. For the others the kind decides
    // which table the OID belongs to, so the two have to be read from the same cell.
    const QVariant kind = index.data(MonthTableModel::kKindRole);
    if (!kind.isValid())
        return;
    const QString oid = index.data(MonthTableModel::kOidRole).toString();
    switch (kind.toInt()) {
    // These four kinds of anniversary carry the OID of a contact, not of a schedule row.
    case daily::kBirthday:
    case daily::kMarryday:
    case daily::kUserday0:
    case daily::kUserday1:
        OpenMonthContact(oid);
        break;
    case daily::kEntry:
        OpenMonthEntry(oid);
        break;
    case daily::kMemo:
        OpenMonthMemo(oid);
        break;
    default:
        break;
    }
}

void TfrmDaily::OpenMonthContact(const QString &oid)
{
    if (oid.size() < 10 || !Dm)
        return;
    QSqlQuery q(Dm->fdbAddr);
    q.prepare(QStringLiteral("SELECT OID FROM ADDR WHERE OID = ?"));
    q.addBindValue(oid);
    // The contact may have been deleted since the month was read. A query that fails gives the
    // same message.
    if (!q.exec() || !q.next()) {
        ShowMessage(U("연결된 자료가 없습니다."), this);
        return;
    }
    OpenContactEditor(this, oid);
}

void TfrmDaily::OpenMonthEntry(const QString &oid)
{
    // fqrDaily is narrowed to the one clicked appointment for the dialog. Both ways out after this
    // call LoadDayEntries, which puts the day's own select back.
    fqrDaily->Close();
    fqrDaily->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SOID, SDATE, STIME, TITLE, MEMO FROM DAILY "
                                          "WHERE OID = ? ORDER BY STIME"),
                           {oid});
    if (!fqrDaily->Open() || fqrDaily->IsEmpty()) {
        LoadDayEntries();
        return;
    }
    TfrmDailyEdit dialog(this);
    FillEntryDialog(dialog, *fqrDaily);
    // The date is locked, so an appointment opened from the month table stays on its day.
    dialog.edDate->setEnabled(false);
    dialog.sbDate->setEnabled(false);
    if (RunEntryDialog(dialog)) {
        fqrDaily->Edit();
        WriteEntry(dialog);
        PostEntry();
    }
    LoadDayEntries();
}

void TfrmDaily::OpenMonthMemo(const QString &oid)
{
    // fqrDailymm is closed and given another select below, which would lose a memo still being
    // typed.
    if (!ConfirmDayMemo())
        return;
    fqrDailymm->Close();
    fqrDailymm->SetSelectSql(QStringLiteral("SELECT OID, USERID, OFFICEID, SDATE, MEMO FROM DAILYMM WHERE OID = ?"), {oid});
    if (fqrDailymm->Open() && !fqrDailymm->IsEmpty()) {
        TfrmMemoview_rtf memo(this);
        memo.resize(700, memo.height());
        memo.SetReadOnly(false);
        memo.Bind(fqrDailymm, QStringLiteral("MEMO"));
        memo.exec();
    }
    // Puts the day's select back, whether the window opened or not, and shows the memo as it is
    // stored now.
    LoadDayMemo();
}

// ---------------------------------------------------------------------------------------
// Export and print.

void TfrmDaily::bcmdExcelClick()
{
    // For May 2024 the title reads "2024년 05월 일정리스트".
    const QString title = lbYear->text() + U("년 ") + lbMon->text() + U("월 일정리스트");
    ExportGridToExcel(rdgMonth, title, false, true);
}

std::unique_ptr<TDailyReport> TfrmDaily::DayReport() const
{
    std::vector<DailyRecord> rows;
    if (fqrDaily->IsActive()) {
        const int stime = fqrDaily->FieldIndex(QStringLiteral("STIME"));
        const int title = fqrDaily->FieldIndex(QStringLiteral("TITLE"));
        // ValueAt reads a row by its number, so the current row, and with it the table's marking,
        // stays where it is.
        for (int r = 0; r < fqrDaily->RecordCount(); ++r)
            rows.push_back({fqrDaily->ValueAt(r, stime).toString(), fqrDaily->ValueAt(r, title).toString()});
    }
    // The report gets its own copy of the document, so typing during the preview does not change
    // it. The copy is taken from the edit and so includes text not saved yet.
    auto memo = std::shared_ptr<QTextDocument>(rdbMemo->document()->clone());
    return std::make_unique<TDailyReport>(lbYear->text(), lbMon->text(), lbDay->text(), std::move(rows),
                                          std::move(memo));
}

std::unique_ptr<TMonthReport> TfrmDaily::MonthReport() const
{
    // ::MonthRow is the report's row type, not daily::MonthRow; only the texts and tag0 are
    // carried over.
    std::vector<::MonthRow> rows;
    for (const daily::MonthRow &row : rmtbMonth->Rows()) {
        ::MonthRow printed;
        printed.cells = row.text;
        printed.tag = row.tag0;
        rows.push_back(printed);
    }
    // The month number without a leading zero, as the calendar's label shows it.
    return std::make_unique<TMonthReport>(lbYear->text(), QString::number(lbMon->text().toInt()), std::move(rows));
}

void TfrmDaily::sbPrintClick()
{
    // The temporary report lives until the end of this statement, so it is still there while
    // Preview runs.
    DayReport()->Report().Preview(this);
}

void TfrmDaily::sbPrintmonthClick()
{
    MonthReport()->Report().Preview(this);
}

void RegisterSchedule()
{
    // Registers a function that builds the window when it is asked for. The window deletes itself
    // on closing, and its destructor then clears frmDaily, so a pointer to it must not be kept
    // past that.
    RegisterListWindow(listwindow::kSchedule, [](QWidget *pnView) -> QWidget * {
        auto *window = new TfrmDaily(pnView);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    // The holiday list runs as a modal dialog on the stack and is gone when exec returns.
    RegisterMenuDialog(QStringLiteral("nnSpecdays"), [](QWidget *owner) {
        TfrmSpecdays dialog(owner);
        dialog.exec();
    });
}
