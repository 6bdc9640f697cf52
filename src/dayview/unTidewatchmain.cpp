/*
 * Shows one day's anniversaries, appointments and memo in a window and starts the main program on
 * leaving when it was launched for that. FormShow loads the settings, connects and runs the first
 * search. A search sends three queries through RunQuery into local rows, and the models and the
 * memo view take them over after the third has succeeded. A lost connection is retried once inside
 * the search and then by a timer with growing pauses. The print-out is built from what the window
 * holds, without a new read. SaveAndLeave does its work once; `left_` then stops searches and
 * retries that are still pending.
 */
#include "dayview/unTidewatchmain.h"

#include "dayview/unPrnTidewatch.h"

#include "core/data/Unfirebird.h"
#include "core/ui/Ungetdate.h"
#include "core/platform/ProgramStart.h"
#include "core/services/Dayview.h"
#include "core/settings/Uninifile.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Unrtf.h"
#include "core/ui/Undatabase_connect_error.h"
#include "core/text/Untext.h"
#include "core/ui/Ungridlook.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSqlError>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);
const QColor kDateFill(236, 255, 236);
const QColor kSelectedFill(124, 223, 255);
const QColor kYellow(255, 255, 0);
// The memo view, and the part of it a notice takes when the memo is shown only in part.
const QRect kMemoRect(520, 64, 315, 340);
constexpr int kMemoNoticeHeight = 40;

// Paints every cell itself from a style rule: fill, then the text in its colour, or no
// text at all.
class StyledCellDelegate : public QStyledItemDelegate
{
public:
    using Rule = std::function<DayCellStyle(const QModelIndex &, bool selected)>;
    StyledCellDelegate(Rule rule, QObject *parent) : QStyledItemDelegate(parent), rule_(std::move(rule)) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Focus counts as selection, so the current cell is painted in the selected colours even
        // when the selection is elsewhere.
        const bool selected = option.state & (QStyle::State_Selected | QStyle::State_HasFocus);
        const DayCellStyle style = rule_(index, selected);
        painter->save();
        painter->fillRect(option.rect, style.fill);
        if (style.drawText) {
            painter->setPen(style.text);
            painter->setFont(option.font);
            const int align = index.data(Qt::TextAlignmentRole).isValid() ? index.data(Qt::TextAlignmentRole).toInt()
                                                                          : int(Qt::AlignLeft | Qt::AlignVCenter);
            // The text is elided to the cell width less 6, the same 3 pixels on either side that
            // the drawing rectangle leaves free.
            painter->drawText(option.rect.adjusted(3, 0, -3, 0), align,
                              option.fontMetrics.elidedText(index.data().toString(), Qt::ElideRight,
                                                            option.rect.width() - 6));
        }
        painter->restore();
    }

private:
    Rule rule_;
};

QLabel *Heading(const QString &text, QWidget *parent, const QRect &geometry)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    label->setGeometry(geometry);
    return label;
}

bool IsDateColumn(int column) { return column == colBIRTHDAY || column == colMARRYDAY; }

// The stored value of a contact's column.
const QString &ContactField(const DayContact &c, int column)
{
    // The result refers into `c` and lives no longer than the contact. A column not named here
    // gets the wedding mark.
    switch (column) {
    case colNAME: return c.NAME;
    case colOFFICE: return c.OFFICE;
    case colHPHONE: return c.HPHONE;
    case colBIRTHDAY: return c.BIRTHDAY;
    case colBIRTHCHK: return c.BIRTHCHK;
    case colMARRYDAY: return c.MARRYDAY;
    default: return c.MARRDCHK;
    }
}

// Treats whatever is not the birthday column as the wedding date, so callers check IsDateColumn
// first.
bool ContactDateFalls(const DayContact &c, int column, const QString &day, const QString &lunarDay)
{
    return column == colBIRTHDAY ? FallsOnDay(c.BIRTHDAY, c.BIRTHCHK, day, lunarDay)
                                 : FallsOnDay(c.MARRYDAY, c.MARRDCHK, day, lunarDay);
}

} // namespace

// A date cell keeps its green fill even when its text is left out. For the day 2024-05-03, a
// birthday "1970-05-03" marked "+" is drawn black on green; "1970-05-04" leaves the cell green and
// empty. When selected, a date that falls on the day turns yellow so that it stands out from the
// other cells of the row.
DayCellStyle DataCellStyle(const DayContact &contact, int column, bool selected, const QString &day,
                           const QString &lunarDay)
{
    DayCellStyle s{selected ? kSelectedFill : kWhite, kBlack, true};
    if (!IsDateColumn(column))
        return s;
    if (!selected)
        s.fill = kDateFill;
    if (ContactDateFalls(contact, column, day, lunarDay))
        s.text = selected ? kYellow : kBlack;
    else
        s.drawText = false;
    return s;
}

DayCellStyle TimeCellStyle(bool selected)
{
    return {selected ? kSelectedFill : kWhite, kBlack, true};
}

// --- Models ------------------------------------------------------------------------------

void TDayContactModel::SetRows(std::vector<DayContact> rows, QString day, QString lunarDay)
{
    // The days change inside the same reset as the rows, because the text of the date columns
    // depends on both; a view must not see new rows judged by the old day.
    beginResetModel();
    rows_ = std::move(rows);
    day_ = std::move(day);
    lunarDay_ = std::move(lunarDay);
    endResetModel();
}

int TDayContactModel::rowCount(const QModelIndex &parent) const
{
    // A table model has no rows below a cell, hence 0 for a valid parent.
    return parent.isValid() ? 0 : int(rows_.size());
}

int TDayContactModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kDayColumnCount;
}

QVariant TDayContactModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const DayContact &c = rows_[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (IsDateColumn(column) && !ContactDateFalls(c, column, day_, lunarDay_))
            return QString();
        return ContactField(c, column);
    // The stored value as it is, also for a date that DisplayRole hides because it does not fall
    // on the day.
    case Qt::UserRole:
        return ContactField(c, column);
    case Qt::TextAlignmentRole:
        if (column == colNAME || column == colOFFICE)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant TDayContactModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char *const titles[kDayColumnCount] = {"이름", "회사", "휴대폰", "생일", "...", "결혼기념일", "..."};
    return section >= 0 && section < kDayColumnCount ? U(titles[section]) : QVariant();
}

void TDayTimeModel::SetRows(std::vector<DayAppointment> rows)
{
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int TDayTimeModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int TDayTimeModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TDayTimeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= int(rows_.size()))
        return {};
    const DayAppointment &a = rows_[size_t(index.row())];
    if (role == Qt::DisplayRole || role == Qt::UserRole)
        return index.column() == 0 ? a.STIME : a.TITLE;
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant TDayTimeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return section == 0 ? U("시간") : U("내용");
}

// --- The window --------------------------------------------------------------------------

TfrmTidewatchmain::TfrmTidewatchmain(const QString &firstParameter, std::function<QDate()> clock, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), clock_(std::move(clock)),
      firstParameter_(firstParameter)
{
    // The object's address in hex keeps the names of two windows in one process apart; Qt finds
    // connections by name, and a shared one would replace the other's.
    connectionName_ = QStringLiteral("tidewatch_%1").arg(quintptr(this), 0, 16);
    searchAgain_ = new QTimer(this);
    searchAgain_->setSingleShot(true);
    // The timer is not stopped on leaving, so a last shot can still arrive; `left_` makes it do
    // nothing.
    connect(searchAgain_, &QTimer::timeout, this, [this] {
        if (left_ || searching_)
            return;
        // RunQuery reads this flag to hold back the lost-connection message, which the user has
        // already been given. A query the database refuses is still reported.
        searchingAgain_ = true;
        sbSeekClick();
        searchingAgain_ = false;
    });
    // These five actions are called through members, so each can be exchanged by assignment
    // without touching the code that uses it.
    connectErrorNotice = [this](const QString &detail) {
        TfrmDatabase_connect_error notice(this);
        notice.SetDetail(detail);
        notice.exec();
    };
    showMessage = [this](const QString &text) { QMessageBox::information(this, windowTitle(), text); };
    startProgram = [](const QString &program, const QStringList &arguments) {
        return RunProgram(program, arguments, false);
    };
    pickDate = PickDate;
    previewReport = [](report::TReport &report, QWidget *owner) { report.Preview(owner); };

    BuildControls();
    // The first day goes in before the change is attached: the search runs at show.
    edDate->setText(Today().toString(QStringLiteral("yyyy-MM-dd")));
    connect(edDate, &QLineEdit::textChanged, this, [this] { sbSeekClick(); });
}

TfrmTidewatchmain::~TfrmTidewatchmain()
{
    DisconnectDatabase();
    // Qt wants no handle left on a connection when it is removed. The order is therefore close,
    // drop the member's handle, then remove the name.
    fdbAddr = QSqlDatabase();
    if (QSqlDatabase::contains(connectionName_))
        QSqlDatabase::removeDatabase(connectionName_);
}

void TfrmTidewatchmain::BuildControls()
{
    setWindowTitle(U("오늘 기념일과 할 일들"));
    setFixedSize(845, 501);

    edDate = new QLineEdit(this);
    edDate->setReadOnly(true);
    edDate->setMaxLength(10);
    edDate->setAlignment(Qt::AlignCenter);
    edDate->setGeometry(10, 10, 100, 26);
    sbDate = new QToolButton(this);
    sbDate->setText(QStringLiteral("..."));
    sbDate->setGeometry(112, 10, 26, 26);
    cbBirthday = new QCheckBox(U("생일"), this);
    cbBirthday->setGeometry(152, 10, 70, 26);
    cbMarryday = new QCheckBox(U("결혼기념일"), this);
    cbMarryday->setGeometry(222, 10, 110, 26);
    sbSeek = new QPushButton(U("검색"), this);
    sbSeek->setGeometry(336, 9, 80, 28);

    Heading(U("생일 또는 결혼기념일"), this, QRect(10, 44, 490, 18));
    fqrData = new TDayContactModel(this);
    rdgData = new QTableView(this);
    rdgData->setModel(fqrData);
    rdgData->setGeometry(10, 64, 500, 210);
    Heading(U("일정"), this, QRect(10, 282, 490, 18));
    fqrTime = new TDayTimeModel(this);
    rdgTime = new QTableView(this);
    rdgTime->setModel(fqrTime);
    rdgTime->setGeometry(10, 302, 500, 150);
    Heading(U("메모 사항"), this, QRect(520, 44, 315, 18));
    rdgMemo = new QTextEdit(this);
    rdgMemo->setReadOnly(true);
    rdgMemo->setGeometry(kMemoRect);
    labMemoNotice = new QLabel(this);
    labMemoNotice->setWordWrap(true);
    labMemoNotice->setStyleSheet(QStringLiteral("color: #c00000;"));
    // QRect::bottom() is one less than top plus height, hence the + 1. The memo rectangle ends at
    // 404, so the notice starts at 368 and is 36 high. The shortened memo ends at 364, which
    // leaves a gap of 4 between them.
    labMemoNotice->setGeometry(kMemoRect.left(), kMemoRect.bottom() + 1 - kMemoNoticeHeight + 4, kMemoRect.width(),
                               kMemoNoticeHeight - 4);
    labMemoNotice->hide();

    for (QTableView *grid : {rdgData, rdgTime})
        SetupGrid(grid, {.rowHeight = 20});
    // Wide enough for a whole date and phone number in the Linux faces.
    const int dataWidths[kDayColumnCount] = {67, 100, 100, 80, 22, 80, 30};
    for (int i = 0; i < kDayColumnCount; ++i)
        rdgData->setColumnWidth(i, dataWidths[i]);
    rdgTime->setColumnWidth(0, 59);
    rdgTime->setColumnWidth(1, 283);
    rdgTime->horizontalHeader()->setStretchLastSection(true);
    // The rule indexes Rows() without a check: it relies on the view painting only cells the model
    // currently has, which the model's reset in SetRows keeps true.
    rdgData->setItemDelegate(new StyledCellDelegate(
        [this](const QModelIndex &index, bool selected) {
            return DataCellStyle(fqrData->Rows()[size_t(index.row())], index.column(), selected, fqrData->Day(),
                                 fqrData->LunarDay());
        },
        rdgData));
    rdgTime->setItemDelegate(
        new StyledCellDelegate([](const QModelIndex &, bool selected) { return TimeCellStyle(selected); }, rdgTime));

    labNotice = new QLabel(U("휴대폰 축하 문자발송은 고객리스트에서 \n생일자 검색 후 발송이 가능합니다."), this);
    labNotice->setGeometry(520, 410, 315, 40);
    cbNotshow = new QCheckBox(U("오늘은 더 이상 이창을 표시하지 않습니다."), this);
    cbNotshow->setGeometry(10, 464, 400, 26);
    bcmdPrint = new QPushButton(U("프린트"), this);
    bcmdPrint->setGeometry(655, 462, 85, 30);
    bcmdClose = new QPushButton(U("닫기"), this);
    bcmdClose->setGeometry(750, 462, 85, 30);

    connect(sbDate, &QToolButton::clicked, this, [this] { sbDateClick(); });
    connect(sbSeek, &QPushButton::clicked, this, [this] { sbSeekClick(); });
    connect(bcmdPrint, &QPushButton::clicked, this, [this] { bcmdPrintClick(); });
    connect(bcmdClose, &QPushButton::clicked, this, [this] { bcmdCloseClick(); });

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// An empty clock means the system date. The first day shown and the date stored by the "not again
// today" box both come from here.
QDate TfrmTidewatchmain::Today() const
{
    return clock_ ? clock_() : QDate::currentDate();
}

bool TfrmTidewatchmain::IsConnected() const
{
    return fdbAddr.isValid() && fdbAddr.isOpen();
}

// True means `name` can be opened; false leaves the reason in `problem`. With clientserver_mode 0
// there is no server to ask and the answer is immediate. The window can be closed during the wait
// for a server, so callers look at `left_` before they go on.
bool TfrmTidewatchmain::AskServer(const DatabaseLogin &login, QString &name, QString &problem)
{
    if (DatabasePath.clientserver_mode == 0) {
        name = DayViewDatabaseName(DatabasePath);
        return true;
    }
    // A server gone from the network would keep the client library's connect for minutes
    // with the window frozen and no way to quit: it is asked first, off this thread and
    // within a bound, as the main program asks.
    const FirebirdServerProbe probe =
        WaitForFirebirdServer([path = DatabasePath] { return DayViewDatabaseName(path); }, {login.user, login.password},
                              kServerConnectTimeoutMs, kServerConnectTimeoutMs + kServerAnswerTimeoutMs, {},
                              StoredServerLabel(DatabasePath));
    name = probe.databaseName;
    problem = probe.error;
    return probe.answered;
}

bool TfrmTidewatchmain::ConnectDatabase()
{
    if (IsConnected())
        return true;
    LoadDatabasePath(DatabasePath);
    QString problem = PrepareFirebirdEnvironment();
    // A problem in preparing the client environment ends the attempt only for a local database. In
    // the server modes it is dropped and the connection tried all the same, so what gets reported
    // is the result of that try.
    if (problem.isEmpty() || DatabasePath.clientserver_mode != 0) {
        const DatabaseLogin login = LoadDatabaseLogin();
        QString name;
        problem.clear();
        const bool answered = AskServer(login, name, problem);
        if (left_)
            return false; // closed meanwhile (a quit signal): nothing more to tell
        if (!answered) {
            connectErrorNotice(problem);
            return false;
        }
        fdbAddr = AddFirebirdConnection(connectionName_, name, {login.user, login.password});
        // A read the server leaves unanswered is cut at the bound instead of freezing the view.
        if (OpenWatchedConnection(fdbAddr))
            return true;
        problem = ConnectErrorText(FailureOn(fdbAddr, fdbAddr.lastError()));
    }
    // Reached by a local environment problem as well as by a failed open; `problem` holds the text
    // of whichever it was.
    connectErrorNotice(problem);
    return false;
}

void TfrmTidewatchmain::DisconnectDatabase()
{
    // Closes the connection but keeps its name registered; the name goes in the destructor.
    if (fdbAddr.isValid() && fdbAddr.isOpen())
        CloseWatchedConnection(fdbAddr);
}

// False means SaveAndLeave has already run: the settings are written and the main program may have
// been started. A first search that fails still gives true, and the window then opens without
// rows.
bool TfrmTidewatchmain::FormShow()
{
    LoadUserSettings(Settings);
    LoadDatabasePath(DatabasePath);
    // The boxes take the stored choice first, so that leaving after a failed connect writes
    // back what was stored instead of two unticked boxes.
    cbBirthday->setChecked(Settings.is_daily_tidewatch_birthday == 1);
    // Neither box is connected to a search, so setting them here starts none. A tick the user
    // changes takes effect with the next search.
    cbMarryday->setChecked(Settings.is_daily_tidewatch_marryday == 1);
    if (!ConnectDatabase()) {
        // If the window was closed during the connect, SaveAndLeave has run already and this call
        // returns at once.
        SaveAndLeave();
        return false;
    }
    sbSeekClick();
    return true;
}

// A failure ends in one of two ways. A lost or missing connection is opened anew and the query run
// once more, with a later search scheduled if that fails too. Any other error on a live connection
// is reported straight away and not tried again. Either way `searchFailed_` stays set until the
// next search begins.
bool TfrmTidewatchmain::RunQuery(const std::function<bool(QSqlDatabase &, QSqlError &)> &query)
{
    // One search asks the server three times; once it has failed, the rest of that search
    // neither waits for the server again nor tells it again.
    if (searchFailed_ || left_)
        return false;
    QSqlError error;
    // Without a connection the query is not run and `error` stays empty; the test on IsConnected
    // below then leads to the reconnect.
    if (IsConnected() && query(fdbAddr, error))
        return true;
    if (!IsConnected() || IsLostConnectionError(error)) {
        // The server went away (or did not answer within the bound) and may be back: one
        // fresh connection, one more try, once the server answers within the bounds.
        const bool cut = IsConnected() && WatchCutConnection(fdbAddr);
        // Taken before `fdbAddr` is assigned anew, as the message has to name the server that was
        // lost.
        const QString server = ServerLabelOfDatabaseName(fdbAddr.databaseName());
        DisconnectDatabase();
        QString name, problem;
        const DatabaseLogin login = LoadDatabaseLogin();
        const bool answered = AskServer(login, name, problem);
        if (left_)
            return false;
        // A failed open or a second failed query overwrites `error`, so the message gives the
        // reason of the last attempt, not the first.
        if (answered) {
            fdbAddr = AddFirebirdConnection(connectionName_, name, {login.user, login.password});
            if (!OpenWatchedConnection(fdbAddr))
                error = FailureOn(fdbAddr, fdbAddr.lastError());
            else if (query(fdbAddr, error))
                return true;
        }
        searchFailed_ = true;
        SearchAgainLater();
        if (searchingAgain_)
            return false; // told once already; it stays as it is until the server is back
        QString text = cut ? U("데이터베이스 서버 %1이(가) 응답하지 않았습니다.").arg(server)
                           : U("데이터베이스 서버 %1와(과)의 연결이 끊어졌습니다.").arg(server);
        // If the server did not answer, no second attempt was made and the probe's own text is the
        // reason. Otherwise the database's text is preferred, with the general error text when it
        // is empty.
        const QString detail = answered ? (error.databaseText().isEmpty() ? error.text() : error.databaseText()) : problem;
        if (!detail.isEmpty())
            text += QLatin1Char('\n') + detail;
        showMessage(text + U("\n보이는 내용은 그 전의 것입니다. 다시 [검색]을 누르면 다시 읽습니다."));
        return false;
    }
    searchFailed_ = true;
    showMessage(error.databaseText().isEmpty() ? error.text() : error.databaseText());
    return false;
}

void TfrmTidewatchmain::sbSeekClick()
{
    // Waiting for the server and open message boxes let events through, so a click or the timer
    // can call this while a search is under way. A nested search would reset `searchFailed_` and
    // use the same connection.
    if (searching_)
        return;
    searching_ = true;
    searchFailed_ = false;
    // The day is shown with its anniversaries, its appointments and its memo together, or not
    // at all: a server that gives the first read and then stops would otherwise leave the new
    // day's anniversaries beside the old day's appointments, printed under the new day.
    const AnniversarySearch search = BuildAnniversarySearch(edDate->text(), cbBirthday->isChecked(), cbMarryday->isChecked());
    // Read together with the search above, before the first query can wait, so the three queries
    // ask for the same day.
    const QString day = edDate->text();
    std::vector<DayContact> contacts;
    std::vector<DayAppointment> appointments;
    DayMemo memo;
    // The && chain stops at the first failure, so the later queries are not even sent.
    const bool read = RunQuery([&](QSqlDatabase &db, QSqlError &error) { return QueryContacts(db, search, contacts, error); })
                      && RunQuery([&](QSqlDatabase &db, QSqlError &error) { return QueryAppointments(db, day, appointments, error); })
                      && RunQuery([&](QSqlDatabase &db, QSqlError &error) { return QueryMemo(db, day, memo, error); });
    searching_ = false;
    if (!read)
        return; // what the server did not give is not shown: the view keeps what it had
    // A complete search makes a pending retry needless, and the next loss starts again with the
    // shortest pause.
    searchAgain_->stop();
    searchAgainMs_ = 0;
    // The print-out takes these instead of working them out again, so it judges the dates as the
    // grid does, even if the boxes were changed since. Both are empty when neither kind was
    // ticked.
    storedDay_ = search.day;
    storedLunarDay_ = search.lunarDay;
    fqrData->SetRows(std::move(contacts), storedDay_, storedLunarDay_);
    fqrTime->SetRows(std::move(appointments));
    ShowDayMemo(memo);
}

void TfrmTidewatchmain::SearchAgainLater()
{
    if (left_)
        return;
    // The pauses double up to a minute: 1000, 2000, 4000, 8000, 16000, 32000, then 60000 ms, since
    // 64000 is over the limit. Starting a timer that is already running begins its pause anew.
    searchAgainMs_ = searchAgainMs_ == 0 ? 1000 : std::min(searchAgainMs_ * 2, 60000);
    searchAgain_->start(searchAgainMs_);
}

void TfrmTidewatchmain::ShowDayMemo(const DayMemo &memo)
{
    // Kept for MakePrintOut, which asks it whether the notice has to be printed too.
    fqrMemo = memo;
    if (memo.partial) {
        // Only the beginning was read: its plain text, and the notice beside it (a box would
        // hold the window back at the start of the day).
        rdgMemo->document()->setPlainText(RtfToPlainText(memo.MEMO));
        labMemoNotice->setText(LargeMemoNotice(memo.storedSize));
        // Gives up 40 of the memo's 340 pixels to the notice; the other branch restores the full
        // height, as the view may still be short from the previous day.
        rdgMemo->setGeometry(kMemoRect.adjusted(0, 0, 0, -kMemoNoticeHeight));
    } else {
        RtfToDocument(memo.MEMO, *rdgMemo->document());
        labMemoNotice->clear();
        rdgMemo->setGeometry(kMemoRect);
    }
    labMemoNotice->setVisible(memo.partial);
}

void TfrmTidewatchmain::SetDay(const QString &day)
{
    // Changing the text is what starts the search, through textChanged. Setting the day already
    // shown emits no signal and reads nothing.
    edDate->setText(day);
}

void TfrmTidewatchmain::sbDateClick()
{
    const QString current = edDate->text();
    QString picked;
    // The current day is offered only when it has the full ten characters of "yyyy-mm-dd";
    // otherwise the picker gets an empty string. `picked` is used only on a result of 1.
    if (pickDate(this, current.size() == 10 ? current : QString(), picked) == 1)
        SetDay(picked);
}

std::unique_ptr<TfrmPrnTidewatch> TfrmTidewatchmain::MakePrintOut() const
{
    auto prn = std::make_unique<TfrmPrnTidewatch>();
    prn->qlabTitle = U("검색일: %1").arg(edDate->text());
    prn->SearchDay = storedDay_;
    prn->LunarDay = storedLunarDay_;
    prn->Contacts = fqrData->Rows();
    prn->Appointments = fqrTime->Rows();
    // A clone without a parent, owned by the print-out alone: the view's own document stays with
    // the view and can change without altering the report.
    prn->Memo.reset(rdgMemo->document()->clone());
    if (fqrMemo.partial)
        prn->MemoNotice = labMemoNotice->text();
    return prn;
}

void TfrmTidewatchmain::bcmdPrintClick()
{
    const std::unique_ptr<TfrmPrnTidewatch> prn = MakePrintOut();
    // Hiding is not closing: closeEvent does not run, so the settings stay unsaved and the
    // connection open while the preview is up. The preview has to be finished when previewReport
    // returns, because `prn` and its report end with this method.
    hide();
    previewReport(prn->qrDoc, this);
    show();
}

void TfrmTidewatchmain::bcmdCloseClick()
{
    close();
}

void TfrmTidewatchmain::closeEvent(QCloseEvent *event)
{
    // The close button also ends up here through close(), so both ways out save the settings.
    SaveAndLeave();
    event->accept();
}

void TfrmTidewatchmain::SaveAndLeave()
{
    if (left_)
        return;
    // Set before anything else, because a message box below lets events in and a second close
    // would otherwise save and start the main program again.
    left_ = true;
    const bool notAgainToday = cbNotshow->isChecked();
    if (notAgainToday)
        Settings.tide_watch_lastdate = Today().toString(QStringLiteral("yyyy-MM-dd"));
    Settings.is_daily_tidewatch_birthday = cbBirthday->isChecked() ? 1 : 0;
    Settings.is_daily_tidewatch_marryday = cbMarryday->isChecked() ? 1 : 0;
    // A failed save is reported but does not keep the window from being left. The stored date
    // changes only when the "not again today" box is ticked.
    if (!SaveDayViewSettings(Settings, notAgainToday)) {
        const QString text = TIniFile::WriteFailureText(TarnwickIniPath());
        if (!text.isEmpty())
            showMessage(text);
    }

    fqrData->SetRows({}, QString(), QString());
    fqrTime->SetRows({});
    DisconnectDatabase();

    // The main program is started only if this one was launched with the same parameter. It comes
    // last, after the settings are written and the connection is closed. A result of 0 from
    // startProgram is taken as failure.
    if (firstParameter_ == TodayParameter()) {
        SetCurrentDirToExe();
        if (startProgram(MainProgram(), {TodayParameter()}) == 0)
            showMessage(U("%1 프로그램을 시작하지 못했습니다.").arg(MainProgram()));
    }
}
