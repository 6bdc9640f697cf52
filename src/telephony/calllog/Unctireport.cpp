/*
 * Counts call-log rows by a chosen grouping, draws the counts as a bar, line or pie chart, and
 * prints chart and counts as a report. The search dialog turns its fields into a condition and a
 * readable description; the statistics window takes both over only when the search was confirmed.
 * A new grouping or filter runs the query and refills Rows, while a new graph type or mark mode
 * only redraws from the Rows already held. Printing reads the same Rows plus a picture of the
 * chart on screen, so paper and window agree. Two replaceable functions can stand in for the
 * dialog and the preview.
 */
#include "telephony/calllog/Unctireport.h"

#include "core/ui/Unaxisticks.h"

#include "core/data/Undm.h"
#include "core/ui/Ungetdate.h"
#include "core/text/Unsubfunction.h"
#include "printing/Unreport.h"
#include "core/text/Untext.h"
#include "core/ui/Unenterfocus.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {

// Holds the replacement for the search dialog. It is empty until SetCallSeekRunner fills it, and
// sbSeekClick takes an empty one to mean the real dialog.
CallSeekRunner &SeekRunner()
{
    static CallSeekRunner runner;
    return runner;
}

// The same arrangement for the print preview: while this is empty, bcmdPrintClick calls the
// report's own Preview.
CallGraphPreview &GraphPreview()
{
    static CallGraphPreview preview;
    return preview;
}

// Bars of their own colour each need a set of their own; past this many groups one set
// draws them all in one colour, which keeps a chart of a year of days quick.
constexpr int kColouredBars = 40;

} // namespace

// ------------------------------------------------------------------ search dialog

TfrmCtilogSeekdata::TfrmCtilogSeekdata(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("frmCtilogSeekdata"));
    setWindowTitle(U("자료찾기"));
    auto *grid = new QGridLayout(this);
    int row = 0;
    auto edit = [this](int maxLength) {
        auto *e = new QLineEdit(this);
        e->setMaxLength(maxLength);
        return e;
    };
    // Editable, so a value not in the list can be typed too. The length limit goes on the inner
    // line edit, which exists only once the combo is editable.
    auto combo = [this](int maxLength) {
        auto *c = new QComboBox(this);
        c->setEditable(true);
        c->lineEdit()->setMaxLength(maxLength);
        return c;
    };
    // Adds one caption and field and moves `row` on, so the order of the calls is the order on
    // screen. `row` is captured by reference and shared with the date line below, which advances
    // it itself.
    auto line = [&](QWidget *caption, QWidget *field, const char *hint = nullptr) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1, 1, 3);
        if (hint)
            field->setToolTip(U(hint));
        ++row;
    };
    edName = edit(20);
    cbUserlist = combo(20);
    labConcern1 = new QLabel(U("관계  1"), this);
    cblConcern1 = combo(10);
    labConcern2 = new QLabel(U("관계  2"), this);
    cblConcern2 = combo(20);
    edTel = edit(20);
    edTel1 = edit(20);
    edTel2 = edit(20);
    line(new QLabel(U("이름/회사"), this), edName);
    line(new QLabel(U("담당자"), this), cbUserlist);
    line(labConcern1, cblConcern1);
    line(labConcern2, cblConcern2);
    line(new QLabel(U("상대 번호"), this), edTel, "수신/ 발신에서 상대방의 전화번호 에서 검색");
    line(new QLabel(U("회선 번호"), this), edTel1, "통화된 회선(번호)에서 검색");
    line(new QLabel(U("내선 번호"), this), edTel2, "수신/발신한 내선 번호");
    edWdates = edit(10);
    edWdatee = edit(10);
    sbStart = new QToolButton(this);
    sbEnd = new QToolButton(this);
    sbStart->setText(QStringLiteral("…"));
    sbEnd->setText(QStringLiteral("…"));
    auto *dates = new QHBoxLayout;
    dates->addWidget(edWdates);
    dates->addWidget(sbStart);
    dates->addWidget(new QLabel(U("일 부터"), this));
    dates->addWidget(edWdatee);
    dates->addWidget(sbEnd);
    dates->addWidget(new QLabel(U("일 까지"), this));
    grid->addWidget(new QLabel(U("등록일"), this), row, 0);
    grid->addLayout(dates, row++, 1, 1, 3);
    edDoc = edit(60);
    edMemo = edit(60);
    cblGubun = combo(10);
    line(new QLabel(U("주요내용"), this), edDoc);
    line(new QLabel(U("메모란"), this), edMemo, "메모란에 입력한 내용중 한 단어를 입력합니다.");
    line(new QLabel(U("구   분"), this), cblGubun);
    btnOk = new QPushButton(U("검색"), this);
    btnCancel = new QPushButton(U("취소"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    grid->addLayout(buttons, row, 0, 1, 4);
    connect(btnOk, &QPushButton::clicked, this, &TfrmCtilogSeekdata::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmCtilogSeekdata::btnCancelClick);
    connect(sbStart, &QToolButton::clicked, this, [this] { sbBirthdayClick(1); });
    connect(sbEnd, &QToolButton::clicked, this, [this] { sbBirthdayClick(2); });
    // Fires on each typed character as well as on a pick, and also when FormShow refills the list;
    // each time the second list is queried again.
    connect(cblConcern1, &QComboBox::currentTextChanged, this, [this] { cblConcern2Enter(); });
    // Enter moves on; a phone number is first put in its shape.
    InstallEnterMovesFocus(this, {edTel, edTel1, edTel2}, [](QWidget *control) {
        // The cast holds because only line edits are in the list given here; another kind of
        // control must not be added to it. Without Dm the format setting falls back to 0.
        auto *e = static_cast<QLineEdit *>(control);
        e->setText(FormatPhoneNumber(e->text(), Dm ? Dm->UserSettings.is_tel_autoform : 0).trimmed());
    });
    InstallEnterMovesFocus(this, {edName, edWdates, edWdatee, edDoc, edMemo});
}

// Refills the lists and resets the fields at each show, so nothing typed in an earlier showing is
// carried over.
void TfrmCtilogSeekdata::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmCtilogSeekdata::FormShow()
{
    // Cleared before the user can act: Escape or the window's close button bypasses
    // btnCancelClick, and the caller must then still read 0.
    Done = 0;
    QStringList list;
    FillDistinctList(QStringLiteral("CONCERN1"), QStringLiteral("CONCERN1"), list, QString());
    // Refilling this combo can trigger cblConcern2Enter, which rewrites cblConcern2. The CONCERN2
    // fill therefore comes afterwards, and its full list is the one that stays.
    cblConcern1->clear();
    cblConcern1->addItems(list);
    FillDistinctList(QStringLiteral("CONCERN2"), QStringLiteral("CONCERN2"), list, QString());
    cblConcern2->clear();
    cblConcern2->addItems(list);
    if (Dm) {
        labConcern1->setText(LookupFieldTitle(Dm->UserSettings.field_titles, QStringLiteral("CONCERN1"), nullptr, U("관계  1")));
        labConcern2->setText(LookupFieldTitle(Dm->UserSettings.field_titles, QStringLiteral("CONCERN2"), nullptr, U("관계  2")));
    }
    FillDistinctList(QStringLiteral("USERINFO"), QStringLiteral("NAME"), list, QString());
    cbUserlist->clear();
    cbUserlist->addItems(list);
    FillItemsList(list, kItemListCallContents, QString());
    cblGubun->clear();
    cblGubun->addItems(list);
    for (QComboBox *c : {cblGubun, cblConcern1, cblConcern2, cbUserlist})
        if (c->count() > 0)
            c->setCurrentIndex(0);
    for (QLineEdit *e : {edName, edDoc, edMemo, edTel, edTel1, edTel2})
        e->clear();
    // Both ends of the period start at the current day, so an untouched dialog hands over a
    // one-day period rather than an open one.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    edWdates->setText(today);
    edWdatee->setText(today);
}

// Narrows the second list to the entries stored under the first combo's text; a blank text lifts
// the condition and lists them all. The text is passed apart from the SQL, as the value for the
// placeholder. Whatever was typed in cblConcern2 is lost by the refill.
void TfrmCtilogSeekdata::cblConcern2Enter()
{
    QStringList list;
    const QString c1 = cblConcern1->currentText().trimmed();
    FillListFromQuery(QStringLiteral("SELECT DISTINCT CONCERN2 FROM CONCERN2"),
                      c1.isEmpty() ? SqlCondition() : SqlCondition(QStringLiteral("CONCERN1 = ?"), {c1}),
                      QStringLiteral("ORDER BY CONCERN2"), QStringLiteral("CONCERN2"), list, QString());
    cblConcern2->clear();
    cblConcern2->addItems(list);
    cblConcern2->setCurrentIndex(0);
}

// Tag 1 fills the start date, any other tag the end date. A PickDate answer other than 1 leaves
// the field as it was.
void TfrmCtilogSeekdata::sbBirthdayClick(int tag)
{
    QLineEdit *field = tag == 1 ? edWdates : edWdatee;
    QString chosen;
    if (PickDate(this, field->text(), chosen) == 1)
        field->setText(chosen);
}

// Hands the texts over exactly as typed, without trimming or checking the dates.
CallLogSeekFields TfrmCtilogSeekdata::Fields() const
{
    CallLogSeekFields f;
    f.name = edName->text();
    f.user = cbUserlist->currentText();
    f.concern1 = cblConcern1->currentText();
    f.concern2 = cblConcern2->currentText();
    f.tel = edTel->text();
    f.tel1 = edTel1->text();
    f.tel2 = edTel2->text();
    f.wdates = edWdates->text();
    f.wdatee = edWdatee->text();
    f.doc = edDoc->text();
    f.memo = edMemo->text();
    f.gubun = cblGubun->currentText();
    return f;
}

void TfrmCtilogSeekdata::btnOkClick()
{
    // Condition and description are built from the same field values, so the filter shown matches
    // the filter applied. Both are stored before accept(), because the caller reads them as soon
    // as exec() returns.
    CallLogSeekCriteriaNow = CallLogSeekCriteria(Fields());
    CriteriaShown = DescribeSeekFields(Fields());
    Done = 1;
    accept();
}

void TfrmCtilogSeekdata::btnCancelClick()
{
    Done = 0;
    reject();
}

void SetCallSeekRunner(CallSeekRunner runner)
{
    SeekRunner() = std::move(runner);
}

// ------------------------------------------------------------------ statistics window

TfrmListCtiReport::TfrmListCtiReport(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmListCtiReport"));
    setWindowTitle(U("통화 상담관리 통계분석"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(U("▒ 통계 결과 항목 ▒"), this);
    title->setStyleSheet(QStringLiteral("font-size:16px; font-weight:bold; padding:4px"));
    auto *top = new QHBoxLayout;
    top->addWidget(title);
    cbItem = new QComboBox(this);
    // The position of an entry is the grouping number passed to RunCallStatistics, and FormShow
    // renames entries 0 and 1 by position. Reordering or inserting entries changes what is
    // counted.
    cbItem->addItems({U("대분류"), U("소분류"), U("담당자별"), U("받은 회선별"), U("받은 내선별"), U("통화 수/발신/일반"),
                      U("통화 구분"), U("상태 구분"), U("시간대별 집계"), U("등록일자별(월별집계)"),
                      U("등록일자별(일별집계)")});
    top->addWidget(cbItem);
    sbSeek = new QPushButton(U("검색"), this);
    bcmdPrint = new QPushButton(U("프린트"), this);
    bcmdClose = new QPushButton(U("닫기"), this);
    top->addWidget(sbSeek);
    top->addStretch();
    top->addWidget(bcmdPrint);
    top->addWidget(bcmdClose);
    layout->addLayout(top);
    labFilter = new QLabel(this);
    labFilter->setObjectName(QStringLiteral("labFilter"));
    labFilter->setWordWrap(true);
    layout->addWidget(labFilter);
    auto *marks = new QGroupBox(U("단위표시"), this);
    auto *ml = new QHBoxLayout(marks);
    rgValuemode = new QButtonGroup(this);
    const char *modes[] = {"보이지 않음", "데이터 값", "점유 비율 (%)", "항목 이름", "항목이름 + 데이터 값", "항목이름 + 점유비율(%)"};
    // The button ids 0 to 5 are the modes MarkText switches on, so the order of the captions must
    // follow its cases.
    for (int i = 0; i < 6; ++i) {
        auto *rb = new QRadioButton(U(modes[i]), marks);
        rgValuemode->addButton(rb, i);
        ml->addWidget(rb);
    }
    rgValuemode->button(1)->setChecked(true);
    layout->addWidget(marks);
    // BuildChart goes by the tab index: 0 draws bars, 2 the pie, and anything else the line.
    tcGraph = new QTabBar(this);
    tcGraph->addTab(U("막대그래프"));
    tcGraph->addTab(U("라인그래프"));
    tcGraph->addTab(U("파이그래프"));
    layout->addWidget(tcGraph);
    chartView = new QChartView(this);
    chartView->setRenderHint(QPainter::Antialiasing);
    chartView->setMinimumHeight(320);
    layout->addWidget(chartView, 1);
    // Ignored until the first show is complete, since FormShow draws once by itself.
    connect(cbItem, &QComboBox::currentIndexChanged, this, [this] {
        if (shown_)
            cbItemChange();
    });
    connect(tcGraph, &QTabBar::currentChanged, this, [this] {
        if (shown_)
            tcGraphChange();
    });
    connect(rgValuemode, &QButtonGroup::idClicked, this, [this] { rgValuemodeClick(); });
    connect(sbSeek, &QPushButton::clicked, this, &TfrmListCtiReport::sbSeekClick);
    connect(bcmdPrint, &QPushButton::clicked, this, &TfrmListCtiReport::bcmdPrintClick);
    connect(bcmdClose, &QPushButton::clicked, this, &QWidget::close);
}

TfrmListCtiReport::~TfrmListCtiReport() = default;

void TfrmListCtiReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The flag is set after FormShow so that its reset of cbItem cannot start a second query.
    // Later shows skip this and keep the chosen grouping, filter and chart.
    if (!shown_) {
        FormShow();
        shown_ = true;
    }
}

void TfrmListCtiReport::FormShow()
{
    if (Dm) {
        const FieldTitleTable &t = Dm->UserSettings.field_titles;
        cbItem->setItemText(0, LookupFieldTitle(t, QStringLiteral("CONCERN1"), nullptr, U("대분류")));
        cbItem->setItemText(1, LookupFieldTitle(t, QStringLiteral("CONCERN2"), nullptr, U("소분류")));
    }
    cbItem->setCurrentIndex(0);
    Filter = SqlCondition();
    FilterShown.clear();
    Draw();
}

void TfrmListCtiReport::cbItemChange()
{
    Draw();
}

// The query must come first, as BuildChart draws whatever Rows holds.
void TfrmListCtiReport::Draw()
{
    RunStatistics();
    BuildChart();
}

void TfrmListCtiReport::RunStatistics()
{
    // Override cursors stack, so each one set needs its restore; a return added between the two
    // would leave the wait cursor on for the whole program.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Counts the runs, including one without Dm, where Rows stays unchanged.
    ++QueryCount;
    if (Dm)
        RunCallStatistics(Dm->fdbAddr, cbItem->currentIndex(), Filter, Rows);
    labFilter->setText(U("검색 조건: %1").arg(FilterShown.isEmpty() ? U("전체 자료") : FilterShown.join(QStringLiteral(", "))));
    QApplication::restoreOverrideCursor();
}

// Needs no query: the counts are the same, only their drawing differs.
void TfrmListCtiReport::tcGraphChange()
{
    BuildChart();
}

void TfrmListCtiReport::rgValuemodeClick()
{
    BuildChart();
}

QString TfrmListCtiReport::MarkText(int mode, const QString &title, int count, int total)
{
    // 100.0 forces floating-point division: 1 of 3 gives "33.3%". A total of 0 gives "0%" instead
    // of dividing by zero. Each share is rounded separately, so the printed shares need not add up
    // to exactly 100.
    const QString percent = total > 0 ? QString::number(100.0 * count / total, 'f', 1) + QLatin1Char('%') : QStringLiteral("0%");
    switch (mode) {
    case 1: return QString::number(count);
    case 2: return percent;
    case 3: return title;
    case 4: return title + QLatin1Char(' ') + QString::number(count);
    case 5: return title + QLatin1Char(' ') + percent;
    default: return QString();
    }
}

void TfrmListCtiReport::BuildChart()
{
    const int kind = tcGraph->currentIndex();
    // checkedId() is -1 when no button is checked; that is treated as mode 0, no marks.
    const int mode = std::max(0, rgValuemode->checkedId());
    int total = 0;
    for (const CallStatRow &r : std::as_const(Rows))
        total += r.count;
    auto *chart = new QChart;
    chart->setTitle(cbItem->currentText());
    chart->setAnimationOptions(QChart::NoAnimation);
    QStringList categories;
    for (const CallStatRow &r : std::as_const(Rows)) {
        // The mark goes on a second line under the group's name: a group "A" with 5 calls reads
        // "A" above "5" in mode 1. Mode 3 would only repeat the name, so it adds nothing here.
        const QString mark = mode == 3 ? QString() : MarkText(mode, r.title, r.count, total);
        categories << (mark.isEmpty() ? r.title : r.title + QLatin1Char('\n') + mark);
    }
    if (kind == 2) {
        auto *pie = new QPieSeries;
        for (const CallStatRow &r : std::as_const(Rows)) {
            QPieSlice *slice = pie->append(r.title, r.count);
            // The legend takes its text from the slice label, so mode 0 still sets the title
            // although the label on the slice itself is hidden.
            slice->setLabel(mode == 0 ? r.title : MarkText(mode, r.title, r.count, total));
            slice->setLabelVisible(mode != 0);
        }
        chart->addSeries(pie);
        chart->legend()->setAlignment(Qt::AlignRight);
    } else {
        auto *axisX = new QBarCategoryAxis;
        axisX->append(categories.isEmpty() ? QStringList{QString()} : categories);
        auto *axisY = new QValueAxis;
        int top = 0;
        for (const CallStatRow &r : std::as_const(Rows))
            top = std::max(top, r.count);
        // The labels are printed with "%d", so the range and tick count have to put the ticks on
        // whole numbers.
        const WholeNumberTicks ticks = WholeNumberAxis(top);
        axisY->setRange(0, ticks.top);
        axisY->setTickCount(ticks.tickCount);
        axisY->setLabelFormat(QStringLiteral("%d"));
        // Both axes must belong to the chart before a series can be attached to them, and so must
        // the series; hence addAxis, addSeries, then attachAxis.
        chart->addAxis(axisX, Qt::AlignBottom);
        chart->addAxis(axisY, Qt::AlignLeft);
        if (kind == 0) {
            // Stacking lets the zeros vanish: counts 5, 2, 7 become the sets (5,0,0), (0,2,0),
            // (0,0,7), and each column shows just its own value at full width. Side by side, every
            // group would reserve room for all the sets.
            auto *bars = new QStackedBarSeries;
            if (Rows.size() <= kColouredBars) {
                // One set per group, holding only its own bar: every bar its own colour.
                for (int i = 0; i < Rows.size(); ++i) {
                    auto *set = new QBarSet(Rows[i].title);
                    for (int j = 0; j < Rows.size(); ++j)
                        *set << (i == j ? Rows[i].count : 0);
                    bars->append(set);
                }
            } else {
                auto *set = new QBarSet(cbItem->currentText());
                for (const CallStatRow &r : std::as_const(Rows))
                    *set << r.count;
                bars->append(set);
            }
            chart->addSeries(bars);
            bars->attachAxis(axisX);
            bars->attachAxis(axisY);
        } else {
            auto *line = new QLineSeries;
            line->setName(cbItem->currentText());
            // A category axis centres its entry number i on the value i, so the row index as x
            // puts each point above its own caption.
            for (int i = 0; i < Rows.size(); ++i)
                line->append(i, Rows[i].count);
            line->setPointsVisible(true);
            chart->addSeries(line);
            line->attachAxis(axisX);
            line->attachAxis(axisY);
        }
        chart->legend()->setVisible(false);
    }
    // setChart() gives up ownership of the previous chart without deleting it. It is deleted here,
    // after the view has let go of it, and takes its series and axes along.
    QChart *old = chartView->chart();
    chartView->setChart(chart);
    delete old;
}

void TfrmListCtiReport::sbSeekClick()
{
    SqlCondition criteria;
    QStringList shown;
    int done = 0;
    if (SeekRunner()) {
        done = SeekRunner()(this, criteria, shown);
    } else {
        TfrmCtilogSeekdata dialog(this);
        dialog.exec();
        done = dialog.Done;
        // Copied out because the dialog is destroyed at the end of this block.
        criteria = dialog.CallLogSeekCriteriaNow;
        shown = dialog.CriteriaShown;
    }
    // Anything but a confirmed search leaves the filter, its description and the chart untouched.
    if (done != 1)
        return;
    // Confirmed empty criteria count every row again.
    Filter = criteria;
    FilterShown = shown;
    Draw();
}

QImage TfrmListCtiReport::ChartPicture(const QSize &size) const
{
    // Grabs the view as it looks now. The aspect ratio is kept, so the picture may be smaller than
    // asked on one side: a view of 800 x 400 fitted into 640 x 420 comes out as 640 x 320.
    return chartView->grab().toImage().scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TfrmListCtiReport::bcmdPrintClick()
{
    const QString office = Dm ? Dm->UserSettings.office : QString();
    std::unique_ptr<report::TReport> report = MakeCallGraphReport(cbItem->currentText(), ChartPicture(QSize(640, 420)), Rows, office);
    // The report lives only until this method returns, so a replacement preview must finish with
    // the reference before it returns.
    if (GraphPreview())
        GraphPreview()(*report, this);
    else
        report->Preview(this);
}

void SetCallGraphPreview(CallGraphPreview preview)
{
    GraphPreview() = std::move(preview);
}

// Builds the report without showing it; the caller owns the result. The draw functions run later,
// when the pages are made, so they keep copies of their data and nothing refers back to the
// window.
std::unique_ptr<report::TReport> MakeCallGraphReport(const QString &title, const QImage &chart,
                                                     const QList<CallStatRow> &rows, const QString &office)
{
    using namespace report;
    auto r = std::make_unique<TReport>();
    r->title = U("데이타 (그래프)  출력");
    r->orientation = QPageLayout::Portrait;
    r->marginsMm = QMarginsF(20, 15, 15, 20);
    r->columns = 2;
    r->columnSpaceMm = 4;
    // Read only after orientation and margins are set, as the content width follows from them.
    const double width = r->ContentRectPx().width();
    const double chartHeight = width * 0.6;
    // The picture starts at 46, which leaves 4 below it: a width of 600 gives a picture 360 high,
    // ending at 406 in a band of 410.
    r->titleBand.height = 50 + chartHeight;
    r->titleBand.draw = [title, chart, width, chartHeight](Band &band, int) {
        band.TextCentredAt(width / 2, 4, title, ReportFont(QString(), 22, true));
        band.Picture(QRectF(0, 46, width, chartHeight), chart, false);
    };
    const QFont font = ReportFont(QString(), 10);
    r->columnHeader.height = 22;
    // The raw pointer is valid because the function is stored in the very report it points to. The
    // report must therefore stay the same object; a copy's header would still read the first one.
    r->columnHeader.draw = [font, r = r.get()](Band &band, int) {
        const double colWidth = r->ColumnWidthPx();
        const double space = MmToPx(r->columnSpaceMm);
        for (int c = 0; c < r->columns; ++c) {
            // Each column starts one column width plus the gap after the previous one: with a
            // width of 300 and a gap of 15, at 0 and 315.
            const double x = c * (colWidth + space);
            band.TextAt(x, 2, U("No"), font);
            band.TextAt(x + 40, 2, U("집계"), font);
            band.TextAt(x + 110, 2, U("구분"), font);
            band.Line(QPointF(x, 20), QPointF(x + colWidth, 20));
        }
    };
    r->rowCount = int(rows.size());
    // Holds its own copy of the rows, so it stays in step with rowCount even if the window queries
    // again. The count ends at 90 and the title starts at 110, matching the header's offsets; a
    // change to one needs the other.
    r->detail = [rows, font](int row, double columnWidth, std::vector<Band> &out) {
        Band band(columnWidth, 18);
        band.TextAt(0, 1, QString::number(row + 1), font);
        band.TextRightAt(90, 1, QString::number(rows[row].count), font);
        band.TextAt(110, 1, rows[row].title, font);
        out.push_back(std::move(band));
    };
    r->pageFooter.height = 24;
    r->pageFooter.draw = [office, width, font](Band &band, int) { band.TextRightAt(width, 4, office, font); };
    return r;
}
