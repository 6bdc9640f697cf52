/*
 * Prints a set of contacts in one of four layouts, chosen by a mode number fixed at construction:
 * 0 a detailed sheet, 1 a telephone list, 4 a three-column pocket list, 7 framed rows of three
 * lines. The constructor hooks two callbacks into the report. The first loads the layout settings
 * and sets margins, row count and the bands around the rows; the second draws one row per call
 * from those settings, so it must run after the first. Captions are worked out beforehand by the
 * two caption functions and handed in, and the page header and footer are free functions that draw
 * on whatever band they are given.
 */
#include "printing/Unprnlists.h"

#include "core/data/Unsubdatabase.h"
#include "core/settings/Unsettings.h"
#include "core/text/Untext.h"

#include <QDate>

#include <algorithm>
#include <iterator>

using report::Band;
using report::ReportFont;

namespace {
const QColor kShade(230, 230, 230);
const QColor kDarkGreen(0, 100, 0);

// The space is put in even when a part is empty, so callers that measure or align the result trim
// it. Both parts are filled in by one arg call, so a "%1" inside a contact's text is printed as it
// stands.
QString Join(const QString &a, const QString &b) { return QStringLiteral("%1 %2").arg(a, b); }
} // namespace

// Built-in captions, also the starting point of ContactCaptionsFrom. The flag changes only the
// ddname caption, which is longer on the detail sheet.
ContactCaptions DefaultContactCaptions(bool detailSheet)
{
    ContactCaptions c;
    c.concern = U("관심분야");
    c.office = U("회사명");
    c.branch = U("부서");
    c.duty = U("직위");
    c.upmoo = U("업무");
    c.seekstr = U("검색어");
    c.ddname = detailSheet ? U("담당자") : U("담당");
    c.userdate0 = U("기념일1");
    c.userdate1 = U("기념일2");
    for (int i = 0; i < 5; ++i)
        c.userfld[size_t(i)] = U("사용자%1").arg(i + 1);
    return c;
}

// Starts from the defaults and hands each one to its title lookup as the fallback, so the defaults
// must be filled in first. The two dates and the five user fields have a caption setting of their
// own, which goes to CaptionOrTitle ahead of the looked-up title.
ContactCaptions ContactCaptionsFrom(const UserSettings &settings, bool detailSheet)
{
    ContactCaptions c = DefaultContactCaptions(detailSheet);
    const FieldTitleTable &t = settings.field_titles;
    c.concern = LookupFieldTitle(t, QStringLiteral("CONCERN1"), nullptr, c.concern);
    c.office = LookupFieldTitle(t, QStringLiteral("OFFICE"), nullptr, c.office);
    c.branch = LookupFieldTitle(t, QStringLiteral("BRANCH"), nullptr, c.branch);
    c.duty = LookupFieldTitle(t, QStringLiteral("DUTY"), nullptr, c.duty);
    c.upmoo = LookupFieldTitle(t, QStringLiteral("UPMOO"), nullptr, c.upmoo);
    c.seekstr = LookupFieldTitle(t, QStringLiteral("SEEKSTR"), nullptr, c.seekstr);
    c.ddname = LookupFieldTitle(t, QStringLiteral("DDNAME"), nullptr, c.ddname);
    c.userdate0 = CaptionOrTitle(settings.userdate_0, LookupFieldTitle(t, QStringLiteral("EXT1"), nullptr, c.userdate0));
    c.userdate1 = CaptionOrTitle(settings.userdate_1, LookupFieldTitle(t, QStringLiteral("EXT2"), nullptr, c.userdate1));
    // Position ties setting to column: userfield_0 goes with EXTSTR1, userfield_4 with EXTSTR5.
    // Detail counts on the same order when it pairs userfld with the EXTSTR values.
    const QString *user[5] = {&settings.userfield_0, &settings.userfield_1, &settings.userfield_2,
                              &settings.userfield_3, &settings.userfield_4};
    for (int i = 0; i < 5; ++i)
        c.userfld[size_t(i)] = CaptionOrTitle(
            *user[i], LookupFieldTitle(t, QStringLiteral("EXTSTR%1").arg(i + 1), nullptr, c.userfld[size_t(i)]));
    return c;
}

// Places the date and page number at fixed heights and the rule relative to the band's bottom: in
// the 46 high band used here it lies at 44. An empty title is left out without moving the rest.
void ListPageHeader(Band &b, const QString &title, const QString &face, int page)
{
    const QFont titleFont = ReportFont(QStringLiteral("Tahoma"), 22, true);
    const QFont small = ReportFont(face, 8);
    if (!title.isEmpty())
        b.Text(QRectF(0, 0, b.Width(), 34), title, titleFont, Qt::AlignHCenter | Qt::AlignTop);
    b.TextAt(0, 30, U("출력일자:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")), small);
    b.TextRightAt(b.Width(), 30, QStringLiteral("Page No.%1").arg(page), small);
    b.Line(QPointF(0, b.Height() - 2), QPointF(b.Width(), b.Height() - 2));
}

// The bar starts 2 below the band's top, which keeps a gap to the rows above it. The text shares
// the bar's height and ends 4 short of its right edge.
void ListPageFooter(Band &b, const QString &text, const QString &face)
{
    b.Fill(QRectF(0, 2, b.Width(), b.Height() - 2), kShade);
    b.Text(QRectF(0, 2, b.Width() - 4, b.Height() - 2), text, ReportFont(face, 8),
           Qt::AlignRight | Qt::AlignVCenter);
}

// Takes over the rows and texts, so the body must read the members and not the moved-from
// parameters. The pocket list is built once here, since its entries, not the contacts, are the
// rows of mode 4.
TContactList::TContactList(int mode, ContactRows rows, ContactCaptions captions, QString title)
    : mode_(mode), rows_(std::move(rows)), captions_(std::move(captions)), title_(std::move(title))
{
    static const char *const names[] = {"고객정보 상세출력", "전화번호 리스트 출력", "주머니 보관용 출력"};
    // This names the report itself. The heading on the pages of modes 0 and 1 is title_, which may
    // differ. Mode 7 uses title_ here.
    report_.title = mode == 0 ? U(names[0]) : mode == 1 ? U(names[1]) : mode == 4 ? U(names[2]) : title_;
    if (mode_ == 4)
        pocket_ = FillPocketList(rows_);
    // Both callbacks hold this, so the object must stay at its address for as long as the report
    // can run.
    report_.beforePrint = [this] { BeforePrint(); };
    report_.detail = [this](int row, double width, std::vector<Band> &out) { Detail(row, width, out); };
}

// Sets up the report from freshly loaded settings. The texts the band callbacks need are copied
// into them, because they are called after this function has returned.
void TContactList::BeforePrint()
{
    layout_ = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout_[0];
    const QString face = e.lab_font_name;
    const QString footer = e.prn_bottom_txt;
    report_.marginsMm = PageMarginsOf(e);
    // The index given to Detail counts in the same list as this: pocket_ in mode 4, rows_
    // otherwise. Change both together.
    report_.rowCount = int(mode_ == 4 ? pocket_.size() : rows_.size());
    const QString title = title_;
    if (mode_ == 0 || mode_ == 1) {
        report_.pageHeader = {46, [title, face](Band &b, int page) { ListPageHeader(b, title, face, page); }};
        report_.pageFooter = {20, [footer, face](Band &b, int) { ListPageFooter(b, footer, face); }};
    }
    if (mode_ == 1) {
        // Captures this besides the font name because the last heading is the configurable office
        // caption.
        report_.columnHeader = {16, [this, face](Band &b, int) {
                                    const QFont f = ReportFont(face, 8);
                                    b.Fill(QRectF(0, 0, b.Width(), 16), kShade);
                                    const char *caps[] = {"이름", "관리번호", "휴대폰", "전화(집)",
                                                          "직통(회사)", "대표전화", "팩스"};
                                    // These positions, with 557 for the office, are the left edges
                                    // of the cells Detail draws in mode 1. Moving one means moving
                                    // both.
                                    const double xs[] = {2, 72, 127, 212, 297, 382, 467};
                                    for (int i = 0; i < 7; ++i)
                                        b.TextAt(xs[i], 2, U(caps[i]), f);
                                    b.TextAt(557, 2, captions_.office, f);
                                }};
    }
    if (mode_ == 4) {
        // Replaces the margins taken from the layout entry, so it has to come after they are set
        // above.
        report_.marginsMm = QMarginsF(kPocketMarginMm, kPocketMarginMm, kPocketMarginMm, kPocketMarginMm);
        report_.columns = 3;
        report_.columnSpaceMm = 2;
        report_.columnHeader = {18, [face](Band &b, int) {
                                    b.Box(QRectF(0, 0, b.Width(), 18), Qt::black, 1, kDarkGreen);
                                    const QFont f = ReportFont(face, 9, true);
                                    b.TextAt(4, 2, U("이름"), f, Qt::white);
                                    b.TextRightAt(b.Width() - 4, 2, U("전화"), f, Qt::white);
                                }};
        // The pocket list has no page footer; the footer text is printed in the summary band
        // instead.
        report_.summary = {20, [footer, face](Band &b, int) {
                               b.Fill(QRectF(0, 2, b.Width(), 18), kDarkGreen);
                               b.Text(QRectF(2, 2, b.Width() - 4, 18), footer, ReportFont(face, 8),
                                      Qt::AlignLeft | Qt::AlignVCenter, Qt::white);
                           }};
    }
    if (mode_ == 7) {
        report_.framePage = true;
        // The row frames are drawn by Detail; this adds only a closing rule.
        report_.summary = {4, [](Band &b, int) { b.Line(QPointF(0, 1), QPointF(b.Width(), 1)); }};
    }
}

// Appends exactly one band per call. Modes 4, 1 and 7 draw theirs and return early, and what
// remains is the detail sheet. The reference to the new band stays valid because nothing more is
// added to out before the return.
void TContactList::Detail(int index, double width, std::vector<Band> &out)
{
    const QString face = layout_[0].lab_font_name;
    const QFont f8 = ReportFont(face, 8);
    const QFont f8b = ReportFont(face, 8, true);
    if (mode_ == 4) {
        const PocketRow &r = pocket_[size_t(index)];
        Band &b = out.emplace_back(width, 18);
        // Only an entry with a name gets a rule above it, so entries without one read as a
        // continuation of the contact before.
        if (!r.name.isEmpty())
            b.Line(QPointF(0, 0), QPointF(width, 0), Qt::black, 0.5);
        b.TextAt(2, 3, r.name, ReportFont(face, 9));
        // Entries of this kind run from the left in blue. The box ends 2 short of the band's edge:
        // at a width of 200 it covers 82 to 198.
        if (r.kind == QLatin1String(".")) {
            const QFont f = ReportFont(face, 8);
            b.TextAt(72, 3, r.kind, f, Qt::blue);
            b.Text(QRectF(82, 3, width - 84, 14), r.tel, f, Qt::AlignLeft | Qt::AlignTop, Qt::blue);
        } else {
            const bool mobile = r.kind == QLatin1String("P");
            const QFont f = ReportFont(face, 9, mobile);
            const QColor c = mobile ? QColor(Qt::red) : QColor(Qt::black);
            b.TextAt(72, 3, r.kind, f, c);
            // Trimmed because trailing blanks would push a right-aligned number away from the edge
            // it lines up on.
            b.TextRightAt(width - 2, 3, r.tel.trimmed(), f, c);
        }
        return;
    }
    const ContactRow &r = rows_[size_t(index)];
    if (mode_ == 1) {
        Band &b = out.emplace_back(width, 21);
        const QFont f7 = ReportFont(face, 7);
        b.Fill(QRectF(0, 1, 68, 19), kShade);
        b.Text(QRectF(2, 3, 66, 16), r["NAME"], f8, Qt::AlignLeft | Qt::AlignVCenter);
        b.Text(QRectF(72, 3, 53, 16), r["NAMECODE"], f7, Qt::AlignLeft | Qt::AlignVCenter);
        const char *phones[] = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};
        const double xs[] = {127, 212, 297, 382, 467};
        // Each cell is 83 wide on a pitch of 85, so neighbours stay 2 apart: the first ends at 210
        // and the next begins at 212.
        for (int i = 0; i < 5; ++i)
            b.Text(QRectF(xs[i], 3, 83, 16), r[phones[i]], f7, Qt::AlignRight | Qt::AlignVCenter);
        b.Text(QRectF(557, 3, 120, 16), r["OFFICE"], f7, Qt::AlignLeft | Qt::AlignVCenter);
        b.Line(QPointF(0, 20.5), QPointF(width, 20.5), QColor(200, 200, 200), 0.5);
        return;
    }
    if (mode_ == 7) {
        // Three lines of cells; a text longer than its cell wraps in it, at its own size, and
        // the row grows by what its longest cell needs, so nothing is cut.
        struct Cell
        {
            double x, w;
            int line;
            double dy; // below the line's top
            QString text;
            QFont font;
            int align;
            double shadeX = 0, shadeW = 0; // a shaded cell's bar
        };
        const QFont f12b = ReportFont(face, 12, true);
        const QFont f8bi = ReportFont(face, 8, true, true);
        // Width of the last column, ending 3 short of the right edge: at a width of 700 it is 150,
        // from 547 to 697. The floor of 20 keeps a usable wrapping width in a narrow band.
        const double last = std::max(width - 550, 20.0);
        // Cells are painted in this order, each bar just before its own text, so a bar must not
        // reach over a cell listed earlier. The cells starting at 545 are 2 wider than the one at
        // 547 and so share its right edge.
        const Cell cells[] = {
            {4, 116, 0, 0, r["NAME"], f12b, Qt::AlignLeft},
            {4, 116, 1, 2, Join(r["DUTY"], r["BRANCH"]).trimmed(), f8, Qt::AlignRight},
            {4, 116, 2, 2, QStringLiteral("FAX:") + r["FAX2"], f8, Qt::AlignLeft},
            {127, 196, 0, 0, r["OFFICE"], f8b, Qt::AlignLeft, 125, 200},
            {330, 115, 0, 0, r["EMAIL"], f8bi, Qt::AlignLeft},
            {125, 320, 1, 0, QStringLiteral("H)%1 %2").arg(r["ZIP1"], Join(r["ADD11"], r["ADD12"])), f8, Qt::AlignLeft},
            {125, 320, 2, 0, QStringLiteral("O)%1 %2").arg(r["ZIP2"], Join(r["ADD21"], r["ADD22"])), f8, Qt::AlignLeft},
            {450, 90, 1, 0, U("대표☎") + r["TEL3"], f8, Qt::AlignLeft},
            {450, 90, 2, 0, QStringLiteral("(%1)").arg(r["TEL301"]), f8, Qt::AlignLeft},
            {547, last, 0, 0, r["HPHONE"], f8b, Qt::AlignLeft, 545, width - 548},
            {545, last + 2, 1, 0, U("☎") + r["TEL1"], f8, Qt::AlignLeft},
            {545, last + 2, 2, 0, U("☎") + r["TEL2"], f8, Qt::AlignLeft},
        };
        constexpr int kCells = int(std::size(cells));
        report::FittedLines fitted[kCells];
        double grow[3] = {0, 0, 0};
        for (int i = 0; i < kCells; ++i) {
            const Cell &c = cells[i];
            // The height of 1e6 is in effect no limit, so only the cell's width decides the
            // wrapping. Trimming turns an address with no parts, "H)" and two blanks, into "H)"
            // before it is measured.
            fitted[i] = report::FitLines(c.font, c.text.trimmed(), QSizeF(c.w, 1e6), c.font.pointSizeF());
            // A text on one line never makes the row grow, even in the larger name font, so a row
            // without wrapped cells keeps its height of 53.
            if (fitted[i].lines.size() < 2)
                continue;
            // Wrapped, a cell takes its lines' full height (the name is higher than a line).
            const double need = double(fitted[i].lines.size() - 1) * fitted[i].lineStep + report::TextHeight(fitted[i].font) + c.dy;
            // 16 is the distance between the three lines, so only the excess counts. Three lines
            // with a step of 12 and a text height of 14 need 38 and add 22. The tallest cell of a
            // line decides for all cells on it.
            grow[c.line] = std::max(grow[c.line], need - 16);
        }
        // Each line moves down by the growth of those above it. With 22 added to the middle line
        // the tops are 3, 19 and 57 and the row is 75 high.
        const double tops[3] = {3, 19 + grow[0], 35 + grow[0] + grow[1]};
        const double height = 53 + grow[0] + grow[1] + grow[2];
        Band &b = out.emplace_back(width, height);
        b.Box(QRectF(0, 0, width, height), Qt::black, 0.5);
        for (int i = 0; i < kCells; ++i) {
            const Cell &c = cells[i];
            if (c.shadeW > 0)
                b.Fill(QRectF(c.shadeX, tops[c.line] - 1, c.shadeW, 15 + grow[c.line]), kShade);
            // Every wrapped line is drawn by itself, so right-aligned cells stay aligned on each
            // line. An empty one is skipped but keeps its place. Clipping is off because letters
            // may be taller than the step between lines.
            for (qsizetype l = 0; l < fitted[i].lines.size(); ++l)
                if (!fitted[i].lines.at(l).isEmpty())
                    b.Text(QRectF(c.x, tops[c.line] + c.dy + double(l) * fitted[i].lineStep, c.w, fitted[i].lineStep),
                           fitted[i].lines.at(l), fitted[i].font, c.align | Qt::AlignTop | Qt::TextDontClip);
        }
        return;
    }
    // Mode 0: one framed band of 16 labelled rows per contact.
    Band &b = out.emplace_back(width, 314);
    // The frame is 4 shorter than the band, which leaves a gap between contacts.
    b.Box(QRectF(0, 0, width, 310), Qt::black, 1);
    // Sixteen rows just fit the frame: row 15 starts at 291.5 and its shading, 18.3 high, ends at
    // 309.8, inside the 310.
    const double rowH = 19.3;
    auto y = [&](int line) { return 2 + line * rowH; };
    // Draws a shaded label cell. At the usual width one starting at 2 ends at 72, which leaves 4
    // before the values at 76.
    auto caption = [&](double x, int line, const QString &text, double w = 70) {
        b.Fill(QRectF(x, y(line), w, rowH - 1), kShade);
        b.Text(QRectF(x + 2, y(line), w - 4, rowH - 1), text, f8, Qt::AlignLeft | Qt::AlignVCenter);
    };
    // Draws text without shading. It serves for the plain labels inside a row as well as for the
    // contact's data, and each width is chosen to end before the next item.
    auto value = [&](double x, int line, const QString &text, const QFont &f, double w = 200) {
        b.Text(QRectF(x, y(line), w, rowH - 1), text, f, Qt::AlignLeft | Qt::AlignVCenter);
    };
    const QFont f11b = ReportFont(face, 11, true);
    // Has to be filled before the texts of the top row, which it would otherwise cover. It is
    // inset by 1 on both sides to leave the frame visible.
    b.Fill(QRectF(1, y(0), width - 2, rowH - 1), kShade);
    value(4, 0, U("[이 름]"), f8);
    value(54, 0, r["NAME"], f11b, 180);
    value(240, 0, U("[관리번호]"), f8);
    value(300, 0, r["NAMECODE"], f8b, 120);
    value(430, 0, captions_.ddname, f8, 60);
    value(492, 0, r["DDNAME"], f8b, 180);
    caption(2, 1, captions_.concern);
    value(76, 1, Join(r["CONCERN1"], r["CONCERN2"]), f8, 180);
    value(260, 1, U("주민 No"), f8, 50);
    value(312, 1, r["JUMINNO"], f8, 120);
    value(440, 1, U("성별:") + SexText(r["SEX"]), f8, 100);
    caption(2, 2, U("휴대폰"));
    value(76, 2, r["HPHONE"], f8b, 170);
    value(260, 2, U("결혼"), f8, 40);
    value(300, 2, r["MARRYDAY"], f8, 120);
    value(440, 2, U("생일") + QLatin1Char(' ') + r["BIRTHDAY"] + SolarLunarText(r["BIRTHCHK"]), f8, 220);
    caption(2, 3, QStringLiteral("E-Mail"));
    value(76, 3, r["EMAIL"], f8, 260);
    value(350, 3, U("홈Pg"), f8, 40);
    value(392, 3, r["HPAGE"], f8, 280);
    caption(2, 4, U("주  소"));
    // A value of this width runs to 4 short of the right edge, for fields that have the row to
    // themselves.
    value(76, 4, QStringLiteral("%1, %2").arg(r["ZIP1"], Join(r["ADD11"], r["ADD12"])), f8, width - 80);
    caption(2, 5, U("[전화]"));
    value(76, 5, r["TEL1"], f8b);
    caption(2, 6, captions_.office);
    value(76, 6, r["OFFICE"], f11b, 220);
    value(300, 6, captions_.branch, f8, 60);
    value(362, 6, r["BRANCH"], f8, 120);
    value(490, 6, captions_.duty, f8, 60);
    value(552, 6, r["DUTY"], f8, 120);
    caption(2, 7, captions_.upmoo);
    value(76, 7, r["UPMOO"], f8, width - 80);
    caption(2, 8, U("주  소"));
    value(76, 8, QStringLiteral("%1, %2").arg(r["ZIP2"], Join(r["ADD21"], r["ADD22"])), f8, width - 80);
    caption(2, 9, U("[직통]"));
    // The row holds four numbers, so the widths are tight: this one ends at 186 before the label
    // at 190, and the next runs from 222 to 332 before the extension at 335.
    value(76, 9, r["TEL2"], f8b, 110);
    value(190, 9, U("대표"), f8, 30);
    value(222, 9, r["TEL3"], f8b, 110);
    value(335, 9, U("(교환)") + r["TEL301"], f8, 110);
    value(450, 9, U("팩스"), f8, 30);
    value(482, 9, r["FAX2"], f8, 150);
    caption(2, 10, captions_.seekstr);
    value(76, 10, r["SEEKSTR"], f8, width - 80);
    const char *ext[] = {"EXTSTR1", "EXTSTR2", "EXTSTR3", "EXTSTR4", "EXTSTR5"};
    // The user fields take rows 11 to 15 on the left. Their values end at 376, clear of the date
    // captions that start at 400.
    for (int i = 0; i < 5; ++i) {
        caption(2, 11 + i, captions_.userfld[size_t(i)]);
        value(76, 11 + i, r[ext[i]], f8, 300);
    }
    // Stands beside the first four user fields, in rows 11 to 14; the right half of row 15 stays
    // empty.
    const std::pair<QString, QString> right[] = {{captions_.userdate0, r["EXT1"]},
                                                 {captions_.userdate1, r["EXT2"]},
                                                 {U("최초등록일"), r["WDATE"]},
                                                 {U("최종수정일"), r["EDATE"]}};
    for (int i = 0; i < 4; ++i) {
        caption(400, 11 + i, right[i].first);
        value(474, 11 + i, right[i].second, f8, width - 476);
    }
}
