/*
 * Builds six printable reports by filling in the settings and hooks of a report::TReport, with
 * bands drawn at fixed positions. The constructors keep the data in the object and install a
 * beforePrint hook, which loads the print layout into layout_ and rebuilds the header bands with
 * the font face found there. The detail hooks turn a row index into one or more bands, and several
 * read the face from layout_, so beforePrint has to run before them. Hooks capture this, so a
 * report object must stay at its address while its TReport is in use.
 */
#include "printing/Unprnother.h"

#include "printing/Unprnlists.h"

#include "core/text/Unsubfunction.h"
#include "core/text/Untext.h"

#include <QDate>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

#include <algorithm>
#include <array>
#include <cmath>

using report::Band;
using report::ReportFont;

namespace {
// Evaluated inside the header lambdas, so the printed date is the day the band is drawn, not the
// day the report object was built.
QString Today() { return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")); }

// Does two things at once: it overwrites the caller's layout and returns the face of entry 0. The
// detail hooks rely on the first, as they read layout_[0] later without loading anything
// themselves.
QString LoadedFace(PrintLayout &layout)
{
    layout = LoadedPrintLayout();
    return layout[0].lab_font_name;
}

// Rich-text paragraphs as consecutive bands.
void RichBands(const std::vector<std::shared_ptr<QTextDocument>> &parts, double width, std::vector<Band> &out,
               double indent = 4)
{
    // The height is measured at the same width the text is drawn in, or the line breaks would
    // differ and the band would not fit: width 700 with indent 10 measures and draws at 680.
    // Rounding up keeps a fractional last line inside the band. The reference b is used only until
    // the next emplace_back, which may move the vector's elements.
    for (const auto &part : parts) {
        const double h = std::ceil(report::DocumentHeight(*part, width - 2 * indent));
        Band &b = out.emplace_back(width, h);
        b.Rich(QRectF(indent, 0, width - 2 * indent, h), part);
    }
}
} // namespace

// Reads the text with its thousands commas removed. Empty or non-numeric text gives 0, so one bad
// record cannot spoil a monthly sum. Truncation goes towards zero: "-3.7" gives -3.
double CashAmount(const QString &text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char(','));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && std::isfinite(v) ? std::trunc(v) : 0;
}

// The monthly sums are gathered while rows are laid out: detail adds each row to monthIn_ and
// monthOut_, and the group footer prints and clears them. The result therefore depends on rows and
// footers being handled in list order.
TCashReport::TCashReport(std::vector<CashRecord> rows, CashPrintOptions options)
    : rows_(std::move(rows)), options_(std::move(options))
{
    report_.title = U("입/출금 원장 리스트");
    report_.orientation = QPageLayout::Landscape;
    report_.framePage = true;
    report_.marginsMm = QMarginsF(15, 15, 15, 15);
    // Counts the member, not the parameter: rows was moved from in the initializer list and no
    // longer holds the records.
    report_.rowCount = int(rows_.size());
    report_.beforePrint = [this] {
        const QString face = LoadedFace(layout_);
        // A run may follow another on the same object, such as a PDF after a preview, so sums left
        // over from the earlier run are cleared here.
        monthIn_ = monthOut_ = 0;
        const QString period = U("출력구간: %1 부터 %2 까지").arg(options_.fromDay, options_.toDay);
        // The lambda outlives this hook, so face and period are captured by value; references to
        // these locals would dangle when the header is drawn.
        report_.pageHeader = {56, [face, period](Band &b, int page) {
                                  b.Text(QRectF(0, 2, b.Width(), 34), U("입/출금 원장 리스트"),
                                         ReportFont(face, 22, true), Qt::AlignHCenter | Qt::AlignTop);
                                  const QFont f = ReportFont(face, 8);
                                  b.TextAt(6, 38, period, f);
                                  b.TextRightAt(b.Width() - 160, 38, U("출력일자:") + Today(), f);
                                  b.TextRightAt(b.Width() - 6, 38, QStringLiteral("Page No.%1").arg(page), f);
                              }};
        report_.columnHeader = {18, [face](Band &b, int) {
                                    b.Box(QRectF(0, 0, b.Width(), 18), Qt::black, 0.5, QColor(230, 230, 230));
                                    const char *caps[] = {"No",       "날 자",    "입/출",    "계  정",  "내  역",
                                                          "입금(원)", "출금(원)", "결재방법", "고객명", "업체명"};
                                    // These positions are the left edges used again in detail, and
                                    // 270, 522 and 624 also in the footer and the summary. Moving
                                    // a column means changing it in all of these places.
                                    const double xs[] = {4, 34, 116, 158, 270, 522, 624, 728, 800, 892};
                                    for (int i = 0; i < 10; ++i)
                                        b.TextAt(xs[i], 3, U(caps[i]), ReportFont(face, 8, true));
                                }};
        // Groups follow the Yearmonth text, so the records of one month must lie next to each
        // other in rows_ for its sum to come out as one figure.
        report_.groupKey = [this](int row) { return rows_[size_t(row)].Yearmonth; };
        report_.groupNewPage = options_.newPagePerMonth;
        report_.groupHeader = {18, [this, face](Band &b, int row) {
                                   b.TextAt(6, 3, rows_[size_t(row)].Yearmonth, ReportFont(face, 9, true));
                               }};
        // The footer stays empty unless monthlySums is set. Without it nothing clears the sums
        // between months, which does no harm because nothing else prints them.
        report_.groupFooter = {};
        if (options_.monthlySums)
            report_.groupFooter = {20, [this, face](Band &b, int) {
                                       const QFont f = ReportFont(face, 8, true);
                                       const QString fmt = QStringLiteral("%16.0f");
                                       b.Line(QPointF(0, 1), QPointF(b.Width(), 1), Qt::black, 0.5);
                                       b.TextAt(270, 4, U("월별 합계"), f);
                                       b.Text(QRectF(522, 4, 98, 14), FormatAmount(fmt, monthIn_), f, Qt::AlignRight, Qt::blue);
                                       b.Text(QRectF(624, 4, 98, 14), FormatAmount(fmt, monthOut_), f, Qt::AlignRight, Qt::red);
                                       // The month's balance, computed from the two sums: 12000 in
                                       // and 4500 out gives 7500. It may be negative.
                                       b.Text(QRectF(726, 4, 160, 14), FormatAmount(fmt, monthIn_ - monthOut_), f,
                                              Qt::AlignLeft);
                                       // Cleared only after the three figures are drawn, so that
                                       // the next month starts at zero.
                                       monthIn_ = monthOut_ = 0;
                                   }};
        // Prints the texts handed over in options_ and does not use the sums gathered from the
        // rows. A change to how CashAmount reads a record affects the monthly figures but not
        // these.
        report_.summary = {40, [this, face](Band &b, int) {
                               const QFont f = ReportFont(face, 9, true);
                               b.Line(QPointF(0, 2), QPointF(b.Width(), 2));
                               b.TextAt(270, 8, U("전체 합계"), f);
                               b.Text(QRectF(522, 8, 98, 14), options_.totalIn, f, Qt::AlignRight, Qt::blue);
                               b.Text(QRectF(624, 8, 98, 14), options_.totalOut, f, Qt::AlignRight, Qt::red);
                               b.Text(QRectF(726, 8, 160, 14), options_.balance, f);
                               b.TextAt(726, 24, U("(입금총액 - 출금총액)"), ReportFont(face, 7));
                           }};
    };
    report_.detail = [this](int row, double width, std::vector<Band> &out) {
        const CashRecord &r = rows_[size_t(row)];
        // Each call adds to the running sums, so a row must pass through here once per run; laying
        // it out a second time would count its money twice.
        monthIn_ += CashAmount(r.INMONEY);
        monthOut_ += CashAmount(r.OUTMONEY);
        const QString face = layout_[0].lab_font_name;
        const QFont f = ReportFont(face, 8);
        const QFont fb = ReportFont(face, 8, true);
        Band &b = out.emplace_back(width, 17);
        // Blanks an amount only when its text is exactly "0" after trimming. Other texts are shown
        // as stored, so "0.5" is printed as "0.5" although it adds 0 to the sum.
        auto amount = [](const QString &t) { return CashAmount(t) == 0 && t.trimmed() == QLatin1String("0") ? QString() : t.trimmed(); };
        b.Text(QRectF(4, 1, 28, 15), QString::number(row + 1), f);
        b.Text(QRectF(34, 1, 80, 15), r.INOUTDAY, f);
        b.Text(QRectF(116, 1, 40, 15), r.INOUT, f);
        b.Text(QRectF(158, 1, 110, 15), r.CASHITEM, f);
        b.Text(QRectF(270, 1, 250, 15), r.DOC, f);
        b.Text(QRectF(522, 1, 98, 15), amount(r.INMONEY), fb, Qt::AlignRight | Qt::AlignTop, Qt::blue);
        b.Text(QRectF(624, 1, 98, 15), amount(r.OUTMONEY), fb, Qt::AlignRight | Qt::AlignTop, Qt::red);
        b.Text(QRectF(728, 1, 70, 15), r.CASH, f);
        b.Text(QRectF(800, 1, 90, 15), r.NAME, f);
        // Takes what is left of the line: starting at 892 with a width of width - 894, the field
        // ends 2 units before the right edge.
        b.Text(QRectF(892, 1, width - 894, 15), r.OFFICE, f);
    };
}

// Formats the date heading once, from texts used as given: "2024", "5" and "7" become "일자: 2024년
// 5월 7일", with no zero padding. The memo may be null.
TDailyReport::TDailyReport(QString year, QString month, QString day, std::vector<DailyRecord> rows,
                           std::shared_ptr<QTextDocument> memo)
    : date_(U("일자: %1년 %2월 %3일").arg(year, month, day)), rows_(std::move(rows)), memo_(std::move(memo))
{
    report_.title = U("일정 리스트");
    report_.beforePrint = [this] {
        const QString face = LoadedFace(layout_);
        const PrintLayoutEntry &e = layout_[0];
        report_.marginsMm = PageMarginsOf(e);
        // The memo is split anew in each run; a null memo gives an empty list, which also drops
        // the memo row below.
        const std::vector<std::shared_ptr<QTextDocument>> memo =
            memo_ ? SplitParagraphs(*memo_) : std::vector<std::shared_ptr<QTextDocument>>();
        // The whole memo counts as one extra row after the appointments. With five appointments
        // and a memo the count is 6: rows 0 to 4 are appointments and row 5 is the memo.
        report_.rowCount = int(rows_.size() + (memo.empty() ? 0 : 1));
        const QString date = date_;
        report_.pageHeader = {44, [face, date](Band &b, int) {
                                  b.Text(QRectF(0, 0, b.Width(), 30), U("일정 리스트"), ReportFont(face, 18, true),
                                         Qt::AlignHCenter | Qt::AlignTop);
                                  b.TextAt(0, 28, date, ReportFont(face, 9));
                              }};
        report_.columnHeader = {18, [face](Band &b, int) {
                                    b.Box(QRectF(0, 0, b.Width(), 18), Qt::black, 0.5, QColor(230, 230, 230));
                                    b.TextAt(6, 3, U("시간"), ReportFont(face, 9, true));
                                    b.TextAt(90, 3, U("제 목"), ReportFont(face, 9, true));
                                }};
        const QString footer = e.prn_bottom_txt;
        report_.pageFooter = {20, [footer, face](Band &b, int page) {
                                  b.TextAt(0, 4, footer, ReportFont(face, 8));
                                  b.TextRightAt(b.Width(), 4, QStringLiteral("Page %1").arg(page), ReportFont(face, 8));
                              }};
        // Set here rather than in the constructor because it captures the paragraphs split in this
        // run. The test on row must agree with the rowCount above: the first index past rows_ is
        // the memo.
        report_.detail = [this, face, memo](int row, double width, std::vector<Band> &out) {
            if (row < int(rows_.size())) {
                Band &b = out.emplace_back(width, 20);
                b.Text(QRectF(6, 2, 80, 16), rows_[size_t(row)].STIME, ReportFont(face, 9), Qt::AlignHCenter | Qt::AlignTop);
                b.Text(QRectF(90, 2, width - 92, 16), rows_[size_t(row)].TITLE, ReportFont(face, 9));
                b.Line(QPointF(0, 19.5), QPointF(width, 19.5), QColor(180, 180, 180), 0.5);
                return;
            }
            // One row yields several bands here: the heading, then one per paragraph. The heading
            // must be finished before RichBands is called, since that appends to out and may
            // invalidate the reference head.
            Band &head = out.emplace_back(width, 28);
            head.TextAt(4, 8, QStringLiteral("MEMO"), ReportFont(face, 12, true));
            RichBands(memo, width, out);
        };
    };
}

// Picks the look of one calendar cell from its column (0 Sunday, 6 Saturday), its row tag and
// whether it has text. It keeps no state, so TMonthReport can call it once to measure and again to
// draw and get the same font.
MonthCellStyle MonthCellStyleFor(int weekday, int tag, const QString &text)
{
    MonthCellStyle s;
    const bool dayRow = tag >= 1000;
    s.bold = dayRow;
    s.pointSize = dayRow ? 9 : 8;
    s.fill = Qt::white;
    s.text = Qt::black;
    // Returns before the weekday colours are chosen, so an empty cell stays white even in the
    // Sunday and Saturday columns.
    if (text.isEmpty()) {
        s.drawText = false;
        return s;
    }
    // Weekend columns are tinted in both kinds of row, more strongly for day numbers, and only the
    // day numbers get coloured text. From Monday to Friday only day-number rows are tinted; a text
    // row keeps the white fill.
    if (weekday == 0) {
        s.fill = dayRow ? QColor(255, 208, 208) : QColor(255, 230, 230);
        if (dayRow)
            s.text = Qt::red;
    } else if (weekday == 6) {
        s.fill = dayRow ? QColor(211, 209, 254) : QColor(227, 226, 254);
        if (dayRow)
            s.text = Qt::blue;
    } else if (dayRow) {
        s.fill = QColor(233, 226, 201);
    }
    return s;
}

TMonthReport::TMonthReport(QString year, QString month, std::vector<MonthRow> rows) : rows_(std::move(rows))
{
    report_.title = U("월간 생일/결혼기념일 프린트");
    report_.orientation = QPageLayout::Landscape;
    report_.marginsMm = QMarginsF(10, 10, 10, 10);
    report_.rowCount = int(rows_.size());
    // For year "2024" and month "5" the heading reads "2024年 5月".
    const QString title = QStringLiteral("%1%2 %3%4").arg(year, U("年"), month, U("月"));
    report_.beforePrint = [this, title] {
        const QString face = LoadedFace(layout_);
        report_.pageHeader = {40, [face, title](Band &b, int) {
                                  b.Text(QRectF(0, 0, b.Width(), 34), title, ReportFont(face, 20, true),
                                         Qt::AlignHCenter | Qt::AlignTop);
                              }};
        report_.columnHeader = {20, [face](Band &b, int) {
                                    const char *days[] = {"日 요일", "月 요일", "火 요일", "水 요일",
                                                          "木 요일", "金 요일", "土 요일"};
                                    for (int i = 0; i < 7; ++i) {
                                        const QColor c = i == 0 ? QColor(Qt::red) : i == 6 ? QColor(Qt::blue) : QColor(Qt::black);
                                        // The seven columns of 149 span 1043 units. The cells in
                                        // detail use the same 149, so both must change together to
                                        // stay aligned.
                                        b.Box(QRectF(i * 149, 0, 149, 20), Qt::black, 0.5);
                                        b.Text(QRectF(i * 149, 0, 149, 20), U(days[i]), ReportFont(face, 10, true),
                                               Qt::AlignCenter, c);
                                    }
                                }};
    };
    report_.detail = [this](int row, double width, std::vector<Band> &out) {
        const MonthRow &r = rows_[size_t(row)];
        // A cell of several lines (a day memo) shows every line: the row grows to the
        // tallest cell instead of cutting its text at the top and the bottom.
        std::array<QString, 7> texts;
        // The least height of a row; cells with one line or none leave it at 18.
        double height = 18;
        for (int i = 0; i < 7; ++i) {
            QString text = r.cells[size_t(i)];
            // The pair "\r\n" has to be replaced first. Were the lone '\r' handled before it,
            // "a\r\nb" would become "a\n\nb" and count three lines instead of two.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
            // Trailing line breaks would add blank lines to the height and push the vertically
            // centred text upwards. A cell holding nothing but line breaks ends up empty and is
            // styled as such.
            while (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            texts[size_t(i)] = text;
            const MonthCellStyle s = MonthCellStyleFor(i, r.tag, text);
            const qsizetype lines = text.count(QLatin1Char('\n')) + 1;
            if (lines > 1) {
                const QFont f = ReportFont(layout_[0].lab_font_name, s.pointSize, s.bold);
                // With a text height of 12.5, three lines need ceil(37.5) + 4 = 42 units, and the
                // tallest cell decides for the row. The font must be the one used for drawing
                // below.
                height = std::max(height, std::ceil(double(lines) * report::TextHeight(f)) + 4);
            }
        }
        // The band is created only after the first loop, because its height depends on all seven
        // cells. The second loop draws the normalized texts, not r.cells.
        Band &b = out.emplace_back(width, height);
        for (int i = 0; i < 7; ++i) {
            const MonthCellStyle s = MonthCellStyleFor(i, r.tag, texts[size_t(i)]);
            const QRectF cell(i * 149, 0, 149, height);
            b.Box(cell, QColor(160, 160, 160), 0.5, s.fill);
            if (s.drawText)
                b.Text(cell.adjusted(3, 0, -3, 0), texts[size_t(i)],
                       ReportFont(layout_[0].lab_font_name, s.pointSize, s.bold), Qt::AlignLeft | Qt::AlignVCenter, s.text);
        }
    };
}

// Splits the memo once, at construction, and makes each paragraph a row of its own. A null memo
// leaves parts_ empty, so the report has no rows.
TMemoReport::TMemoReport(QString name, QString office, std::shared_ptr<QTextDocument> memo)
{
    report_.title = U("메모사항");
    report_.framePage = true;
    report_.marginsMm = QMarginsF(15, 15, 15, 15);
    if (memo)
        parts_ = SplitParagraphs(*memo);
    report_.rowCount = int(parts_.size());
    report_.beforePrint = [this, name, office] {
        const QString face = LoadedFace(layout_);
        report_.pageHeader = {50, [face](Band &b, int) {
                                  b.Text(QRectF(0, 4, b.Width(), 44), U("메모사항"), ReportFont(face, 28, true),
                                         Qt::AlignHCenter | Qt::AlignTop);
                              }};
        report_.titleBand = {44, [face, name, office](Band &b, int) {
                                 const QFont f = ReportFont(face, 10);
                                 b.TextAt(10, 4, U("이름 :") + QLatin1Char(' ') + name, f);
                                 b.TextAt(10, 22, U("소속 :") + QLatin1Char(' ') + office, f);
                                 b.Line(QPointF(0, 42), QPointF(b.Width(), 42));
                             }};
    };
    report_.detail = [this](int row, double width, std::vector<Band> &out) {
        // The indent of 10 replaces the default 4 so that the paragraphs start at the same left
        // edge as the name and office lines of the title band.
        RichBands({parts_[size_t(row)]}, width, out, 10);
    };
}

TCallLogReport::TCallLogReport(QString from, QString to, std::vector<CallLogRecord> rows) : rows_(std::move(rows))
{
    report_.title = U("통화 내역 출력중 ....");
    report_.orientation = QPageLayout::Landscape;
    report_.rowCount = int(rows_.size());
    const QString period = U("%1 부터 %2 까지").arg(from, to);
    report_.beforePrint = [this, period] {
        const QString face = LoadedFace(layout_);
        const PrintLayoutEntry &e = layout_[0];
        // Margins come from the layout loaded just above, so they are set in every run and not in
        // the constructor.
        report_.marginsMm = PageMarginsOf(e);
        report_.pageHeader = {64, [face, period](Band &b, int page) {
                                  const QFont f10 = ReportFont(face, 10);
                                  b.TextAt(0, 0, Today(), f10);
                                  b.TextRightAt(b.Width(), 0, QString::number(page), f10);
                                  b.Text(QRectF(0, 4, b.Width(), 36), U("통화내역"), ReportFont(face, 22),
                                         Qt::AlignHCenter | Qt::AlignTop);
                                  b.TextAt(0, 42, U("기간:") + QLatin1Char(' ') + period, f10);
                              }};
        report_.columnHeader = {20, [face](Band &b, int) {
                                    const char *caps[] = {"[수/발]", "[전화번호]", "[이름]",   "[회사]",
                                                          "[통화시각]", "[통화시간]", "주요내용"};
                                    // Left edges shared with the fields in detail; the two lists
                                    // must be kept in step.
                                    const double xs[] = {0, 60, 180, 270, 400, 540, 620};
                                    for (int i = 0; i < 7; ++i)
                                        b.TextAt(xs[i], 2, U(caps[i]), ReportFont(face, 10));
                                    b.Line(QPointF(0, 19), QPointF(b.Width(), 19));
                                }};
        report_.pageFooter = {20, [face](Band &b, int) {
                                  b.TextRightAt(b.Width(), 4, U("Pemberlyn 고객 (상세정보)"), ReportFont(face, 10));
                              }};
    };
    report_.detail = [this](int row, double width, std::vector<Band> &out) {
        const CallLogRecord &r = rows_[size_t(row)];
        const QString face = layout_[0].lab_font_name;
        const QFont f9 = ReportFont(face, 9);
        Band &b = out.emplace_back(width, 18);
        b.Text(QRectF(0, 1, 58, 16), r.SUBAL, ReportFont(face, 10));
        b.Text(QRectF(60, 1, 118, 16), r.TELNO, f9);
        b.Text(QRectF(180, 1, 88, 16), r.NAME, f9);
        b.Text(QRectF(270, 1, 128, 16), r.OFFICE, f9);
        b.Text(QRectF(400, 1, 138, 16), r.CSTIME, f9);
        b.Text(QRectF(540, 1, 70, 16), r.TIMES, f9, Qt::AlignRight | Qt::AlignTop);
        // The last field runs to the right edge of the band, so it takes up whatever width the
        // margins leave.
        b.Text(QRectF(620, 1, width - 620, 16), r.DOC, f9);
        b.Line(QPointF(0, 17.5), QPointF(width, 17.5), QColor(180, 180, 180), 0.5);
    };
}

TWorkLogReport::TWorkLogReport(std::vector<WorkLogRecord> rows) : rows_(std::move(rows))
{
    report_.title = U("메모란 출력");
    report_.marginsMm = QMarginsF(15, 15, 15, 15);
    report_.columnSpaceMm = 5;
    report_.rowCount = int(rows_.size());
    report_.beforePrint = [this] {
        const QString face = LoadedFace(layout_);
        report_.pageHeader = {50, [this, face](Band &b, int) {
                                  b.Text(QRectF(0, 0, b.Width(), 30), U("< 업 무 일 지 >"), ReportFont(face, 18, true),
                                         Qt::AlignHCenter | Qt::AlignTop);
                                  // The user name is looked up when the header is drawn, so it
                                  // belongs to the row the report has reached by then. The range
                                  // check covers a header drawn with no valid row, as when the
                                  // list is empty.
                                  const int row = report_.CurrentRow();
                                  if (row >= 0 && row < int(rows_.size()))
                                      b.TextAt(0, 32, rows_[size_t(row)].USERNAME, ReportFont(face, 9));
                                  b.TextRightAt(b.Width(), 32, U("출력일자:") + Today(), ReportFont(face, 9));
                              }};
    };
    // Draws one entry as a single framed band, in two passes: the first measures the three rich
    // texts to find the band's height, the second draws them at the heights stored in Part.
    report_.detail = [this](int row, double width, std::vector<Band> &out) {
        const WorkLogRecord &r = rows_[size_t(row)];
        const QString face = layout_[0].lab_font_name;
        const QFont f9 = ReportFont(face, 9);
        const QFont f9b = ReportFont(face, 9, true);
        const double textLeft = 80;
        const double textW = width - textLeft - 4;
        struct Part
        {
            const char *caption;
            std::shared_ptr<QTextDocument> doc;
            double height;
        };
        std::vector<Part> parts = {{"업무", r.WORKDOC, 0}, {"예정", r.NEXTDOC, 0}, {"댓글", r.CHKDOC, 0}};
        double h = 44;
        for (Part &p : parts) {
            // A missing or very short text still gets 20 units, which leaves room for its caption
            // on the left.
            p.height = p.doc ? std::max(20.0, std::ceil(report::DocumentHeight(*p.doc, textW))) : 20.0;
            // Parts of 50, none and 30 give h = 44 + 52 + 22 + 32 = 150, so the box is 152 high
            // and the band 156, leaving 4 units between this box and the next band.
            h += p.height + 2;
        }
        Band &b = out.emplace_back(width, h + 6);
        b.Box(QRectF(0, 0, width, h + 2), Qt::black, 1);
        b.TextAt(4, 4, U("주요내용"), f9b);
        b.Text(QRectF(textLeft, 4, textW, 18), r.TITLE, f9);
        b.TextAt(4, 24, U("작 성 일"), f9b);
        b.Text(QRectF(textLeft, 24, textW, 18), r.WDATE, f9);
        double y = 44;
        for (const Part &p : parts) {
            // y starts at 44 and grows by the same height + 2 as h did, so with the heights 50, 20
            // and 30 the parts start at 44, 96 and 118. The separator lies in the 2-unit gap above
            // each part.
            b.Line(QPointF(0, y - 1), QPointF(width, y - 1), QColor(160, 160, 160), 0.5);
            b.TextAt(4, y + 2, U(p.caption), f9b);
            if (p.doc)
                b.Rich(QRectF(textLeft, y, textW, p.height), p.doc);
            y += p.height + 2;
        }
    };
}
