// Report printing to PDF: 10,000 address labels on each sheet (small, large and parcel) from an
// office's contact book, where every name, company and address is its own (everyday addresses,
// and long ones with building and unit; and on small labels a book that repeats almost every
// text) and a 10,000-row phone list, laid out
// by the report engine and painted into the PDF file, with each case's own peak memory.
// Each case warms up on a few rows first. Beside each, the bare print-out of the same rows: the
// same texts in the same fonts on the same sheet (labels as many across and down as the sheet
// holds, or one ruled line per contact under a page and column header), painted straight onto
// a PDF writer with no page model. A label twin draws every text the program's label holds at
// the defaults (the same texts, where the program puts them, in the same fonts) by the program's
// rule done the direct way: each text measured, drawn at its place where it fits there, else
// word-wrapped in the room the label leaves it and shrunk while it is higher than that room.
#include "printing/Prnmode.h"
#include "printing/Unprnrules.h"
#include "printing/Unprnsetup.h"
#include "printing/Unreport.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <iterator>
#include <optional>

namespace {

// 10,000 contacts; BENCH_PRINT_ROWS takes fewer for a quick profile.
const int kRows = qEnvironmentVariableIsSet("BENCH_PRINT_ROWS") ? qEnvironmentVariableIntValue("BENCH_PRINT_ROWS") : 10000;
constexpr int kSmallLabels = 2;
constexpr int kLargeLabels = 3;
constexpr int kParcelLabels = 8;
constexpr int kPhoneList = 1;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The contact book of an office: every name, company, department, address, postcode and
// phone its own, as in a real book (Korean names of three syllables, road addresses with
// building and unit, half of the contacts printed at their office).
ContactRows Rows(int n)
{
    static const char *const surnames[] = {"김", "이", "박", "최", "정", "강", "조", "윤", "장", "임",
                                           "한", "오", "서", "신", "권", "황", "안", "송", "전", "홍"};
    static const char *const syllables[] = {"민", "서", "지", "현", "수", "준", "영", "은", "하", "도",
                                            "예", "성", "우", "진", "윤", "재", "태", "경", "혜", "승",
                                            "유", "희", "채", "연", "원", "주", "상", "동", "정", "나"};
    static const char *const cities[] = {"서울특별시", "부산광역시", "대구광역시", "인천광역시", "광주광역시",
                                         "대전광역시", "울산광역시", "경기도 수원시", "경기도 성남시", "충청북도 청주시"};
    static const char *const districts[] = {"중구", "동구", "서구", "남구", "북구", "강남구", "송파구", "영통구", "분당구", "상당구"};
    static const char *const roads[] = {"중앙", "번영", "새마을", "문화", "평화", "대학", "시청", "역전", "공원", "해안",
                                        "산업", "테헤란", "올림픽", "판교역", "월드컵", "충무"};
    static const char *const firms[] = {"대한", "한빛", "새론", "미래", "동방", "태양", "누리", "청솔", "가온", "다온",
                                        "한결", "으뜸", "바른", "푸른", "세움", "이룸", "하늘", "나래", "보람", "가람"};
    static const char *const kinds[] = {"상사", "물산", "산업", "전자", "건설", "식품", "무역", "기술", "정밀", "유통"};
    static const char *const units[] = {"영업", "총무", "기획", "구매", "생산", "품질", "자재", "개발", "인사", "재무"};
    static const char *const duties[] = {"사원", "주임", "대리", "과장", "차장", "부장", "이사", "상무", "전무", "대표"};
    const auto pick = [](const char *const *list, size_t size, int i) { return QString::fromUtf8(list[size_t(i) % size]); };
#define PICK(list, i) pick(list, std::size(list), (i))
    ContactRows rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ContactRow r;
        r.Set("OID", QString::number(i));
        // 20 x 30 x 30 names: 18,000 distinct.
        r.Set("NAME", PICK(surnames, i) + PICK(syllables, i / 20) + PICK(syllables, i / 600 + i));
        r.Set("PRN_ADR", U(i % 2 ? "집" : "직"));
        const QString home = QStringLiteral("%1 %2 %3로 %4").arg(PICK(cities, i), PICK(districts, i / 10), PICK(roads, i / 3), QString::number(1 + i % 997));
        const QString work = QStringLiteral("%1 %2 %3로 %4").arg(PICK(cities, i / 7), PICK(districts, i / 70), PICK(roads, i / 11), QString::number(1 + (i * 7) % 991));
        r.Set("ZIP1", QStringLiteral("%1").arg(10000 + (i * 37) % 89999, 5, 10, QLatin1Char('0')));
        r.Set("ADD11", home);
        r.Set("ADD12", QStringLiteral("%1동 %2호").arg(101 + i % 23).arg(100 * (1 + i % 25) + 1 + i % 8));
        r.Set("ZIP2", QStringLiteral("%1").arg(10000 + (i * 53) % 89999, 5, 10, QLatin1Char('0')));
        r.Set("ADD21", work);
        r.Set("ADD22", QStringLiteral("%1빌딩 %2층").arg(PICK(firms, i / 3)).arg(1 + i % 30));
        r.Set("OFFICE", QStringLiteral("%1%2 %3").arg(PICK(firms, i), PICK(kinds, i / 20), QString::number(i / 200 + 1)));
        r.Set("BRANCH", PICK(units, i / 3) + U("%1팀").arg(1 + i % 9));
        r.Set("DUTY", PICK(duties, i / 7));
        r.Set("JONCHING", U("님"));
        r.Set("HPHONE", QStringLiteral("010-%1-%2").arg(2000 + i % 7000, 4, 10, QLatin1Char('0')).arg((i * 13) % 10000, 4, 10, QLatin1Char('0')));
        r.Set("TEL1", QStringLiteral("02-%1-%2").arg(200 + i % 700).arg((i * 17) % 10000, 4, 10, QLatin1Char('0')));
        r.Set("TEL2", QStringLiteral("031-%1-%2").arg(200 + i % 700).arg((i * 19) % 10000, 4, 10, QLatin1Char('0')));
        r.Set("TEL3", QStringLiteral("031-%1-0000").arg(200 + i % 700));
        r.Set("FAX2", QStringLiteral("031-%1-0001").arg(200 + i % 700));
        rows.push_back(r);
    }
#undef PICK
    return rows;
}

// A book that repeats almost every text (one name, one company, one address per kind):
// what a sheet's saved layouts help most.
ContactRows RepeatedRows(int n)
{
    ContactRows rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ContactRow r;
        r.Set("OID", QString::number(i));
        r.Set("NAME", U("홍길동"));
        r.Set("PRN_ADR", U(i % 2 ? "집" : "직"));
        r.Set("ZIP1", QStringLiteral("123456"));
        r.Set("ADD11", U("서울시 종로구 청운동"));
        r.Set("ADD12", QStringLiteral("%1").arg(i));
        r.Set("ZIP2", QStringLiteral("135-080"));
        r.Set("ADD21", U("서울시 강남구 역삼동"));
        r.Set("ADD22", QStringLiteral("%1").arg(i));
        r.Set("OFFICE", U("대한상사"));
        r.Set("BRANCH", U("영업부"));
        r.Set("DUTY", U("과장"));
        r.Set("JONCHING", U("님"));
        r.Set("HPHONE", QStringLiteral("010-1234-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        r.Set("TEL1", QStringLiteral("02-111-2222"));
        r.Set("TEL2", QStringLiteral("02-555-6666"));
        r.Set("TEL3", QStringLiteral("02-555-0000"));
        r.Set("FAX2", QStringLiteral("02-555-0001"));
        rows.push_back(r);
    }
    return rows;
}

// Long road addresses (building, floor and unit), each its own and each too long for one line
// of a small label.
ContactRows LongAddressRows(int n)
{
    static const char *const buildings[] = {"강남파이낸스센터", "서울국제금융센터", "트레이드타워", "그랑서울빌딩",
                                            "센트럴시티타워", "디지털엠파이어", "테크노밸리센터", "포스코더샵타워"};
    ContactRows rows = Rows(n);
    for (int i = 0; i < n; ++i) {
        ContactRow &r = rows[size_t(i)];
        const QString b = QString::fromUtf8(buildings[size_t(i) % std::size(buildings)]);
        r.Set("ADD11", r["ADD11"] + U(" %1 %2동").arg(b).arg(101 + i % 9));
        r.Set("ADD21", r["ADD21"] + U(" %1").arg(b));
        r.Set("ADD12", U("%1층 %2호 (%3동, %4)").arg(1 + i % 40).arg(100 * (1 + i % 40) + 1 + i % 20).arg(r["NAME"].left(1), b));
        r.Set("ADD22", U("%1층 %2호").arg(1 + i % 40).arg(100 * (1 + i % 40) + 1 + i % 20));
    }
    return rows;
}

enum class Data { Office, Repeated, LongAddresses };
ContactRows RowsOf(Data data, int n)
{
    return data == Data::Repeated ? RepeatedRows(n) : data == Data::LongAddresses ? LongAddressRows(n) : Rows(n);
}

struct Sheet
{
    QTemporaryDir dir;
    QString File() const { return dir.filePath(QStringLiteral("out.pdf")); }
};

void ReportFile(benchmark::State &state, const Sheet &sheet)
{
    state.counters["file_MB"] = double(QFileInfo(sheet.File()).size()) / (1024 * 1024);
}

// The measured work of a case in a function of its own, so that an instruction count can take
// exactly it: valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredReport*'
// (or '*MeasuredBare*' for the twin) build/bench/bench_printing --benchmark_filter=...
Q_NEVER_INLINE int MeasuredReport(int mode, const ContactRows &rows, const PrintContext &ctx, const QString &file,
                                   QElapsedTimer &clock, double &layoutMs, double &paintMs)
{
    auto r = MakeModeReport(mode, rows, ctx);
    const report::ReportDocument doc = r->Report().Run();
    layoutMs += double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    doc.WritePdf(file);
    paintMs += double(clock.nsecsElapsed()) / 1e6;
    return int(doc.pages.size());
}

void RunReport(benchmark::State &state, int mode, Data data)
{
    EnsureBenchApp();
    TempProgramFolder folder;
    Sheet sheet;
    const ContactRows rows = RowsOf(data, kRows);
    PrintContext ctx;
    LoadPrintTitles(ctx.titles);
    // Once on a few rows first, untimed: fonts and the engine's caches are loaded by whichever
    // case comes first, and no case should pay for them.
    MakeModeReport(mode, RepeatedRows(30), ctx)->Report().Run().WritePdf(sheet.File());
    int pages = 0;
    // Where the time goes: the layout into the page model, and painting it into the file.
    double layoutMs = 0, paintMs = 0;
    for (auto _ : state) {
        const CasePeak peak;
        QElapsedTimer clock;
        clock.start();
        pages = MeasuredReport(mode, rows, ctx, sheet.File(), clock, layoutMs, paintMs);
        peak.Report(state);
    }
    ReportFile(state, sheet);
    state.counters["pages"] = pages;
    state.counters["layout_ms"] = benchmark::Counter(layoutMs, benchmark::Counter::kAvgIterations);
    state.counters["paint_ms"] = benchmark::Counter(paintMs, benchmark::Counter::kAvgIterations);
}

// A painter that takes report pixels and draws at the device's own scale, as the report engine
// does: fonts keep their point sizes (under a scaled painter every text would come out 6.25
// times too large, and a wrapped one would break at every word).
class BarePainter
{
public:
    void Begin(QPdfWriter &writer)
    {
        painter_.begin(&writer);
        s_ = writer.logicalDpiX() / report::kPxPerInch;
    }
    void setFont(const QFont &font) { painter_.setFont(font); }
    void setPen(const QColor &color) { painter_.setPen(QPen(color, s_)); }
    void setPen(Qt::GlobalColor color) { setPen(QColor(color)); }
    void setPen(const QPen &pen)
    {
        QPen scaled(pen);
        scaled.setWidthF(pen.widthF() * s_);
        painter_.setPen(scaled);
    }
    void drawRect(const QRectF &r) { painter_.drawRect(Px(r)); }
    void fillRect(const QRectF &r, const QColor &color) { painter_.fillRect(Px(r), color); }
    void drawText(const QRectF &r, int flags, const QString &text) { painter_.drawText(Px(r), flags, text); }
    void drawText(const QPointF &at, const QString &text) { painter_.drawText(at * s_, text); }
    void drawLine(const QPointF &from, const QPointF &to) { painter_.drawLine(from * s_, to * s_); }

private:
    QRectF Px(const QRectF &r) const { return QRectF(r.topLeft() * s_, r.size() * s_); }
    QPainter painter_;
    double s_ = 1;
};

// A PDF writer as the report engine sets it up, and a painter drawing in report pixels.
struct BarePdf
{
    QPdfWriter writer;
    BarePainter painter;
    explicit BarePdf(const QString &file) : writer(file)
    {
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        painter.Begin(writer);
    }
    void NewPage() { writer.newPage(); }
};

QRectF ContentRect(const PrintLayoutEntry &e)
{
    const QMarginsF m = PageMarginsOf(e);
    const QSizeF page = report::PageSizePx(QPageLayout::Portrait);
    const double l = report::MmToPx(m.left()), t = report::MmToPx(m.top());
    return QRectF(l, t, page.width() - l - report::MmToPx(m.right()), page.height() - t - report::MmToPx(m.bottom()));
}

// The positions of a sheet of labels, down each column, then across, then a new page.
class BareSheet
{
public:
    BareSheet(const PrintLayoutEntry &e, int columns, int down) : columns_(columns), down_(down)
    {
        content_ = ContentRect(e);
        space_ = report::MmToPx(e.lab_space);
        width_ = (content_.width() - (columns - 1) * space_) / columns;
        height_ = std::floor(e.lab_height);
    }
    double Width() const { return width_; }
    // The top-left corner of the next label (on a new page of the PDF when the sheet is full).
    QPointF Next(BarePdf &pdf)
    {
        if (slot_ == columns_ * down_) {
            pdf.NewPage();
            ++pages_;
            slot_ = 0;
        }
        const QPointF at = content_.topLeft() + QPointF((slot_ / down_) * (width_ + space_), (slot_ % down_) * height_);
        ++slot_;
        return at;
    }
    int Pages() const { return pages_; }

private:
    int columns_, down_;
    QRectF content_;
    double space_ = 0, width_ = 0, height_ = 0;
    int slot_ = 0, pages_ = 1;
};

// The border of a large or parcel label, and the pen back to black for its texts.
void BareBorder(BarePainter &p, const PrintLayoutEntry &e, QPointF at, double width, const QColor &color)
{
    if (e.lab_box) {
        p.setPen(color);
        p.drawRect(QRectF(at + QPointF(1, 1), QSizeF(width - 2, std::floor(e.lab_height) - 6)));
    }
    p.setPen(Qt::black);
}
// A font of a bare print-out with its measurements (made once per run, as the program keeps
// its fonts). A text is measured as the program measures it: by its characters' advances, each
// character measured once per font.
struct BareFont
{
    QFont font;
    QFontMetricsF metrics;
    mutable QHash<char16_t, double> advances;
    explicit BareFont(const QFont &f) : font(f), metrics(font, BareMeasureDevice()) {}
    BareFont(const QString &face, double points, bool bold = false) : BareFont(report::ReportFont(face, points, bold)) {}
    double Width(QStringView text) const
    {
        double width = 0;
        for (const QChar c : text) {
            auto it = advances.constFind(c.unicode());
            if (it == advances.constEnd())
                it = advances.insert(c.unicode(), metrics.horizontalAdvance(c));
            width += *it;
        }
        return width;
    }
    // The text's lines ('\n' starts one) broken at blanks to the width.
    QStringList Break(const QString &text, double width) const
    {
        QStringList lines;
        for (const QString &given : text.split(QLatin1Char('\n'))) {
            QString line;
            for (const QString &word : given.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (line.isEmpty() || Width(joined) <= width) {
                    line = joined;
                    continue;
                }
                lines << line;
                line = word;
            }
            lines << line;
        }
        return lines;
    }
    static const QPaintDevice *BareMeasureDevice()
    {
        static QImage image = [] {
            QImage i(1, 1, QImage::Format_RGB32);
            const int dpm = qRound(report::kPxPerInch / 0.0254);
            i.setDotsPerMeterX(dpm);
            i.setDotsPerMeterY(dpm);
            return i;
        }();
        return &image;
    }
};
// A text broken into lines in its room, shrunk by half points (to 6.5 at the least) while its
// lines are higher than the room; each line drawn at its place.
void BareWrapped(BarePainter &p, const BareFont &font, const QRectF &room, int align, const QString &text)
{
    const BareFont *f = &font;
    std::optional<BareFont> smaller;
    QStringList lines;
    for (;;) {
        lines = f->Break(text, room.width());
        if (double(lines.size()) * f->metrics.lineSpacing() <= room.height() || f->font.pointSizeF() <= 6.5)
            break;
        QFont next = f->font;
        next.setPointSizeF(f->font.pointSizeF() - 0.5);
        smaller.emplace(next);
        f = &*smaller;
    }
    p.setFont(f->font);
    const double step = f->metrics.lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(room.left(), room.top() + double(i) * step, room.width(), step), align | Qt::AlignTop | Qt::TextDontClip,
                   lines.at(i));
}
// The program's rule for every text of a label, done the direct way: the text is measured; where
// it fits its room on one line it is drawn at its place (anchored left, right or centred), else
// it is drawn word-wrapped in the room the label leaves it.
void BareText(BarePainter &p, const BareFont &font, const QRectF &room, int align, const QString &text)
{
    if (text.trimmed().isEmpty())
        return;
    if (font.Width(text) <= room.width()) {
        p.setFont(font.font);
        p.drawText(QRectF(room.topLeft(), QSizeF(room.width(), font.metrics.height())), align | Qt::AlignTop | Qt::TextDontClip, text);
        return;
    }
    BareWrapped(p, font, room, align, text);
}
// A text whose left edge is at `at`, in the room from there to `right` and down to `bottom`.
void BareTextAt(BarePainter &p, const BareFont &font, QPointF at, double right, double bottom, const QString &text)
{
    BareText(p, font, QRectF(at, QPointF(right, bottom)), Qt::AlignLeft, text);
}
// A text whose right edge is at `at`, in the room from `left` to there.
void BareTextRightAt(BarePainter &p, const BareFont &font, QPointF at, double left, double bottom, const QString &text)
{
    BareText(p, font, QRectF(QPointF(left, at.y()), QPointF(at.x(), bottom)), Qt::AlignRight, text);
}
void BareTextCentredAt(BarePainter &p, const BareFont &font, QPointF centre, double left, double right, double bottom,
                       const QString &text)
{
    const double half = std::min(centre.x() - left, right - centre.x());
    BareText(p, font, QRectF(QPointF(centre.x() - half, centre.y()), QPointF(centre.x() + half, bottom)), Qt::AlignHCenter,
             text);
}

// The two address parts at their corner, each measured: 18 px apart where both fit the room's
// width, else word-wrapped in the room.
void BareAddress(BarePainter &p, const BareFont &font, const QRectF &room, const QString &part1, const QString &part2)
{
    if (font.Width(part1) > room.width() || font.Width(part2) > room.width()) {
        BareWrapped(p, font, room, Qt::AlignLeft, part1 + QLatin1Char('\n') + part2);
        return;
    }
    p.setFont(font.font);
    p.drawText(QRectF(room.topLeft(), QSizeF(room.width(), 18)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, part1);
    p.drawText(QRectF(room.topLeft() + QPointF(0, 18), QSizeF(room.width(), 18)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, part2);
}

// The small labels in the layout the settings choose at the defaults (the address at the top,
// company and department, name and honorific under it, the postcode at the bottom right), as the
// report places them: the address one text of both parts.
int BareLabels(const ContactRows &rows, const QString &file)
{
    const PrintLayout layout = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout[kLayoutSmall];
    const QString face = e.lab_font_name;
    const bool bold = e.font_bold;
    const BareFont postcode(face, 11, bold), addr(face, e.font_size_addr, bold), office(face, e.font_size_office, bold),
        branch(face, e.font_size_branch, bold), duty(face, e.font_size_duty, bold), name(face, e.font_size_name, bold);
    BareSheet sheet(e, 3, 9);
    const double w = sheet.Width(), h = std::floor(e.lab_height);
    BarePdf pdf(file);
    BarePainter &p = pdf.painter;
    for (const ContactRow &row : rows) {
        const QPointF at = sheet.Next(pdf);
        const bool home = row["PRN_ADR"].startsWith(U("집"));
        if (e.lab_box) {
            p.setPen(QColor(228, 220, 188));
            p.drawRect(QRectF(at + QPointF(1, 1), QSizeF(w - 8, h - 8)));
        }
        p.setPen(Qt::black);
        const double right = w - 11, bottom = h - 9;
        // The address's room: to the border, down to the company or the name.
        BareTextAt(p, addr, at + QPointF(6, 9), (at + QPointF(right, 0)).x(), at.y() + (home ? 65 : 49) - 1,
                   home ? row["ADD11"] + QLatin1Char(' ') + row["ADD12"] : row["ADD21"] + QLatin1Char(' ') + row["ADD22"]);
        if (!home) {
            BareTextRightAt(p, office, at + QPointF(145, 49), at.x() + 5, at.y() + 64, row["OFFICE"]);
            BareTextAt(p, branch, at + QPointF(149, 50), at.x() + right, at.y() + 65, row["BRANCH"]);
        }
        BareTextRightAt(p, name, at + QPointF(145, 65), at.x() + 5, at.y() + bottom, LabelNameText(row["NAME"]));
        BareTextAt(p, duty, at + QPointF(149, 66), at.x() + right, at.y() + 85,
                   home ? row["JONCHING"] : QStringLiteral(" %1 %2").arg(row["DUTY"], row["JONCHING"]));
        BareTextRightAt(p, postcode, at + QPointF(w - 8, 86), at.x() + 5, at.y() + bottom,
                        LabelPostcodeText(home ? row["ZIP1"] : row["ZIP2"]));
    }
    return sheet.Pages();
}

// The large labels in the layout the settings choose at the defaults (the address at the top,
// company and name under it, the postcode at the bottom right), as the report places them.
int BareLargeLabels(const ContactRows &rows, const QString &file)
{
    const PrintLayout layout = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout[kLayoutLarge];
    const QString face = e.lab_font_name;
    const bool bold = e.font_bold;
    const BareFont postcode(face, 14, bold), addr(face, e.font_size_addr, bold), office(face, e.font_size_office, bold),
        branch(face, e.font_size_branch, bold), duty(face, e.font_size_duty, bold), name(face, e.font_size_name, bold);
    BareSheet sheet(e, 2, 8);
    const double w = sheet.Width(), h = std::floor(e.lab_height);
    BarePdf pdf(file);
    BarePainter &p = pdf.painter;
    for (const ContactRow &row : rows) {
        const QPointF at = sheet.Next(pdf);
        const bool home = row["PRN_ADR"].startsWith(U("집"));
        BareBorder(p, e, at, w, QColor(228, 220, 188));
        const double right = at.x() + w - 5, bottom = at.y() + h - 7;
        // The address's room: to the border's right edge, down to the company or the name.
        const QRectF room(at + QPointF(11, 9), QPointF(right, at.y() + (home ? 72 : 49) - 1));
        BareAddress(p, addr, room, home ? row["ADD11"] : row["ADD21"], home ? row["ADD12"] : row["ADD22"]);
        if (!home) {
            BareTextRightAt(p, office, at + QPointF(223, 49), at.x() + 5, at.y() + 71, row["OFFICE"]);
            BareTextAt(p, branch, at + QPointF(227, 53), right, at.y() + 75, row["BRANCH"]);
        }
        BareTextRightAt(p, name, at + QPointF(223, 72), at.x() + 5, bottom, LabelNameText(row["NAME"]));
        BareTextAt(p, duty, at + QPointF(227, 76), right, at.y() + 93,
                   home ? row["JONCHING"] : QStringLiteral(" %1 %2").arg(row["DUTY"], row["JONCHING"]));
        BareTextRightAt(p, postcode, at + QPointF(w - 8, 94), at.x() + 5, bottom, LabelPostcodeText(home ? row["ZIP1"] : row["ZIP2"]));
    }
    return sheet.Pages();
}

// The parcel labels at the defaults: postcode and address at the top, the company line, name
// and honorific, the phone line and the memo box with its letters.
int BareParcelLabels(const ContactRows &rows, const QString &file)
{
    const PrintLayout layout = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout[kLayoutParcel];
    const QString face = e.lab_font_name;
    const BareFont postcode(face, 16), addr(face, 10), office(face, 11), duty(face, 10), name(face, 14), small(face, 10),
        memo(face, 8);
    BareSheet sheet(e, 2, 4);
    const double w = sheet.Width(), h = std::floor(e.lab_height);
    const double memoHeight = std::max(h - kParcelLabelHeight + 85, 10.0);
    BarePdf pdf(file);
    BarePainter &p = pdf.painter;
    for (const ContactRow &row : rows) {
        const QPointF at = sheet.Next(pdf);
        const bool home = row["PRN_ADR"].startsWith(U("집"));
        BareBorder(p, e, at, w, Qt::black);
        const double right = at.x() + w - 5, bottom = at.y() + h - 7;
        BareTextAt(p, postcode, at + QPointF(17, 13), right, at.y() + 40, home ? row["ZIP1"] : row["ZIP2"]);
        // The address's room: to the border's right edge, down to the company line or the name.
        const QRectF room(at + QPointF(28, 41), QPointF(right, at.y() + (home ? 105 : 85) - 1));
        BareAddress(p, addr, room, home ? row["ADD11"] : row["ADD21"], home ? row["ADD12"] : row["ADD22"]);
        if (!home)
            BareTextCentredAt(p, office, at + QPointF(125, 85), at.x() + 5, right, at.y() + 104,
                              QStringLiteral(" %1 %2").arg(row["OFFICE"], row["BRANCH"]));
        BareTextRightAt(p, name, at + QPointF(264, 105), at.x() + 5, at.y() + 135, row["NAME"]);
        BareTextAt(p, duty, at + QPointF(268, 109), right, at.y() + 135, home ? row["JONCHING"] : row["DUTY"] + row["JONCHING"]);
        BareTextAt(p, small, at + QPointF(36, 136), at.x() + 108, at.y() + 151, U("연락번호:"));
        BareTextAt(p, small, at + QPointF(108, 136), at.x() + 224, at.y() + 151, row["HPHONE"]);
        BareTextAt(p, small, at + QPointF(228, 136), at.x() + 244, at.y() + 151, QStringLiteral("/"));
        BareTextAt(p, small, at + QPointF(244, 136), right, at.y() + 151, home ? row["TEL1"] : row["TEL2"]);
        p.setPen(QPen(QColor(192, 192, 192), 5));
        p.drawRect(QRectF(at + QPointF(36, 152), QSizeF(325, memoHeight)));
        p.setPen(Qt::black);
        const char *letters[] = {"M", "E", "M", "O"};
        for (int i = 0; i < 4; ++i)
            BareTextAt(p, memo, at + QPointF(40, 158 + i * 14), at.x() + 60, bottom, QLatin1String(letters[i]));
    }
    return sheet.Pages();
}

// The phone list: a page header with the title and the page number, the column captions,
// one shaded name and seven texts per contact over a rule, the footer text.
int BarePhoneList(const ContactRows &rows, const QString &file)
{
    const PrintLayout layout = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout[kLayoutGeneral];
    const QString face = e.lab_font_name;
    const QFont title = report::ReportFont(face, 14, true), f8 = report::ReportFont(face, 8), f7 = report::ReportFont(face, 7);
    const QRectF content = ContentRect(e);
    const double w = content.width();
    const int perPage = std::max(1, int((content.height() - 46 - 16 - 20) / 21));
    const QColor shade(230, 230, 230);
    const char *const captions[] = {"이름", "관리번호", "휴대폰", "전화(집)", "직통(회사)", "대표전화", "팩스", "회사"};
    const double xs[] = {2, 72, 127, 212, 297, 382, 467, 557};
    const char *const phones[] = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};
    BarePdf pdf(file);
    BarePainter &p = pdf.painter;
    int pages = 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        const int line = i % perPage;
        if (line == 0) {
            if (pages > 0)
                pdf.NewPage();
            ++pages;
            p.setFont(title);
            p.drawText(QRectF(content.left(), content.top(), w, 30), Qt::AlignCenter, U("전화번호 리스트 출력"));
            p.setFont(f8);
            p.drawText(QRectF(content.left(), content.top() + 30, w, 14), Qt::AlignRight, QStringLiteral("%1 page").arg(pages));
            p.fillRect(QRectF(content.left(), content.top() + 46, w, 16), shade);
            for (int c = 0; c < 8; ++c)
                p.drawText(QPointF(content.left() + xs[c], content.top() + 46 + 12), U(captions[c]));
            p.drawText(QRectF(content.left(), content.bottom() - 18, w, 16), Qt::AlignLeft | Qt::AlignVCenter, e.prn_bottom_txt);
        }
        const ContactRow &r = rows[size_t(i)];
        const double y = content.top() + 46 + 16 + line * 21;
        p.fillRect(QRectF(content.left(), y + 1, 68, 19), shade);
        p.setFont(f8);
        p.drawText(QRectF(content.left() + 2, y + 3, 66, 16), Qt::AlignLeft | Qt::AlignVCenter, r["NAME"]);
        p.setFont(f7);
        p.drawText(QRectF(content.left() + 72, y + 3, 53, 16), Qt::AlignLeft | Qt::AlignVCenter, r["NAMECODE"]);
        for (int c = 0; c < 5; ++c)
            p.drawText(QRectF(content.left() + xs[c + 2], y + 3, 83, 16), Qt::AlignRight | Qt::AlignVCenter, r[phones[c]]);
        p.drawText(QRectF(content.left() + 557, y + 3, 120, 16), Qt::AlignLeft | Qt::AlignVCenter, r["OFFICE"]);
        p.setPen(QPen(QColor(200, 200, 200), 0.5));
        p.drawLine(QPointF(content.left(), y + 20.5), QPointF(content.right(), y + 20.5));
        p.setPen(Qt::black);
    }
    return pages;
}

int PrintBare(int mode, const ContactRows &rows, const QString &file)
{
    switch (mode) {
    case kSmallLabels: return BareLabels(rows, file);
    case kLargeLabels: return BareLargeLabels(rows, file);
    case kParcelLabels: return BareParcelLabels(rows, file);
    default: return BarePhoneList(rows, file);
    }
}
Q_NEVER_INLINE int MeasuredBare(int mode, const ContactRows &rows, const QString &file)
{
    return PrintBare(mode, rows, file);
}

void RunBare(benchmark::State &state, int mode, Data data)
{
    EnsureBenchApp();
    TempProgramFolder folder;
    Sheet sheet;
    const ContactRows rows = RowsOf(data, kRows);
    const auto print = [&](const ContactRows &these) { return MeasuredBare(mode, these, sheet.File()); };
    PrintBare(mode, RepeatedRows(30), sheet.File()); // warm, as the report case is
    int pages = 0;
    for (auto _ : state) {
        const CasePeak peak;
        pages = print(rows);
        peak.Report(state);
    }
    ReportFile(state, sheet);
    state.counters["pages"] = pages;
}

// Each case and its bare twin, one after the other.
#define PRINT_CASE(Name, mode, data)                                                                                   \
    void BM_##Name(benchmark::State &state) { RunReport(state, mode, data); }                                          \
    void BM_Bare##Name(benchmark::State &state) { RunBare(state, mode, data); }                                        \
    BENCHMARK(BM_##Name)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();                                 \
    BENCHMARK(BM_Bare##Name)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

PRINT_CASE(SmallLabels10k, kSmallLabels, Data::Office)
PRINT_CASE(SmallLabelsLongAddresses10k, kSmallLabels, Data::LongAddresses)
PRINT_CASE(SmallLabelsRepeated10k, kSmallLabels, Data::Repeated)
PRINT_CASE(LargeLabels10k, kLargeLabels, Data::Office)
PRINT_CASE(LargeLabelsLongAddresses10k, kLargeLabels, Data::LongAddresses)
PRINT_CASE(ParcelLabels10k, kParcelLabels, Data::Office)
PRINT_CASE(ParcelLabelsLongAddresses10k, kParcelLabels, Data::LongAddresses)
PRINT_CASE(PhoneList10k, kPhoneList, Data::Office)
} // namespace
