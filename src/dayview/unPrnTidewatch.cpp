/*
 * Lays out the day's print-out as a plan of numbered rows. The constructor sets the page and two
 * callbacks: beforePrint splits the memo and counts the rows from the public fields, and detail
 * hands one row number to EmitRow, which appends that row's bands. The fields therefore have to be
 * filled before the report runs, and detail relies on the memo parts beforePrint left behind.
 * Contact rows and their captions share one set of column edges, so the vertical rules meet from
 * band to band.
 */
#include "dayview/unPrnTidewatch.h"
#include "core/text/Untext.h"

#include <QTextDocument>

#include <array>
#include <cmath>

using report::Band;
using report::ReportFont;

namespace {

const QString kFace = QStringLiteral("굴림체");

// The contact columns: caption and share of the width.
struct Column
{
    const char *caption;
    double weight;
};
// The weights are relative and need not add up to a page width. They sum to 610, so a band 610
// wide gets the edges 0, 90, 240, 350, 440, 480, 570 and 610.
constexpr std::array<Column, 7> kColumns{{
    {"이름", 90},
    {"회사", 150},
    {"휴대폰", 110},
    {"생일", 90},
    {"음양", 40},
    {"결혼기념일", 90},
    {"음양", 40},
}};

// Left edges of the columns and the right edge of the last one, for a band width.
std::array<double, kColumns.size() + 1> ColumnEdges(double width)
{
    double total = 0;
    for (const Column &c : kColumns)
        total += c.weight;
    std::array<double, kColumns.size() + 1> edges{};
    double x = 0;
    for (size_t i = 0; i < kColumns.size(); ++i) {
        edges[i] = x;
        x += kColumns[i].weight * width / total;
    }
    // Set from the width itself instead of the running sum, so rounding cannot leave the last rule
    // beside the band's right edge.
    edges[kColumns.size()] = width;
    return edges;
}

void VerticalRules(Band &b, const std::array<double, kColumns.size() + 1> &edges)
{
    for (double x : edges)
        b.Line(QPointF(x, 0), QPointF(x, b.Height()));
}

QRectF Cell(const std::array<double, kColumns.size() + 1> &edges, size_t column, double height)
{
    // Keeps the text 3 units off the rule on either side: a column from 0 to 90 gives a cell at 3,
    // 84 wide.
    return QRectF(edges[column] + 3, 0, edges[column + 1] - edges[column] - 6, height);
}

constexpr double kRowHeight = 18;
constexpr double kHeadingHeight = 30;

void Heading(std::vector<Band> &out, double width, const QString &text)
{
    // The reference is good only until the next emplace_back on `out`, which may move the bands.
    Band &b = out.emplace_back(width, kHeadingHeight);
    b.Text(QRectF(0, 10, width, kHeadingHeight - 10), text, ReportFont(kFace, 10, true), Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace

TfrmPrnTidewatch::TfrmPrnTidewatch()
{
    qrDoc.title = U("고객정보 상세출력");
    qrDoc.orientation = QPageLayout::Portrait;
    qrDoc.marginsMm = QMarginsF(15, 15, 15, 15);
    // Both callbacks keep `this`, so the object has to stay at its address for as long as `qrDoc`
    // is used.
    qrDoc.beforePrint = [this] {
        memoParts_ = Memo ? report::SplitParagraphs(*Memo) : std::vector<std::shared_ptr<QTextDocument>>();
        // The 3 are the caption row, the appointments' heading and the memo. With 2 contacts and 3
        // appointments there are 8 rows: 0 captions, 1-2 contacts, 3 heading, 4-6 appointments, 7
        // memo.
        qrDoc.rowCount = int(Contacts.size() + Appointments.size()) + 3;
        const QString title = qlabTitle;
        qrDoc.pageHeader = {40, [title](Band &b, int) {
                                b.Text(QRectF(0, 0, b.Width(), 32), title, ReportFont(kFace, 16),
                                       Qt::AlignHCenter | Qt::AlignVCenter);
                                b.Line(QPointF(0, 36), QPointF(b.Width(), 36));
                            }};
    };
    qrDoc.detail = [this](int row, double width, std::vector<Band> &out) { EmitRow(row, width, out); };
}

void TfrmPrnTidewatch::EmitRow(int row, double width, std::vector<Band> &out) const
{
    const auto edges = ColumnEdges(width);
    const int contacts = int(Contacts.size());
    const int appointments = int(Appointments.size());

    if (row == 0) { // the contacts' column captions
        Band &b = out.emplace_back(width, 20);
        b.Line(QPointF(0, 0), QPointF(width, 0));
        b.Line(QPointF(0, 20), QPointF(width, 20));
        VerticalRules(b, edges);
        const QFont f = ReportFont(kFace, 9, true);
        for (size_t i = 0; i < kColumns.size(); ++i)
            b.Text(Cell(edges, i, 20), U(kColumns[i].caption), f, Qt::AlignCenter);
        return;
    }
    if (row <= contacts) {
        const DayContact &c = Contacts[size_t(row - 1)];
        Band &b = out.emplace_back(width, kRowHeight);
        VerticalRules(b, edges);
        b.Line(QPointF(0, kRowHeight), QPointF(width, kRowHeight));
        const QFont f = ReportFont(kFace, 8);
        const int middle = Qt::AlignVCenter;
        b.Text(Cell(edges, 0, kRowHeight), c.NAME, f, Qt::AlignLeft | middle);
        b.Text(Cell(edges, 1, kRowHeight), c.OFFICE, f, Qt::AlignLeft | middle);
        b.Text(Cell(edges, 2, kRowHeight), c.HPHONE, f, Qt::AlignRight | middle);
        // A date that does not fall on the day leaves its two cells empty.
        if (FallsOnDay(c.BIRTHDAY, c.BIRTHCHK, SearchDay, LunarDay)) {
            b.Text(Cell(edges, 3, kRowHeight), c.BIRTHDAY, f, Qt::AlignCenter);
            b.Text(Cell(edges, 4, kRowHeight), c.BIRTHCHK, f, Qt::AlignCenter);
        }
        if (FallsOnDay(c.MARRYDAY, c.MARRDCHK, SearchDay, LunarDay)) {
            b.Text(Cell(edges, 5, kRowHeight), c.MARRYDAY, f, Qt::AlignCenter);
            b.Text(Cell(edges, 6, kRowHeight), c.MARRDCHK, f, Qt::AlignCenter);
        }
        return;
    }
    if (row == contacts + 1) {
        Heading(out, width, U("시간별 일정"));
        return;
    }
    if (row <= contacts + 1 + appointments) {
        // Undoes the caption row and the heading: with 2 contacts, row 4 is appointment 0.
        const int index = row - contacts - 2;
        const DayAppointment &a = Appointments[size_t(index)];
        Band &b = out.emplace_back(width, kRowHeight);
        // The heading above draws no rule, so the first appointment closes the table at the top.
        if (index == 0)
            b.Line(QPointF(0, 0), QPointF(width, 0));
        b.Line(QPointF(0, kRowHeight), QPointF(width, kRowHeight));
        const QFont f = ReportFont(kFace, 8);
        b.Text(QRectF(0, 0, 70, kRowHeight), a.STIME, f, Qt::AlignCenter);
        b.Text(QRectF(80, 0, width - 84, kRowHeight), a.TITLE, f, Qt::AlignLeft | Qt::AlignVCenter);
        return;
    }
    // The memo: its heading, then its paragraphs between two rules.
    Heading(out, width, QStringLiteral("MEMO"));
    if (!MemoNotice.isEmpty()) {
        Band &b = out.emplace_back(width, kRowHeight);
        b.Text(QRectF(4, 0, width - 8, kRowHeight), MemoNotice, ReportFont(kFace, 8), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (memoParts_.empty())
        return;
    constexpr double indent = 4;
    for (size_t i = 0; i < memoParts_.size(); ++i) {
        // Measured at the width Rich draws with below; another width would wrap differently and
        // the height would not fit. Rounding up keeps the band from being lower than its text.
        const double h = std::ceil(report::DocumentHeight(*memoParts_[i], width - 2 * indent));
        const bool first = i == 0;
        const bool last = i + 1 == memoParts_.size();
        const double top = first ? 4 : 0;
        // Room for the rules goes to the outer paragraphs: a single paragraph 30 high is both
        // first and last and gets a band of 38.
        Band &b = out.emplace_back(width, h + top + (last ? 4 : 0));
        if (first)
            b.Line(QPointF(0, 0), QPointF(width, 0));
        b.Rich(QRectF(indent, top, width - 2 * indent, h), memoParts_[i]);
        if (last)
            b.Line(QPointF(0, b.Height()), QPointF(width, b.Height()));
    }
}
