/*
 * Counts contacts per value of one chosen grouping and shows the counts as a bar, line or pie
 * chart that can be printed. A choice in the grouping box, a changed address segment or a new
 * search condition leads to RunGroupingQuery, which builds the statement, has it read on the count
 * thread and waits while the window stays usable. A successful answer replaces rows_, from which
 * ShowRows fills the three series and GraphReport prints. A stopped, failed or overtaken count
 * leaves rows_ alone. The grouping's index ties the combo box, the captions and the statement
 * table together, so their orders must agree.
 */
#include "contacts/Unlistreport.h"

#include "core/ui/Unaxisticks.h"

#include "printing/Unreport.h"

#include "contacts/Unseekdata.h"
#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFileInfo>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <utility>

namespace {

// The inner select and the order of each grouping; %1 and %2 of the address groupings are
// the segment's start and length.
struct GroupingLines
{
    // A select list without its FROM: BuildGroupingQuery adds the table and the filter behind it.
    // The grouped value has to be named itemTitle, because the outer selects refer to it by that
    // name.
    const char *inner;
    const char *order;
};
// Equal counts are ordered by title, so that the same data gives the same sequence of bars at each
// run.
constexpr const char *kByCount = "ORDER BY itemCount DESC, itemTitle";
// Used for the groupings by a date column, whose bars and line points then follow the order of
// their titles instead of their size.
constexpr const char *kByTitle = "ORDER BY itemTitle";
// The address section is cut by the server: SUBSTRING of a KSC_5601 column counts characters,
// not CP949 bytes, so the default length 2 gives the province or city ("서울", "경기", "경북")
// that the grouping's caption "(도/광역시)" promises; counted in bytes it would merge 경기,
// 경남 and 경북 into "경".
const GroupingLines kGroupings[kGroupingCount] = {
    {"SELECT concern1 as itemTitle, wdate ", kByCount},
    {"SELECT concern2 as itemTitle, wdate ", kByCount},
    {"SELECT SubString( add11 From %1 For %2 ) as itemTitle, wdate ", kByCount},
    {"SELECT SubString( add21 From %1 For %2 ) as itemTitle, wdate ", kByCount},
    {"SELECT SubString( wdate From 1 For 7) as itemTitle, wdate ", kByTitle},
    {"SELECT wdate as itemTitle, wdate ", kByTitle},
    {"SELECT SubString( edate From 1 For 7) as itemTitle, edate ", kByTitle},
    {"SELECT  edate as itemTitle, edate ", kByTitle},
    {"SELECT extstr1 as itemTitle, wdate ", kByCount},
    {"SELECT extstr2 as itemTitle, wdate ", kByCount},
    {"SELECT extstr3 as itemTitle, wdate ", kByCount},
    {"SELECT extstr4 as itemTitle, wdate ", kByCount},
    {"SELECT extstr5 as itemTitle, wdate ", kByCount},
    {"SELECT SubString( ext1 From 1 For 7) as itemTitle, wdate ", kByTitle},
    {"SELECT ext1 as itemTitle, wdate ", kByTitle},
    {"SELECT SubString( ext2 From 1 For 7) as itemTitle, wdate ", kByTitle},
    {"SELECT ext2 as itemTitle, wdate ", kByTitle},
};

// The upper limit of both the start and the length of an address segment, shared by the statement
// builder and the check of the typed texts. The two must keep the same limit, or a text accepted
// in the box would be cut silently in the query.
constexpr int kSegmentMax = 20;

// Gives 0 for a text that is no whole number. Both callers count from 1, so 0 falls out of their
// range just like a number typed too small.
int SegmentNumber(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QString UserCaption(const QString &user, const FieldTitleTable &titles, const QString &column)
{
    // The user's own name for a field counts from a length of 4 in CP949, where a Hangul syllable
    // takes two bytes: two syllables are enough, while "abc" with its 3 bytes falls back to the
    // field's general caption.
    return Cp949Length(user) >= 4 ? user : FieldCaption(titles, column);
}

// The position of a text becomes the id of its radio button, and LabelMode casts that id to
// ValueLabelMode. A text moved or inserted here therefore needs the same change in the
// enumeration.
const char *const kValueModes[] = {"보이지 않음", "데이터 값", "점유 비율 (%)", "항목 이름", "항목이름 + 데이터 값",
                                   "항목이름 + 점유비율(%)"};

} // namespace

// Takes the place of a NULL title on the chart and in print. The rows themselves keep the NULL, so
// it is put in by RowTitle at the moment of showing.
QString NoValueTitle()
{
    return U("(입력 없음)");
}

// Nests three selects: the innermost cuts the value out of addr under the filter, the middle one
// turns empty texts into NULL, and the outer one counts per title. The filter stands in the
// innermost so that its conditions can name any column of addr, which the outer levels no longer
// see.
GroupingQuery BuildGroupingQuery(int grouping, int segmentStart, int segmentLength, const SqlCondition &filter)
{
    // An empty combo box reports index -1, which becomes the first grouping here instead of
    // reaching outside the table.
    grouping = std::clamp(grouping, 0, kGroupingCount - 1);
    QString inner = QLatin1String(kGroupings[grouping].inner);
    // Only the two address groupings have placeholders to fill. The numbers are forced into 1 to
    // 20, so a start of 0 from an unreadable text becomes 1: start 0 and length 2 give "SubString(
    // add11 From 1 For 2 )".
    if (grouping == kGroupingHomeRegion || grouping == kGroupingOfficeRegion)
        inner = inner.arg(std::clamp(segmentStart, 1, kSegmentMax)).arg(std::clamp(segmentLength, 1, kSegmentMax));
    GroupingQuery q;
    // Contacts without the value, NULL or an empty (or blank) text alike, are one group.
    q.sql = QStringList{QStringLiteral("SELECT itemTitle, COUNT(*) as itemCount "),
                        QStringLiteral("FROM (SELECT NULLIF(itemTitle, '') as itemTitle FROM ("), inner,
                        QStringLiteral("  FROM  addr "),
                        filter.IsEmpty() ? QString() : QStringLiteral("WHERE %1 ").arg(filter.where),
                        QStringLiteral(")) "), QStringLiteral("GROUP BY itemTitle "),
                        QLatin1String(kGroupings[grouping].order)}
                .join(QLatin1Char('\n'));
    // The filter's placeholders are the only ones in the statement, so its values can be bound in
    // their own order.
    q.values = filter.IsEmpty() ? QVariantList() : filter.values;
    return q;
}

// Judges the two texts separately and replaces only the one that is out of range: "0" and "30"
// become "1" and "4", while "5" and "x" become "5" and "4". An accepted text is returned as typed,
// so a caller can compare it with the box to see whether anything was corrected.
AddressSegment ValidateAddressSegment(const QString &start, const QString &length)
{
    AddressSegment s{start, length};
    const int from = SegmentNumber(start);
    if (from < 1 || from > kSegmentMax)
        s.start = QStringLiteral("1");
    const int count = SegmentNumber(length);
    if (count < 1 || count > kSegmentMax)
        s.length = QStringLiteral("4");
    return s;
}

// Builds the captions in the order of kGroupings, since the index of the chosen caption is handed
// to BuildGroupingQuery as the grouping. The list is 2 concerns, 6 fixed texts, 5 user texts and 4
// date totals, 17 in all.
QStringList GroupingCaptions(const UserSettings &s)
{
    const FieldTitleTable &t = s.field_titles;
    QStringList c;
    c << FieldCaption(t, QStringLiteral("CONCERN1")) << FieldCaption(t, QStringLiteral("CONCERN2"));
    for (const char *fixed : {"지역별(집주소)    (도/광역시)", "지역별(회사주소) (도/광역시)", "등록일자별(월별집계)",
                              "등록일자별(일별집계)", "수정일자별(월별집계)", "수정일자별(일별집계)"})
        c << U(fixed);
    const QString user[5] = {s.userfield_0, s.userfield_1, s.userfield_2, s.userfield_3, s.userfield_4};
    for (int i = 0; i < 5; ++i)
        c << UserCaption(user[i], t, QStringLiteral("EXTSTR%1").arg(i + 1));
    const QString ext1 = UserCaption(s.userdate_0, t, QStringLiteral("EXT1"));
    const QString ext2 = UserCaption(s.userdate_1, t, QStringLiteral("EXT2"));
    // The monthly total comes before the daily one for each date, as in kGroupings. Swapping them
    // would show daily counts under the monthly caption.
    c << U("%1 (월별 합계)").arg(ext1) << U("%1 (일별 합계)").arg(ext1);
    c << U("%1 (월별 합계)").arg(ext2) << U("%1 (일별 합계)").arg(ext2);
    return c;
}

QString ValueLabel(ValueLabelMode mode, const QString &title, int count, int total)
{
    const QString value = QString::number(count);
    // One decimal is kept, so 1 of 3 gives "33.3%" and the shown shares need not add up to exactly
    // 100. A total of 0 gives "0.0%" instead of a division by zero.
    const QString percent = QString::number(total > 0 ? 100.0 * count / total : 0.0, 'f', 1) + QLatin1Char('%');
    switch (mode) {
    // An empty text is the sign for no label: PlaceLabels and rgValuemodeClick hide the label of
    // any point that gets one.
    case ValueLabelMode::Hidden:
        return {};
    case ValueLabelMode::Value:
        return value;
    case ValueLabelMode::Percent:
        return percent;
    case ValueLabelMode::Title:
        return title;
    case ValueLabelMode::TitleValue:
        return title + QLatin1Char(' ') + value;
    case ValueLabelMode::TitlePercent:
        return title + QLatin1Char(' ') + percent;
    }
    return {};
}

// ------------------------------------------------------------------ window

TfrmListReport::TfrmListReport(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmListReport"));
    setWindowTitle(U("통계"));
    if (Dm) {
        // The stored function is moved out before it runs, because RunGroupingQuery clears
        // runWhenBack_ at its start and may fill it again. Called in place, the function would be
        // destroyed while still running. A restored connection with nothing waiting does nothing.
        connect(Dm, &TDm::ConnectionRestored, this, [this] {
            if (const std::function<void()> run = std::exchange(runWhenBack_, {}))
                run();
        });
    }
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(2);

    auto *title = new QFrame(this);
    title->setObjectName(QStringLiteral("pnTitle"));
    title->setFixedHeight(26);
    auto *tl = new QHBoxLayout(title);
    tl->setContentsMargins(8, 0, 8, 0);
    labTitle = new QLabel(U("▒ 통계 결과 항목 ▒"), title);
    labTitle->setStyleSheet(QStringLiteral("color: black; font-weight: bold;"));
    tl->addWidget(labTitle);
    tl->addStretch();
    // The title picture is used only when the branding names one and the file is there; otherwise
    // the plain strip stays. The style is tied to the strip's object name so that the label inside
    // does not draw the picture a second time.
    if (Dm && !Dm->Branding.pic_list_title_batang.isEmpty()) {
        const QString picture = GetExeSubPath(QStringLiteral("System"), Dm->Branding.pic_list_title_batang);
        if (QFileInfo::exists(picture))
            title->setStyleSheet(QStringLiteral("#pnTitle { background-image: url(\"%1\"); }")
                                     .arg(QFileInfo(picture).absoluteFilePath()));
    }
    root->addWidget(title);

    auto *tools = new QHBoxLayout;
    tools->setContentsMargins(4, 0, 4, 0);
    cbItem = new QComboBox(this);
    cbItem->setObjectName(QStringLiteral("cbItem"));
    cbItem->setMinimumWidth(220);
    tools->addWidget(cbItem);
    gbAddr = new QGroupBox(U("주소 검색 구간"), this);
    gbAddr->setObjectName(QStringLiteral("gbAddr"));
    auto *al = new QHBoxLayout(gbAddr);
    al->setContentsMargins(4, 0, 4, 0);
    // The listed numbers are suggestions: any text of up to two characters can be typed, which is
    // why seek_gugan has to check it. NoInsert keeps typed texts from being added to the list on
    // Enter.
    const auto segmentBox = [this](const char *name, const QStringList &items) {
        auto *c = new QComboBox(gbAddr);
        c->setObjectName(QLatin1String(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->addItems(items);
        c->lineEdit()->setMaxLength(2);
        c->setFixedWidth(56);
        return c;
    };
    QStringList starts;
    for (int i = 1; i <= 16; ++i)
        starts << QString::number(i);
    starts << QStringLiteral("20");
    cbAddrstart = segmentBox("cbAddrstart", starts);
    cbAddrend = segmentBox("cbAddrend", {"2", "4", "6", "8", "10", "12", "16", "20"});
    al->addWidget(cbAddrstart);
    al->addWidget(new QLabel(U("부터"), gbAddr));
    al->addWidget(cbAddrend);
    al->addWidget(new QLabel(U("자리"), gbAddr));
    tools->addWidget(gbAddr);
    tools->addStretch();
    sbSeek = new QToolButton(this);
    sbSeek->setObjectName(QStringLiteral("sbSeek"));
    sbSeek->setText(U("검색"));
    sbSeek->setToolTip(U("자료찾기"));
    bcmdPrint = new QPushButton(U("프린트"), this);
    bcmdClose = new QPushButton(U("닫기"), this);
    tools->addWidget(sbSeek);
    tools->addWidget(bcmdPrint);
    tools->addWidget(bcmdClose);
    root->addLayout(tools);

    auto *body = new QHBoxLayout;
    auto *chartSide = new QVBoxLayout;
    tcGraph = new QTabBar(this);
    tcGraph->setObjectName(QStringLiteral("tcGraph"));
    tcGraph->addTab(U("막대그래프"));
    tcGraph->addTab(U("라인그래프"));
    tcGraph->addTab(U("파이그래프"));
    chartSide->addWidget(tcGraph);
    BuildChart();
    chartSide->addWidget(dcGraph, 1);
    body->addLayout(chartSide, 1);

    gbValuemode = new QGroupBox(U("단위표시"), this);
    gbValuemode->setObjectName(QStringLiteral("rgValuemode"));
    auto *vl = new QVBoxLayout(gbValuemode);
    rgValuemode = new QButtonGroup(this);
    int id = 0;
    for (const char *mode : kValueModes) {
        auto *r = new QRadioButton(U(mode), gbValuemode);
        rgValuemode->addButton(r, id++);
        vl->addWidget(r);
    }
    vl->addStretch();
    rgValuemode->button(0)->setChecked(true);
    body->addWidget(gbValuemode);
    root->addLayout(body, 1);

    // The slots are connected last because adding the first tab already emits currentChanged, at a
    // time when the series that tcGraphChange switches do not exist yet. The two segment boxes are
    // connected in FormShow, after their saved values are in.
    connect(cbItem, &QComboBox::currentIndexChanged, this, &TfrmListReport::cbItemChange);
    connect(tcGraph, &QTabBar::currentChanged, this, &TfrmListReport::tcGraphChange);
    connect(rgValuemode, &QButtonGroup::idClicked, this, &TfrmListReport::rgValuemodeClick);
    connect(sbSeek, &QToolButton::clicked, this, &TfrmListReport::sbSeekClick);
    connect(bcmdPrint, &QPushButton::clicked, this, &TfrmListReport::bcmdPrintClick);
    connect(bcmdClose, &QPushButton::clicked, this, &TfrmListReport::bcmdCloseClick);
}

TfrmListReport::~TfrmListReport()
{
    // A count still running for this window is of no use any more.
    StopAwayRead(awayRead_);
}

// Puts all three series into one chart and hides two of them, so that changing the graph type is a
// change of visibility without a new count.
void TfrmListReport::BuildChart()
{
    chart_ = new QChart;
    chart_->setTitleBrush(QBrush(Qt::blue));
    QFont f = chart_->titleFont();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    chart_->setTitleFont(f);
    chart_->legend()->hide();
    // Stacked, because ShowRows gives each group a bar set of its own that is zero everywhere
    // else. Stacking leaves the one real value at full width in the middle of its category; side
    // by side, each set would take a narrow slot.
    sBar = new QStackedBarSeries(chart_);
    sBar->setObjectName(QStringLiteral("sBar"));
    sLine = new QLineSeries(chart_);
    sLine->setObjectName(QStringLiteral("sLine"));
    sPie = new QPieSeries(chart_);
    sPie->setObjectName(QStringLiteral("sPie"));
    sPie->setPieSize(0.6);
    chart_->addSeries(sBar);
    chart_->addSeries(sLine);
    chart_->addSeries(sPie);
    axisX_ = new QBarCategoryAxis(chart_);
    axisY_ = new QValueAxis(chart_);
    axisY_->setLabelFormat(QStringLiteral("%d"));
    chart_->addAxis(axisX_, Qt::AlignBottom);
    chart_->addAxis(axisY_, Qt::AlignLeft);
    // A series can be attached to an axis only after both were added to the same chart. The pie
    // has no axes, so it is left out.
    for (QAbstractSeries *s : {static_cast<QAbstractSeries *>(sBar), static_cast<QAbstractSeries *>(sLine)}) {
        s->attachAxis(axisX_);
        s->attachAxis(axisY_);
    }
    sLine->setVisible(false);
    sPie->setVisible(false);
    dcGraph = new QChartView(chart_, this);
    dcGraph->setObjectName(QStringLiteral("dcGraph"));
    dcGraph->setRenderHint(QPainter::Antialiasing);
    // The point labels are separate items at fixed chart positions, so they must be placed again
    // whenever the plot area moves, for instance when wider axis numbers shift it. This can fire
    // before there are rows; PointLabels then returns an empty list without asking for the label
    // mode.
    connect(chart_, &QChart::plotAreaChanged, this, [this] { PlaceLabels(); });
}

void TfrmListReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show made by the program loads the window; spontaneous events come from the
    // window system, as after minimizing. The flag is set before FormShow because the count
    // started there lets events through while it waits.
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        FormShow();
    }
}

void TfrmListReport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceLabels();
}

void TfrmListReport::FormShow()
{
    FillGroupingList();
    gbAddr->hide();
    // The window starts with no condition, so the first chart covers all contacts.
    StatisticsFilter = SqlCondition();
    UserSettings none;
    UserSettings &s = Dm ? Dm->UserSettings : none;
    LoadGraphReportSettings(s);
    // The boxes are cut off from seek_gugan while the saved values go in. Otherwise setting the
    // start would run it with the length box still unfilled, and that text would overwrite the
    // saved length in the settings before it is read two lines below. It also keeps a repeated
    // FormShow from connecting twice.
    for (QComboBox *c : {cbAddrstart, cbAddrend})
        c->disconnect(this);
    cbAddrstart->setEditText(s.graph_addr_start);
    cbAddrend->setEditText(s.graph_addr_gugan);
    for (QComboBox *c : {cbAddrstart, cbAddrend})
        connect(c, &QComboBox::editTextChanged, this, &TfrmListReport::seek_gugan);
    RefreshChart();
}

void TfrmListReport::FillGroupingList()
{
    UserSettings none;
    const QStringList captions = GroupingCaptions(Dm ? Dm->UserSettings : none);
    // Filling the box changes its current index, and each change would start a count. With the
    // signals blocked, FormShow runs a single one at its end.
    const QSignalBlocker block(cbItem);
    cbItem->clear();
    cbItem->addItems(captions);
    cbItem->setCurrentIndex(0);
}

QString TfrmListReport::GroupingCaption() const
{
    return cbItem->currentText();
}

void TfrmListReport::cbItemChange()
{
    const int g = cbItem->currentIndex();
    gbAddr->setVisible(g == kGroupingHomeRegion || g == kGroupingOfficeRegion);
    RefreshChart();
}

void TfrmListReport::RefreshChart()
{
    RunGroupingQuery(StatisticsFilter);
}

// Runs the count and waits in place, so it can be entered again while it waits, when the user
// picks another grouping. The ticket and awayRead_ tell such calls apart: the later one stops the
// earlier read and is the only one that may change the chart.
void TfrmListReport::RunGroupingQuery(const SqlCondition &filter)
{
    // A count the server could not give never replaces the chart shown: the user is told,
    // and the count runs again by itself once the connection is back.
    runWhenBack_ = {};
    const QString failedText = U("통계를 읽지 못했습니다. 표시된 통계는 그대로 두고, 다시 연결되면 새로 읽습니다.");
    if (Dm && Dm->IsConnectionLost()) {
        // Keeps a copy of the filter only. The grouping and the segment are read from the boxes
        // when the count runs again, so a choice made in the meantime is respected.
        runWhenBack_ = [this, filter] { RunGroupingQuery(filter); };
        Dm->ConnectionAnswers(failedText);
        return;
    }
    const GroupingQuery query = BuildGroupingQuery(cbItem->currentIndex(), SegmentNumber(cbAddrstart->currentText()),
                                                   SegmentNumber(cbAddrend->currentText()), filter);
    QList<GroupCount> rows;
    if (Dm) {
        // Grouping every contact reads the whole table: seconds at a million contacts. It runs
        // on the count thread while the window answers, with a box that says how long it has
        // run and can stop it; a stopped count leaves the chart as it was.
        const quint64 ticket = ++queryTicket_;
        // The result lives in shared memory because the read's callback may still arrive after
        // this call has returned or the window is gone. It captures only this state, never the
        // window.
        struct State
        {
            bool finished = false;
            bool ok = false;
            AwayRows rows;
            QSqlError error;
        };
        const auto state = std::make_shared<State>();
        const auto read = std::make_shared<AwayRead>();
        StopAwayRead(awayRead_);
        awayRead_ = read;
        dcGraph->setEnabled(false);
        ReadOnCountThread(Dm->fdbAddr, query.sql, query.values, {}, read, this,
                          [state](bool ok, const QSqlRecord &, AwayRows got, const QSqlError &error) {
                              state->finished = true;
                              state->ok = ok;
                              state->rows = std::move(got);
                              state->error = error;
                          });
        // The window deletes itself when closed, and that can happen during the wait. The guarded
        // pointer ends the wait then, and no member may be touched before it is tested.
        const QPointer<TfrmListReport> self(this);
        const bool done = WaitForWorkAway(
            this, U("통계"), [] { return U("고객 자료를 집계하고 있습니다"); },
            [state, self] { return state->finished || !self; }, [read] { StopAwayRead(read); });
        if (!self)
            return;
        // A later call made during the wait may have put its own read here, which must stay
        // reachable so that it can be stopped.
        if (awayRead_ == read)
            awayRead_.reset();
        if (ticket != queryTicket_)
            return; // a later choice is the one shown
        dcGraph->setEnabled(true);
        if (!done || !state->finished) {
            StopAwayRead(read);
            return;
        }
        if (!state->ok) {
            // The count's own attachment can meet the server gone before the window's does (its
            // open refused or cut, in words that are not the lost link's): the window's
            // connection is asked then, so that the user is told naming the server and the count
            // runs again once it is back, rather than shown the library's words over an empty
            // chart.
            if (!Dm->IsConnectionLost() && !IsLostConnectionError(state->error) && !Dm->ConnectionAnswers(failedText)) {
                runWhenBack_ = [this, filter] { RunGroupingQuery(filter); };
                return;
            }
            if (!ReportDatabaseError(state->error))
                ShowMessage(state->error.text(), this);
            if (Dm->IsConnectionLost()) {
                runWhenBack_ = [this, filter] { RunGroupingQuery(filter); };
                Dm->ConnectionAnswers(failedText);
            }
            return;
        }
        for (const QVector<QVariant> &row : std::as_const(state->rows))
            rows.push_back({row.value(0), row.value(1).toInt()});
    }
    // The query, the rows and the title change together, and only after the answer is complete, so
    // the chart and the printed report never mix two counts. Without a data module the rows are
    // empty and the chart is cleared.
    lastQuery_ = query;
    rows_ = std::move(rows);
    chart_->setTitle(GroupingCaption());
    ShowRows();
}

QString TfrmListReport::RowTitle(int row) const
{
    const QVariant &title = rows_.at(row).title;
    return title.isNull() ? NoValueTitle() : title.toString();
}

void TfrmListReport::ShowRows()
{
    sBar->clear();
    sLine->clear();
    sPie->clear();
    QStringList categories;
    int top = 0;
    // One set per group, each filled at its own place only, so every bar has a colour of its own.
    for (int i = 0; i < rows_.size(); ++i) {
        // Categories must differ: the rows without a value and the empty ones are two groups.
        QString category = RowTitle(i);
        if (category.isNull())
            category = QStringLiteral(""); // the axis takes no null category
        // Blanks are added until the text is new, since the category axis drops repeated names and
        // the later bars would then stand over the wrong captions. A contact value that reads
        // exactly like the no-value text gets one blank behind it.
        while (categories.contains(category))
            category += QLatin1Char(' ');
        categories << category;
        auto *set = new QBarSet(category);
        // With the counts 5, 3 and 1 the second set holds 0, 3, 0.
        for (int j = 0; j < rows_.size(); ++j)
            *set << (j == i ? rows_.at(i).count : 0);
        sBar->append(set);
        // The row's index serves as the x value because the category axis centres category i at i.
        // The line's points, the bars and the labels of PlaceLabels share this position.
        sLine->append(i, rows_.at(i).count);
        sPie->append(category.isEmpty() ? QStringLiteral(" ") : category, rows_.at(i).count);
        top = std::max(top, rows_.at(i).count);
    }
    axisX_->clear();
    axisX_->append(categories);
    const WholeNumberTicks ticks = WholeNumberAxis(top);
    axisY_->setRange(0, ticks.top);
    axisY_->setTickCount(ticks.tickCount);
    // Clearing the pie discarded its slices together with their labels, so the visibility and the
    // labels are applied again to the new ones.
    tcGraphChange();
}

ValueLabelMode TfrmListReport::LabelMode() const
{
    // checkedId is -1 when no button is checked, which counts as the first mode, without labels.
    return static_cast<ValueLabelMode>(std::max(0, rgValuemode->checkedId()));
}

QStringList TfrmListReport::PointLabels() const
{
    int total = 0;
    for (const GroupCount &r : rows_)
        total += r.count;
    QStringList texts;
    for (int i = 0; i < rows_.size(); ++i)
        texts << ValueLabel(LabelMode(), RowTitle(i), rows_.at(i).count, total);
    return texts;
}

void TfrmListReport::tcGraphChange()
{
    const int tab = tcGraph->currentIndex();
    sBar->setVisible(tab == 0);
    sLine->setVisible(tab == 1);
    sPie->setVisible(tab == 2);
    axisX_->setVisible(tab != 2);
    axisY_->setVisible(tab != 2);
    rgValuemodeClick();
}

void TfrmListReport::rgValuemodeClick()
{
    const QStringList texts = PointLabels();
    const QList<QPieSlice *> slices = sPie->slices();
    // The slices were appended in the order of rows_, so the same index belongs to the same group.
    for (int i = 0; i < slices.size() && i < texts.size(); ++i) {
        slices[i]->setLabel(texts.at(i));
        slices[i]->setLabelVisible(!texts.at(i).isEmpty());
    }
    PlaceLabels();
}

void TfrmListReport::PlaceLabels()
{
    // Bars and line points carry their labels above them; the pie's slices have their own.
    const int tab = tcGraph ? tcGraph->currentIndex() : 0;
    const QStringList texts = tab == 2 ? QStringList() : PointLabels();
    // The label items are reused and only their number is adjusted to the rows. On the pie tab the
    // list of texts is empty, which removes them all.
    while (labels_.size() > texts.size())
        delete labels_.takeLast();
    while (labels_.size() < texts.size()) {
        auto *item = new QGraphicsSimpleTextItem(chart_);
        item->setZValue(10);
        labels_ << item;
    }
    QAbstractSeries *series = tab == 0 ? static_cast<QAbstractSeries *>(sBar) : static_cast<QAbstractSeries *>(sLine);
    for (int i = 0; i < texts.size(); ++i) {
        QGraphicsSimpleTextItem *item = labels_.at(i);
        item->setText(texts.at(i));
        // The point (i, count) is the middle of the bar's upper edge, or the line's point itself.
        // A label 20 wide and 12 high for a point at (100, 50) goes to (90, 36): centred, with a
        // gap of 2 above the point.
        const QPointF top = chart_->mapToPosition(QPointF(i, rows_.at(i).count), series);
        const QRectF r = item->boundingRect();
        item->setPos(top.x() - r.width() / 2, top.y() - r.height() - 2);
        item->setVisible(!texts.at(i).isEmpty());
    }
}

// Runs at each edit of a segment box, so clearing the start box puts "1" back at once. The checked
// pair is stored in the settings before the new count.
void TfrmListReport::seek_gugan()
{
    const AddressSegment s = ValidateAddressSegment(cbAddrstart->currentText(), cbAddrend->currentText());
    {
        // Writing a corrected text would emit editTextChanged and enter this function again for a
        // second count. A text is written only when it differs, so that the cursor keeps its place
        // while a valid number is typed.
        const QSignalBlocker a(cbAddrstart);
        const QSignalBlocker b(cbAddrend);
        if (s.start != cbAddrstart->currentText())
            cbAddrstart->setEditText(s.start);
        if (s.length != cbAddrend->currentText())
            cbAddrend->setEditText(s.length);
    }
    if (Dm) {
        Dm->UserSettings.graph_addr_start = s.start;
        Dm->UserSettings.graph_addr_gugan = s.length;
        SaveGraphReportSettings(Dm->UserSettings);
    }
    RefreshChart();
}

void TfrmListReport::sbSeekClick()
{
    // No result means the search was cancelled and the present filter stays. An empty condition is
    // a result too: it takes the filter away and counts all contacts again.
    const std::optional<DetailedSearch> search = RunDetailedSearch(this);
    if (!search)
        return;
    StatisticsFilter = search->condition.IsEmpty() ? SqlCondition() : search->condition;
    RefreshChart();
}

// Copies the chart picture, the titles and the rows into the report's drawing functions, so the
// report does not depend on the window or on a later count.
std::unique_ptr<report::TReport> TfrmListReport::GraphReport() const
{
    using namespace report;
    auto r = std::make_unique<TReport>();
    r->title = QString::fromUtf8("데이타 (그래프)  출력");
    r->orientation = QPageLayout::Portrait;
    r->marginsMm = QMarginsF(20, 15, 15, 20);
    r->columns = 2;
    r->columnSpaceMm = 4;
    // The page's orientation and margins must be set before this, as the usable width follows from
    // them. The chart gets 0.6 of it as height: a width of 700 gives a chart of 420 and a title
    // band of 470.
    const double width = r->ContentRectPx().width();
    const double chartHeight = width * 0.6;
    const QString title = cbItem->currentText();
    const QImage chart = dcGraph->grab().toImage();
    // The grouping's title on a pale green band above the chart as shown.
    r->titleBand.height = 50 + chartHeight;
    r->titleBand.draw = [title, chart, width, chartHeight](Band &band, int) {
        band.Fill(QRectF(0, 0, width, 40), QColor(0xCC, 0xFF, 0xCC));
        band.TextCentredAt(width / 2, 4, title, ReportFont(QString(), 22, true));
        band.Picture(QRectF(0, 46, width, chartHeight), chart, false);
    };
    const QFont font = ReportFont(QString(), 8);
    const QFont headFont = ReportFont(QString(), 10);
    r->columnHeader.height = 22;
    // The plain pointer is valid because the report owns this function and so outlives it.
    // Capturing the owning pointer would make the report hold itself.
    r->columnHeader.draw = [headFont, r = r.get()](Band &band, int) {
        const double colWidth = r->ColumnWidthPx();
        const double space = MmToPx(r->columnSpaceMm);
        for (int c = 0; c < r->columns; ++c) {
            // Each column starts one column width and one gap after the previous one, so the
            // headings stand above the rows that the detail function draws in the same width.
            const double x = c * (colWidth + space);
            band.TextAt(x, 2, QStringLiteral("No"), headFont);
            band.TextCentredAt(x + colWidth / 2, 2, QString::fromUtf8("구분"), headFont);
            band.TextRightAt(x + colWidth, 2, QString::fromUtf8("집계"), headFont);
            band.Line(QPointF(x, 20), QPointF(x + colWidth, 20));
        }
    };
    QList<QPair<QString, int>> rows;
    for (int i = 0; i < rows_.size(); ++i)
        rows.append({RowTitle(i), rows_.at(i).count});
    r->rowCount = int(rows.size());
    r->detail = [rows, font](int row, double columnWidth, std::vector<Band> &out) {
        Band band(columnWidth, 16);
        band.TextAt(0, 1, QString::number(row + 1), font);
        band.TextCentredAt(columnWidth / 2, 1, rows[row].first, font);
        band.TextRightAt(columnWidth, 1, QString::number(rows[row].second), font);
        out.push_back(std::move(band));
    };
    const QString office = Dm ? Dm->UserSettings.office : QString();
    r->pageFooter.height = 24;
    r->pageFooter.draw = [office, width, font](Band &band, int) {
        band.TextRightAt(width, 4, office, ReportFont(QString(), 9));
    };
    return r;
}

void TfrmListReport::bcmdPrintClick()
{
    GraphReport()->Preview(const_cast<TfrmListReport *>(this));
}

void TfrmListReport::bcmdCloseClick()
{
    close();
}

void RegisterCustomerStatistics()
{
    // Hands the main program a function that makes the window on demand. It is deleted when
    // closed, so each opening starts with the first grouping and without a filter.
    RegisterListWindow(listwindow::kCustomerStatistics, [](QWidget *pnView) -> QWidget * {
        auto *window = new TfrmListReport(pnView);
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
}
