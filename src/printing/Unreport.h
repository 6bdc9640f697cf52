#pragma once
// The band-report engine every print-out of the system stands on.
//
// A report is laid out first into a page model (pages of placed items), then painted onto a
// PDF file, a printer or the preview. Positions are report pixels (96 per inch) measured from
// the paper's top-left corner; margins are millimetres. Nothing in the engine reads a
// dataset: a report is handed the number of its rows and a function that emits the bands of
// one row, so the row sequence (scope, blank label positions) is worked out by the caller
// before the run. Every run starts from scratch (BeforePrint hook first), so printing again
// from the preview gives the same pages.
//
// Flow: page header (every page), title band (first page), column header (every page), then
// the detail bands of the rows, filled down each column and then across into the next
// column; group header and footer by a key of the row (optionally a new page per group);
// the summary after the last row; the page footer at the bottom of every page. A band never
// has less than one pixel of height, and a band higher than an empty column is placed once
// and clipped, so no band can make the engine loop.
//
// Hidden content is never drawn: a caller that hides an element simply does not add it.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPrinter;
class QTextDocument;
class QWidget;

namespace report {

constexpr double kPxPerInch = 96.0;
constexpr double kMmPerInch = 25.4;
inline double MmToPx(double mm) { return mm * kPxPerInch / kMmPerInch; }
inline double PxToMm(double px) { return px * kMmPerInch / kPxPerInch; }

// A4 in report pixels.
QSizeF PageSizePx(QPageLayout::Orientation orientation);

// The face used when a layout names a face that is not installed: a Korean face from
// fonts-nanum. Windows faces of the layouts map to the closest Nanum face.
QString ResolveFontFamily(const QString &face);
// A font of the given face and point size (the face resolved as above).
QFont ReportFont(const QString &face, double pointSize, bool bold = false, bool italic = false);
// Width and height of a text in report pixels in that font. The width is the widest the text
// comes out on paper (the PDF's and printers' resolutions lay a face out at slightly different
// sizes), so a text measured to fit a box never runs past it in print.
double TextWidth(const QFont &font, const QString &text);
double TextHeight(const QFont &font);
// The height a line of the font takes on paper at most (what a fitted line needs).
double PrintedLineHeight(const QFont &font);
// A text laid out in lines inside a box, measured as printed (see TextWidth). Each line of the
// text ('\n' starts one) is broken at its blanks to the box's width (a word wider than the box between its characters); while the
// lines are higher than the box the font shrinks by half points, not below minPointSize; a
// text too long even then is cut at the end of the last line that fits, with "…", so that
// what is printed is whole lines inside the box, never lines cut by its edge. Lines that fit
// unbroken at the given font keep designedStep between their tops when that fits too (0: the
// font's own line spacing).
struct FittedLines
{
    QFont font;
    QStringList lines;
    double lineStep = 0; // from one line's top to the next one's
};
FittedLines FitLines(const QFont &font, const QString &text, const QSizeF &box, double minPointSize,
                     double designedStep = 0);
// The line step at which a text of one line plainly fits its box as it stands (its characters'
// advances alone leave the clear margin), or 0: FitLines decides then. What FitLines gives such
// a text, without building its lines.
double StepOfPlainlyFittingLine(const QFont &font, const QString &line, const QSizeF &box, double designedStep = 0);
// Height of a rich text laid out to a width, in report pixels.
double DocumentHeight(QTextDocument &document, double width);

// A rich text cut into its paragraphs, so a long text runs on over pages; trailing empty
// paragraphs are left out.
std::vector<std::shared_ptr<QTextDocument>> SplitParagraphs(const QTextDocument &document);

// A report's title as the name of a file: the print dialog proposes "<name>.pdf" in the folder
// the program works in (the home folder when that is outside it), so whatever the title holds
// the name is one plain file there. Characters that
// separate folders or that other systems refuse in file names (/ \ : * ? " < > |, control
// characters) become '_', leading dots and blanks go (no hidden file, no ".."), and the name
// is cut to 200 bytes on a character boundary. An empty result is "print".
QString FileNameOfTitle(const QString &title);

enum class ItemKind { Text, Line, Box, Picture, RichText };

struct ReportItem
{
    ItemKind kind = ItemKind::Text;
    QRectF rect;           // Line: from topLeft to bottomRight
    QString text;
    QFont font;
    QColor color = Qt::black; // text or pen colour; invalid: no pen
    QColor fill;              // background; invalid: none
    int flags = Qt::AlignLeft | Qt::AlignTop;
    double penWidth = 1;
    // Shared, so that the thousands of text items of a sheet move and die without a picture's
    // machinery.
    std::shared_ptr<const QImage> image;
    std::shared_ptr<QTextDocument> document;
};

// One band being built: items in band coordinates.
class Band
{
public:
    Band(double width, double height) : width_(width), height_(height) {}

    double Width() const { return width_; }
    double Height() const { return height_; }
    void SetHeight(double h) { height_ = h; }
    // The band starts a new page unless the page holds no detail yet.
    void StartNewPage(bool on = true) { newPage_ = on; }
    bool NewPage() const { return newPage_; }

    ReportItem &Text(const QRectF &rect, const QString &text, const QFont &font,
                     int flags = Qt::AlignLeft | Qt::AlignTop, const QColor &color = Qt::black);
    // A text whose box is as wide as the text: left edge at x, or right edge at x, or centred.
    ReportItem &TextAt(double x, double y, const QString &text, const QFont &font, const QColor &color = Qt::black);
    ReportItem &TextRightAt(double right, double y, const QString &text, const QFont &font,
                            const QColor &color = Qt::black);
    ReportItem &TextCentredAt(double centre, double y, const QString &text, const QFont &font,
                              const QColor &color = Qt::black);
    void Line(const QPointF &from, const QPointF &to, const QColor &color = Qt::black, double width = 1);
    void Box(const QRectF &rect, const QColor &pen, double width = 1, const QColor &fill = QColor());
    void Fill(const QRectF &rect, const QColor &fill) { Box(rect, QColor(), 1, fill); }
    void Picture(const QRectF &rect, const QImage &image, bool framed);
    void Rich(const QRectF &rect, std::shared_ptr<QTextDocument> document);

    std::vector<ReportItem> &Items() { return items_; }
    const std::vector<ReportItem> &Items() const { return items_; }

private:
    double width_;
    double height_;
    bool newPage_ = false;
    std::vector<ReportItem> items_;
};

struct ReportPage
{
    std::vector<ReportItem> items;
};

struct ReportDocument
{
    QString title;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::vector<ReportPage> pages;

    // All text items of a page, in the order they were placed.
    QStringList Texts(int page) const;
    bool WritePdf(const QString &fileName) const;
    // Paints every page onto the device (a QPdfWriter or a QPrinter set to full page).
    void Paint(QPagedPaintDevice *device) const;
};

// A band drawn with the page number (headers, footers).
struct PageBand
{
    double height = 0;
    std::function<void(Band &, int page)> draw;
    bool Enabled() const { return bool(draw); }
};

// A band drawn for a row (group header, group footer) or once (summary).
struct RowBand
{
    double height = 0;
    std::function<void(Band &, int row)> draw;
    bool Enabled() const { return bool(draw); }
};

class TReport
{
public:
    QString title; // the print job's name
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{15, 15, 15, 15}; // left, top, right, bottom
    bool framePage = false;
    int columns = 1;
    double columnSpaceMm = 0;
    // A sheet of labels has a fixed number of positions per column: at most this many detail
    // bands go into one column (0: as many as fit).
    int rowsPerColumn = 0;

    PageBand pageHeader;
    PageBand titleBand; // first page only, under the page header
    PageBand columnHeader;
    PageBand pageFooter;
    RowBand summary; // row: -1

    // Rows and their detail bands. A row may emit no band (it prints nothing) or several
    // (a sub-detail, child headings).
    int rowCount = 0;
    std::function<void(int row, double columnWidth, std::vector<Band> &out)> detail;

    // Groups by a key of the row; header before the first row of a group, footer after its
    // last row (the row passed is the first, respectively the last, row of the group).
    std::function<QString(int row)> groupKey;
    RowBand groupHeader;
    RowBand groupFooter;
    bool groupNewPage = false;

    // Called at the start of every run, before anything is laid out.
    std::function<void()> beforePrint;

    // The row whose bands are being placed (a page header may name the page's first row).
    int CurrentRow() const { return currentRow_; }

    // The width of one detail column: (page width - margins - column spaces) / columns.
    double ColumnWidthPx() const;
    QRectF ContentRectPx() const;

    ReportDocument Run();
    bool WritePdf(const QString &fileName);
    // The preview window; printing from it runs the report again.
    void Preview(QWidget *parent);
    // The printer as the preview sets it up: A4 in the report's orientation, the job named
    // after the title in the form of a file name (the print dialog proposes it for a PDF).
    void SetUpPrinter(QPrinter &printer) const;

private:
    int currentRow_ = 0;
};

} // namespace report
