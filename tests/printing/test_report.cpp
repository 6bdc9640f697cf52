// The band-report engine: column flow, page bands, groups with sums, re-runs, guards, PDF.
#include "printing/Unreport.h"

#include "PdfFixture.h"
#include "TestSupport.h"

#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <map>
#include <optional>

using namespace report;

namespace {
QString U(const char *s) { return QString::fromUtf8(s); }

// A report of n rows "R01".. with fixed-height detail bands.
TReport RowsReport(int n, double bandHeight, int columns)
{
    TReport r;
    r.columns = columns;
    r.columnSpaceMm = 2;
    r.rowCount = n;
    // The height is captured by value because the report is returned and outlives this function's
    // parameters. Each row yields exactly one band.
    r.detail = [bandHeight](int row, double width, std::vector<Band> &out) {
        Band &b = out.emplace_back(width, bandHeight);
        // The text sits 2 px inside the band, which is why the position checks add 2. Numbers are
        // padded to two digits, R01, and simply grow longer beyond 99.
        b.TextAt(2, 2, QStringLiteral("R%1").arg(row + 1, 2, 10, QLatin1Char('0')), ReportFont(QString(), 10));
    };
    return r;
}

struct Placed
{
    int page;
    QPointF at;
};

// The map is keyed by the text, so of several items with the same text the last one wins. It suits
// reports in which the texts looked up are unique.
std::map<QString, Placed> Positions(const ReportDocument &doc)
{
    std::map<QString, Placed> out;
    for (int p = 0; p < int(doc.pages.size()); ++p)
        for (const ReportItem &item : doc.pages[size_t(p)].items)
            if (item.kind == ItemKind::Text)
                out[item.text] = {p, item.rect.topLeft()};
    return out;
}
} // namespace

TEST(ReportEngine, ColumnWidthIsContentLessSpacesOverColumns)
{
    TReport r;
    r.marginsMm = QMarginsF(10, 15, 20, 15);
    r.columns = 3;
    r.columnSpaceMm = 4;
    // Three columns have two gaps between them. At 96 px an inch this is (793.70 - 37.80 - 75.59 -
    // 30.24) / 3, about 216.7 px.
    const double expected = (MmToPx(210) - MmToPx(10) - MmToPx(20) - 2 * MmToPx(4)) / 3;
    EXPECT_NEAR(r.ColumnWidthPx(), expected, 0.01);
}

TEST(ReportEngine, DetailFillsDownEachColumnThenAcrossThenNextPage)
{
    // A4 with 15 mm margins holds 1009 px: four bands of 240 px fit a column.
    TReport r = RowsReport(14, 240, 3);
    const ReportDocument doc = r.Run();
    ASSERT_EQ(doc.pages.size(), 2u);
    const auto pos = Positions(doc);
    const double left = MmToPx(15);
    // The step from one column to the next is its width plus the 2 mm gap set in RowsReport.
    const double colStep = r.ColumnWidthPx() + MmToPx(2);
    struct Case
    {
        const char *text;
        int page, column, row;
    } cases[] = {{"R01", 0, 0, 0}, {"R04", 0, 0, 3}, {"R05", 0, 1, 0}, {"R09", 0, 2, 0},
                 {"R12", 0, 2, 3}, {"R13", 1, 0, 0}, {"R14", 1, 0, 1}};
    // A page takes 3 columns of 4 rows, so R05 opens the second column, R12 ends the page and R13
    // opens page 2.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const Placed &p = pos.at(QLatin1String(c.text));
        EXPECT_EQ(p.page, c.page);
        EXPECT_NEAR(p.at.x(), left + c.column * colStep + 2, 0.01);
        EXPECT_NEAR(p.at.y(), MmToPx(15) + c.row * 240 + 2, 0.01);
    }
}

TEST(ReportEngine, PageBandsTitleAndSummary)
{
    TReport r = RowsReport(9, 240, 1);
    // Each page band is a height and a painter; the header and footer painters are given the page
    // number, counted from 1.
    r.pageHeader = {20, [](Band &b, int page) { b.TextAt(0, 0, QStringLiteral("H%1").arg(page), ReportFont({}, 8)); }};
    r.titleBand = {20, [](Band &b, int) { b.TextAt(0, 0, QStringLiteral("TITLE"), ReportFont({}, 8)); }};
    r.pageFooter = {20, [](Band &b, int page) { b.TextAt(0, 0, QStringLiteral("F%1").arg(page), ReportFont({}, 8)); }};
    r.summary = {20, [](Band &b, int) { b.TextAt(0, 0, QStringLiteral("SUM"), ReportFont({}, 8)); }};
    const ReportDocument doc = r.Run();
    // Page 1: header, title and 3 rows (1009 - 60 footer/header/title = 949); then 4 a page.
    ASSERT_EQ(doc.pages.size(), 3u);
    // The footer's text comes last on every page, though its height is reserved before the rows
    // are placed. Page 1 has 949 px for 240 px rows, so three fit; page 2 has no title and 969 px,
    // so four fit.
    EXPECT_EQ(doc.Texts(0), (QStringList{"H1", "TITLE", "R01", "R02", "R03", "F1"}));
    EXPECT_EQ(doc.Texts(1), (QStringList{"H2", "R04", "R05", "R06", "R07", "F2"}));
    EXPECT_EQ(doc.Texts(2), (QStringList{"H3", "R08", "R09", "SUM", "F3"}));
    // The footer sits at the bottom of the content.
    const auto pos = Positions(doc);
    EXPECT_NEAR(pos.at("F1").at.y(), MmToPx(297 - 15) - 20, 0.01);
}

TEST(ReportEngine, GroupFootersSumTheirRowsAndRerunsGiveTheSamePages)
{
    const std::vector<std::pair<QString, int>> rows = {
        {"2024-01", 100}, {"2024-01", 250}, {"2024-02", 40}, {"2024-03", 5}, {"2024-03", 7}};
    TReport r;
    // The detail and footer callbacks share this sum, which works because the engine calls detail
    // for each row of a group before it calls that group's footer. The callbacks capture locals by
    // reference, so the report must run while these are alive.
    int sum = 0;
    int runs = 0;
    r.rowCount = int(rows.size());
    r.beforePrint = [&] {
        sum = 0; // state is reset at every run
        ++runs;
    };
    r.groupKey = [&](int row) { return rows[size_t(row)].first; };
    r.groupHeader = {16, [&](Band &b, int row) { b.TextAt(0, 0, U("월:") + rows[size_t(row)].first, ReportFont({}, 8)); }};
    r.detail = [&](int row, double width, std::vector<Band> &out) {
        sum += rows[size_t(row)].second;
        out.emplace_back(width, 16).TextAt(0, 0, QString::number(rows[size_t(row)].second), ReportFont({}, 8));
    };
    r.groupFooter = {16, [&](Band &b, int) {
                         b.TextAt(0, 0, QStringLiteral("=%1").arg(sum), ReportFont({}, 8));
                         // Clearing the sum here keeps one month out of the next: 100 + 250 gives
                         // 350, then 40 stands alone, then 5 + 7 gives 12.
                         sum = 0;
                     }};
    const ReportDocument first = r.Run();
    EXPECT_EQ(first.Texts(0), (QStringList{U("월:2024-01"), "100", "250", "=350", U("월:2024-02"), "40", "=40",
                                           U("월:2024-03"), "5", "7", "=12"}));
    const ReportDocument second = r.Run();
    // Two runs must call beforePrint exactly twice; an extra call within a run would clear the sum
    // halfway.
    EXPECT_EQ(runs, 2);
    ASSERT_EQ(second.pages.size(), first.pages.size());
    EXPECT_EQ(second.Texts(0), first.Texts(0));

    r.groupNewPage = true;
    const ReportDocument paged = r.Run();
    // Three groups give three pages, so the first group does not push out an empty page ahead of
    // itself.
    ASSERT_EQ(paged.pages.size(), 3u);
    EXPECT_EQ(paged.Texts(1).first(), U("월:2024-02"));
    EXPECT_EQ(paged.Texts(2).first(), U("월:2024-03"));
}

TEST(ReportEngine, DegenerateBandsNeverLoop)
{
    struct Case
    {
        const char *name;
        double height;
        int rows;
        size_t maxPages;
    } cases[] = {
        {"zero height", 0, 5000, 6},        // a band takes at least one pixel
        {"negative height", -40, 100, 1},
        {"taller than a page", 5000, 3, 3}, // placed once a page, never retried forever
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TReport r = RowsReport(c.rows, c.height, 3);
        const ReportDocument doc = r.Run();
        // This is an upper bound, not an exact count. At one pixel a row, three columns of 1009 px
        // hold about 3000 rows, so 5000 rows need two pages, well under the six allowed.
        EXPECT_LE(doc.pages.size(), c.maxPages);
        int texts = 0;
        for (size_t p = 0; p < doc.pages.size(); ++p)
            texts += doc.Texts(int(p)).size();
        // The count of texts equals the count of rows, so no row is dropped for not fitting and
        // none is placed twice.
        EXPECT_EQ(texts, c.rows);
    }
}

TEST(ReportEngine, MarginsAndColumnsChangedInBeforePrintApplyToThatRun)
{
    TReport r = RowsReport(1, 20, 1);
    double margin = 10;
    // The callback changes this very report object by reference, so r must not be copied or moved
    // before it runs. The engine has to call it before it reads the margins.
    r.beforePrint = [&] { r.marginsMm = QMarginsF(margin, margin, margin, margin); };
    EXPECT_NEAR(Positions(r.Run()).at("R01").at.x(), MmToPx(10) + 2, 0.01);
    margin = 30;
    EXPECT_NEAR(Positions(r.Run()).at("R01").at.x(), MmToPx(30) + 2, 0.01);
}

TEST(ReportEngine, FontsResolveToAnInstalledKoreanFace)
{
    // The Gothic of the prints is NanumBarunGothic: NanumGothic's character map would put
    // U+0001 for every blank and Kangxi radicals for 日 and 月 into the PDF's text layer.
    EXPECT_EQ(ResolveFontFamily(U("굴림체")), QStringLiteral("NanumBarunGothic"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("Tahoma")), QStringLiteral("NanumBarunGothic"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("NanumGothic")), QStringLiteral("NanumBarunGothic"));
    EXPECT_EQ(ResolveFontFamily(U("바탕체")), QStringLiteral("NanumMyeongjo"));
    EXPECT_EQ(ResolveFontFamily(QStringLiteral("NanumMyeongjo")), QStringLiteral("NanumMyeongjo"));
    EXPECT_EQ(ResolveFontFamily(QString()), QStringLiteral("NanumBarunGothic"));
}

TEST(ReportEngine, PdfHoldsTheTextsPagesAndLandscape)
{
    QTemporaryDir dir;
    TReport r = RowsReport(14, 240, 3);
    r.titleBand = {30, [](Band &b, int) { b.TextAt(0, 0, U("주소록 홍길동"), ReportFont(U("굴림체"), 14)); }};
    // The document is shared with the summary callback, which holds its own reference and so keeps
    // it alive until the page is painted.
    auto doc = std::make_shared<QTextDocument>();
    doc->setHtml(U("<p>메모 <b>굵게</b></p>"));
    r.summary = {60, [doc](Band &b, int) { b.Rich(QRectF(0, 0, 300, 60), doc); }};
    const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
    ASSERT_TRUE(r.WritePdf(pdf));
    // The title takes 30 px from page 1, but the remaining 979 px still hold four bands of 240 px
    // a column. So 12 rows stay on page 1, with two rows and the summary on page 2.
    EXPECT_EQ(PdfPageCount(pdf), 2);
    const QStringList pages = PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(PdfHas(pages[0], U("주소록 홍길동"))) << pages[0].toStdString();
    EXPECT_TRUE(PdfHas(pages[1], U("메모 굵게"))) << pages[1].toStdString();
    // Down then across in the PDF too: R02 under R01, R05 right of R01 at the same height.
    const auto words = PdfWords(pdf);
    const PdfWord *r1 = FindWord(words, "R01");
    const PdfWord *r2 = FindWord(words, "R02");
    const PdfWord *r5 = FindWord(words, "R05");
    // The pointers are dereferenced below, so a word that was not found has to stop the test here.
    ASSERT_TRUE(r1 && r2 && r5);
    EXPECT_NEAR(r2->xMin, r1->xMin, 0.5);
    EXPECT_GT(r2->yMin, r1->yMin);
    EXPECT_NEAR(r5->yMin, r1->yMin, 0.5);
    // The columns are about 172 points apart, so a distance of more than 100 is enough to tell the
    // next column from a small shift.
    EXPECT_GT(r5->xMin, r1->xMin + 100);
    // 2 px from the 15 mm margin: 42.52 + 1.5 points.
    EXPECT_NEAR(r1->xMin, 15 * 72 / 25.4 + 1.5, 1.0);

    TReport wide = RowsReport(1, 20, 1);
    wide.orientation = QPageLayout::Landscape;
    const QString pdf2 = dir.filePath(QStringLiteral("w.pdf"));
    ASSERT_TRUE(wide.WritePdf(pdf2));
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf2}));
    // The page size is accepted either with decimals or rounded; in both forms the wider side must
    // come first.
    EXPECT_TRUE(info.contains(QLatin1String("841.89 x 595.276")) || info.contains(QLatin1String("842 x 595")))
        << info.toStdString();
}

namespace {
// The decompressed streams of a PDF (pages, fonts, their maps) but its metadata, which holds
// the time of writing; sorted, since the writer may order the font objects differently.
QList<QByteArray> PdfStreams(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    QList<QByteArray> out;
    // The match runs from a dictionary's opening to the first >> that is followed by the stream
    // keyword, so the closing brackets of nested dictionaries do not end it early.
    static const QRegularExpression start(QStringLiteral("<<((?:(?!>>\\s*stream).)*)>>\\s*stream\\r?\\n"),
                                          QRegularExpression::DotMatchesEverythingOption);
    // Latin-1 turns each byte into exactly one character, so the positions matched in the string
    // are also valid byte offsets into data.
    const QString latin = QString::fromLatin1(data);
    for (auto it = start.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const QString dict = m.captured(1);
        if (dict.contains(QLatin1String("/Metadata")))
            continue;
        // The length may be an object of its own: the stream ends at its keyword.
        const qsizetype from = m.capturedEnd(0);
        QByteArray raw = data.mid(from, data.indexOf("endstream", from) - from);
        while (raw.endsWith('\n') || raw.endsWith('\r'))
            raw.chop(1);
        if (dict.contains(QLatin1String("/FlateDecode"))) {
            // qUncompress wants the inflated size first; an upper bound does.
            const quint32 bound = quint32(std::max<qsizetype>(raw.size() * 64, 1 << 20));
            // qUncompress expects four bytes with the high byte first. Prepending starts with the
            // low byte so that it ends up last; a bound of 1 << 20 becomes 00 10 00 00.
            raw.prepend(char(bound & 0xff)).prepend(char((bound >> 8) & 0xff)).prepend(char((bound >> 16) & 0xff)).prepend(char(bound >> 24));
            raw = qUncompress(raw);
            if (raw.isEmpty())
                ADD_FAILURE() << "a stream of " << file.toStdString() << " does not inflate";
        }
        out << raw;
    }
    std::sort(out.begin(), out.end());
    return out;
}
} // namespace

// A text the report paints again (a postcode, an honorific, a shared address) is painted
// exactly as drawing it anew would: the same glyphs in the same places, in every alignment,
// in fonts that fall back to another face for some characters, right-to-left, with blanks at
// either end, mnemonics and tabs, repeated on a page and over pages. Read back as the file's
// streams and as pdftotext's word boxes.
TEST(ReportEngine, RepeatedTextsPrintExactlyAsDrawnAnew)
{
    const QString texts[] = {U("서울특별시 강남구 테헤란로 152 강남파이낸스센터"), U("1 3 5 - 0 8 0"), U(" 과장 님"),
                             U("홍  길 동"), U("日月 한자 漢字"), QStringLiteral("Seoul-Gangnam 0123456789"),
                             U("שלום עולם"), U("مرحبا بالعالم"), U("ภาษาไทย"), U("끝에 빈칸 "), U("A&B 상사"),
                             U("탭\t뒤"), U("e\u0301 조합"), U("😀 그림")};
    const int alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    const QFont fonts[] = {ReportFont(U("굴림체"), 6.5), ReportFont(U("굴림체"), 11, true), ReportFont(U("바탕체"), 14)};
    ReportDocument doc;
    // Two pages of two copies, three fonts, three alignments and fourteen texts make 504 items, so
    // each combination of font, alignment and text is painted four times.
    for (int page = 0; page < 2; ++page) {
        ReportPage &p = doc.pages.emplace_back();
        double y = 20;
        for (int copy = 0; copy < 2; ++copy) {
            for (const QFont &font : fonts) {
                for (const int align : alignments) {
                    for (const QString &text : texts) {
                        ReportItem item;
                        item.rect = QRectF(40 + 10 * copy, y, 300, TextHeight(font));
                        item.text = text;
                        item.font = font;
                        item.flags = align | Qt::AlignTop | Qt::TextDontClip;
                        // The second copy differs in colour and is shifted by 10 px, so a repeated
                        // text is also painted with another pen and at another place.
                        item.color = copy ? QColor(Qt::darkBlue) : QColor(Qt::black);
                        p.items.push_back(item);
                        y += 5.5;
                    }
                }
            }
        }
    }
    QTemporaryDir dir;
    const QString painted = dir.filePath(QStringLiteral("painted.pdf")), drawn = dir.filePath(QStringLiteral("drawn.pdf"));
    ASSERT_TRUE(doc.WritePdf(painted));
    {
        // The same items, each drawn anew by the painter.
        QPdfWriter writer(drawn);
        // Title, resolution, paper and zero margins have to agree with what doc.WritePdf uses, or
        // the streams would differ for reasons that have nothing to do with the texts.
        writer.setTitle(doc.title);
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), doc.orientation, QMarginsF(0, 0, 0, 0)));
        // The painter is declared after the writer and so is destroyed before it; leaving the
        // block finishes the PDF before it is read below.
        QPainter painter(&writer);
        // Item positions are in layout pixels at kPxPerInch, so this factor turns them into the
        // writer's units.
        const double s = writer.logicalDpiX() / kPxPerInch;
        for (size_t i = 0; i < doc.pages.size(); ++i) {
            // The writer starts with its first page open, so a new page is asked for just between
            // pages.
            if (i > 0)
                writer.newPage();
            // Both are empty at the start of each page, so its first item sets font and pen again;
            // after that they are set when they change.
            std::optional<QFont> font;
            std::optional<QColor> color;
            for (const ReportItem &item : doc.pages[i].items) {
                if (!font || !(*font == item.font))
                    painter.setFont(*(font = item.font));
                if (!color || *color != item.color)
                    painter.setPen(QPen(*(color = item.color)));
                painter.drawText(QRectF(item.rect.topLeft() * s, item.rect.size() * s), item.flags, item.text);
            }
        }
    }
    const QList<QByteArray> paintedStreams = PdfStreams(painted), drawnStreams = PdfStreams(drawn);
    // Without a minimum, two files from which no streams could be read would compare as equal.
    EXPECT_GT(paintedStreams.size(), 2);
    // Comparing inside EXPECT_TRUE keeps the binary streams out of the failure message, which
    // EXPECT_EQ would print.
    EXPECT_TRUE(paintedStreams == drawnStreams) << "the PDF's streams differ";
    const std::vector<PdfWord> paintedWords = PdfWords(painted), drawnWords = PdfWords(drawn);
    ASSERT_EQ(paintedWords.size(), drawnWords.size());
    EXPECT_GT(paintedWords.size(), 100u);
    for (size_t i = 0; i < paintedWords.size(); ++i) {
        const PdfWord &a = paintedWords[i], &b = drawnWords[i];
        // The coordinates are compared without a tolerance, because the two files are meant to be
        // the same and not merely close.
        EXPECT_TRUE(a.page == b.page && a.text == b.text && a.xMin == b.xMin && a.yMin == b.yMin && a.xMax == b.xMax
                    && a.yMax == b.yMax)
            << a.text.toStdString() << " at " << a.xMin << "," << a.yMin << " painted, " << b.text.toStdString() << " at "
            << b.xMin << "," << b.yMin << " drawn";
        // Stopping at the first failure avoids hundreds of follow-up messages. HasFailure() also
        // counts the stream check above, so after a stream mismatch the loop ends with its first
        // word.
        if (HasFailure())
            return;
    }
}
