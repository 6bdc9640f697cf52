#include "printing/Unreport.h"

#include <QAbstractTextDocumentLayout>
#include <QFontDatabase>
#include <QHash>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <deque>
#include <optional>

namespace report {

QSizeF PageSizePx(QPageLayout::Orientation orientation)
{
    const QSizeF mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    QSizeF px(MmToPx(mm.width()), MmToPx(mm.height()));
    return orientation == QPageLayout::Landscape ? px.transposed() : px;
}

namespace {

// NanumGothic's character map sends U+0001 to the blank's glyph and the Kangxi radicals to
// the glyphs of 日, 月, ...; a PDF names each glyph by the lowest code point that reaches it,
// so its text layer would read every blank as U+0001 and 日 as the radical. NanumBarunGothic
// has the same syllables and hanja without those doubles: it is the Gothic of every print,
// and the face that supplies glyphs a chosen face lacks.
const QString kPlainGothic = QStringLiteral("NanumGothic");

QString TrueTextGothic()
{
    static const QString face =
        QFontDatabase::hasFamily(QStringLiteral("NanumBarunGothic")) ? QStringLiteral("NanumBarunGothic") : kPlainGothic;
    return face;
}

void UseTrueTextFallback()
{
    static const bool done = [] {
        const QString gothic = TrueTextGothic();
        if (gothic == kPlainGothic)
            return true;
        const char *const faces[] = {"NanumMyeongjo", "NanumGothic", "DejaVu Sans", "DejaVu Serif", "Sans Serif",
                                     "sans-serif", "serif", "Tahoma", "Arial", "Times New Roman", "굴림", "굴림체",
                                     "돋움", "돋움체", "바탕", "바탕체", "궁서", "궁서체", "맑은 고딕", "Gulim",
                                     "GulimChe", "Dotum", "DotumChe", "Batang", "BatangChe", "Gungsuh",
                                     "Malgun Gothic"};
        for (const char *face : faces)
            QFont::insertSubstitution(QString::fromUtf8(face), gothic);
        return true;
    }();
    Q_UNUSED(done);
}

// A rich text (a memo) may name the plain Gothic itself.
void UseTrueTextFaces(QTextDocument &doc)
{
    UseTrueTextFallback();
    const QString gothic = TrueTextGothic();
    if (gothic == kPlainGothic)
        return;
    QFont base = doc.defaultFont();
    if (base.family() == kPlainGothic) {
        base.setFamily(gothic);
        doc.setDefaultFont(base);
    }
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QStringList families = fragment.charFormat().fontFamilies().toStringList();
            if (!families.contains(kPlainGothic))
                continue;
            QStringList replaced = families;
            replaced.replaceInStrings(QRegularExpression(QStringLiteral("^NanumGothic$")), gothic);
            QTextCursor cursor(&doc);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setFontFamilies(replaced);
            cursor.mergeCharFormat(format);
        }
    }
}

} // namespace

QString ResolveFontFamily(const QString &face)
{
    UseTrueTextFallback();
    // Asking the font database is slow, and a report asks for every text it places.
    static QHash<QString, QString> resolved;
    const auto hit = resolved.constFind(face);
    if (hit != resolved.constEnd())
        return *hit;
    const QString trimmed = face.trimmed();
    if (!trimmed.isEmpty() && trimmed != kPlainGothic && QFontDatabase::hasFamily(trimmed)) {
        resolved.insert(face, trimmed);
        return trimmed;
    }
    // The Windows faces of the layouts: serif faces to Myeongjo, the rest to Gothic.
    static const QStringList serif = {QString::fromUtf8("바탕체"), QString::fromUtf8("궁서체"),
                                      QString::fromUtf8("바탕"), QString::fromUtf8("궁서")};
    const QString family = serif.contains(trimmed) ? QStringLiteral("NanumMyeongjo") : TrueTextGothic();
    const QString result = QFontDatabase::hasFamily(family) ? family : TrueTextGothic();
    resolved.insert(face, result);
    return result;
}

QFont ReportFont(const QString &face, double pointSize, bool bold, bool italic)
{
    QFont f(ResolveFontFamily(face));
    f.setPointSizeF(pointSize > 0 ? pointSize : 9);
    f.setBold(bold);
    f.setItalic(italic);
    f.setKerning(false);
    return f;
}

namespace {
// Measurements are made at 96 dpi whatever the screen, so a layout is the same everywhere.
const QPaintDevice *MeasureDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(kPxPerInch / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return &image;
}
} // namespace

namespace {
// How much wider and higher than at 96 dpi a text of the font comes out on paper at most. A
// face is laid out at a whole number of device pixels per em, so one text has a slightly
// different size at every resolution: 7 pt is 9 px per em at 96 dpi but 58 at the PDF's
// 600 dpi, 3.7 % wider. Printers print at 300 to 1440 dpi; the widest of them counts, so a
// text measured to fit a box fits it on every one of them. Widths scale with the em as a
// whole (kerning is off), so one sample text stands for all texts of the font.
struct PrintedScale
{
    double width = 1, height = 1;
};
// A font met before: its printed scale and the widths of the texts measured in it. A sheet of
// labels prints the same postcodes, honorifics and companies over and over; each distinct one
// is measured once.
struct KnownFont
{
    QFont font;
    QFontMetricsF metrics; // at 96 dpi
    PrintedScale scale;
    double height = 0; // at 96 dpi
    QHash<QString, double> widths;
    // Advances of single characters at 96 dpi, in pages of 256 characters made when a
    // character of the page is first met: a look-up per character is an index, not a hash.
    // A character that its advance does not measure (a combining mark, a control character, half
    // of a surrogate pair) is kept as -1.
    std::vector<std::unique_ptr<std::array<double, 256>>> advances = std::vector<std::unique_ptr<std::array<double, 256>>>(256);
};
KnownFont &KnownFontOf(const QFont &font)
{
    // Never destroyed: a font that outlived the application's font cache would take its engine
    // down after the font library is gone.
    // A deque: a font found stays where it is while others are added.
    thread_local std::deque<KnownFont> &known = *new std::deque<KnownFont>;
    // Mostly the very font met before (a copy of it), found without comparing its fields.
    for (KnownFont &k : known)
        if (k.font.isCopyOf(font))
            return k;
    for (KnownFont &k : known)
        if (k.font == font) {
            // Each run makes its fonts anew: the next look finds this one by identity.
            k.font = font;
            return k;
        }
    static const QString sample = QString::fromUtf8("서울특별시 강남구 테헤란로 152 Seoul-Gangnam 0123456789");
    const QFontMetricsF at96(font, MeasureDevice());
    const double width96 = at96.horizontalAdvance(sample), height96 = at96.height();
    PrintedScale scale;
    for (const int dpi : {300, 360, 600, 720, 1200, 1440}) {
        QImage device(1, 1, QImage::Format_RGB32);
        const int dpm = qRound(dpi / 0.0254);
        device.setDotsPerMeterX(dpm);
        device.setDotsPerMeterY(dpm);
        const QFontMetricsF fm(font, &device);
        const double toPx = kPxPerInch / dpi;
        if (width96 > 0)
            scale.width = std::max(scale.width, fm.horizontalAdvance(sample) * toPx / width96);
        if (height96 > 0)
            scale.height = std::max(scale.height, fm.height() * toPx / height96);
    }
    // A run uses a handful of fonts, and a text that shrinks walks its font down by half
    // points: from the largest size the settings take (40 pt) to the smallest (6.5) that is 68
    // sizes of one face, met again by every label of a sheet, so the fonts of one run are kept
    // whole. A long-lived process that met many more forgets them all.
    if (known.size() >= 256)
        known.clear();
    known.push_back({font, at96, scale, height96, {}});
    return known.back();
}
} // namespace

namespace {
// A line of syllables, letters, digits and blanks is as wide as its characters (kerning is
// off), and those are few: a line's width from its characters' advances, each measured once
// per font, saves shaping every distinct name and address only to measure it (it is shaped
// once more where it is drawn). Not for a line with a mark that combines or a character
// outside the basic plane (nothing is known then).
std::optional<double> WidthOfCharacters(KnownFont &known, const QFontMetricsF &fm, QStringView line)
{
    double width = 0;
    for (const QChar c : line) {
        std::unique_ptr<std::array<double, 256>> &page = known.advances[c.unicode() >> 8];
        if (!page) {
            page = std::make_unique<std::array<double, 256>>();
            page->fill(std::numeric_limits<double>::quiet_NaN());
        }
        double &advance = (*page)[c.unicode() & 0xff];
        if (std::isnan(advance))
            advance = c.isSurrogate() || c.isMark() || c.unicode() < 0x20 ? -1 : fm.horizontalAdvance(c);
        if (advance < 0)
            return std::nullopt;
        width += advance;
    }
    return width;
}
// The width of a line at 96 dpi: by its characters where that is known, else shaped.
double Advance96(KnownFont &known, const QFontMetricsF &fm, QStringView line)
{
    if (const std::optional<double> quick = WidthOfCharacters(known, fm, line))
        return *quick;
    return fm.horizontalAdvance(line.toString());
}
} // namespace

double TextWidth(const QFont &font, const QString &text)
{
    KnownFont &known = KnownFontOf(font);
    if (const std::optional<double> quick = WidthOfCharacters(known, known.metrics, text))
        return *quick * known.scale.width;
    const auto hit = known.widths.constFind(text);
    if (hit != known.widths.constEnd())
        return *hit;
    // Bounded: a run of a million distinct names keeps no million widths.
    if (known.widths.size() >= 4096)
        known.widths.clear();
    const double width = known.metrics.horizontalAdvance(text) * known.scale.width;
    known.widths.insert(text, width);
    return width;
}

double TextHeight(const QFont &font)
{
    return KnownFontOf(font).height;
}

double PrintedLineHeight(const QFont &font)
{
    const KnownFont &known = KnownFontOf(font);
    return known.metrics.height() * known.scale.height;
}

namespace {
// One line of a text broken at blanks to the width; a word wider than the width goes between
// its characters (a surrogate pair stays together).
QStringList BreakLine(KnownFont &known, const QFontMetricsF &fm, const QString &text, double width)
{
    QStringList lines;
    QString line;
    for (QString word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (Advance96(known, fm, joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.isEmpty())
            lines << line;
        while (word.size() > 1 && Advance96(known, fm, word) > width) {
            qsizetype n = word.size() - 1;
            while (n > 1 && Advance96(known, fm, QStringView(word).left(n)) > width)
                --n;
            if (n > 1 && word.at(n).isLowSurrogate())
                --n;
            lines << word.left(n);
            word = word.mid(n);
        }
        line = word;
    }
    if (!line.isEmpty() || lines.isEmpty())
        lines << line;
    return lines;
}

// A font's measurements at 96 dpi and the most its texts grow on paper.
struct PrintMetrics
{
    QFontMetricsF fm;
    PrintedScale scale;
    KnownFont &known;
    explicit PrintMetrics(const QFont &font) : PrintMetrics(KnownFontOf(font)) {}
    explicit PrintMetrics(KnownFont &font) : fm(font.metrics), scale(font.scale), known(font) {}
    // Whether a line measured at 96 dpi is within the budget: by its characters when they
    // leave a clear margin (ligatures or shaping never widen a line by 3 %), otherwise shaped.
    bool PlainlyFits(const QString &line, double budget)
    {
        const std::optional<double> quick = WidthOfCharacters(known, fm, line);
        return quick && *quick <= budget * 0.97;
    }
    bool Fits(const QString &line, double budget) { return PlainlyFits(line, budget) || Advance96(known, fm, line) <= budget; }
    double Height() const { return fm.height() * scale.height; }
    double LineSpacing() const { return fm.lineSpacing() * scale.height; }
    // The width of the box in 96 dpi measurements, so that a line measured inside it is
    // printed inside it.
    double Budget(double width) const { return width / scale.width; }
    double LinesHeight(qsizetype lines, double step) const { return lines <= 0 ? 0 : double(lines - 1) * step + Height(); }
};
} // namespace

namespace {
// A little narrower and lower than the box: anti-aliased edges and the reader's boxes.
QSizeF Inside(const QSizeF &box)
{
    return {std::max(box.width() - 2, 1.0), box.height() - 1};
}

// The step at which the lines fit the room as they stand, each unbroken at the font, or 0.
// Plainly: each line judged by its characters' advances alone.
double StepAsGiven(PrintMetrics &m, const QString *lines, qsizetype count, const QSizeF &room, double designedStep,
                   bool plainly)
{
    const double budget = m.Budget(room.width());
    for (qsizetype i = 0; i < count; ++i)
        if (!(plainly ? m.PlainlyFits(lines[i], budget) : m.Fits(lines[i], budget)))
            return 0;
    if (designedStep > 0 && m.LinesHeight(count, designedStep) <= room.height())
        return designedStep;
    const double step = m.LineSpacing();
    return m.LinesHeight(count, step) <= room.height() ? step : 0;
}
} // namespace

double StepOfPlainlyFittingLine(const QFont &font, const QString &line, const QSizeF &box, double designedStep)
{
    PrintMetrics m(font);
    return StepAsGiven(m, &line, 1, Inside(box), designedStep, true);
}

FittedLines FitLines(const QFont &font, const QString &text, const QSizeF &box, double minPointSize, double designedStep)
{
    const QSizeF room = Inside(box);
    const double width = room.width();
    const double height = room.height();
    const QStringList given = text.split(QLatin1Char('\n'));
    FittedLines out{font, given, designedStep};
    {
        // Most texts fit as they are: one look at each line.
        PrintMetrics m(font);
        out.lineStep = StepAsGiven(m, given.constData(), given.size(), room, designedStep, false);
        if (out.lineStep > 0)
            return out;
    }
    const double least = std::min(minPointSize, font.pointSizeF());
    double size = font.pointSizeF();
    for (;;) {
        const PrintMetrics m(out.font);
        const double budget = m.Budget(width);
        out.lines.clear();
        for (const QString &line : given)
            out.lines += BreakLine(m.known, m.fm, line, budget);
        out.lineStep = m.LineSpacing();
        if (m.LinesHeight(out.lines.size(), out.lineStep) <= height)
            return out;
        if (size - 0.5 < least - 1e-9) {
            // Whole characters are taken off the last line that fits until it holds the ellipsis.
            const qsizetype fit = std::max<qsizetype>(1, qsizetype((height - m.Height()) / out.lineStep) + 1);
            out.lines = out.lines.mid(0, fit);
            QString last = out.lines.last();
            const QString ellipsis(QChar(0x2026));
            while (!last.isEmpty() && Advance96(m.known, m.fm, QString(last.trimmed() + ellipsis)) > budget)
                last.chop(last.size() >= 2 && last.back().isLowSurrogate() ? 2 : 1);
            out.lines.last() = last.trimmed() + ellipsis;
            return out;
        }
        size -= 0.5;
        out.font.setPointSizeF(size);
    }
}

double DocumentHeight(QTextDocument &document, double width)
{
    document.documentLayout()->setPaintDevice(const_cast<QPaintDevice *>(MeasureDevice()));
    document.setTextWidth(width);
    return document.size().height();
}

std::vector<std::shared_ptr<QTextDocument>> SplitParagraphs(const QTextDocument &document)
{
    std::vector<std::shared_ptr<QTextDocument>> parts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        auto part = std::make_shared<QTextDocument>();
        part->setDefaultFont(document.defaultFont());
        part->setDocumentMargin(1);
        QTextCursor into(part.get());
        into.setBlockFormat(block.blockFormat());
        into.insertFragment(cursor.selection());
        parts.push_back(part);
    }
    // Trailing empty paragraphs print nothing.
    while (!parts.empty() && parts.back()->toPlainText().trimmed().isEmpty())
        parts.pop_back();
    return parts;
}

ReportItem &Band::Text(const QRectF &rect, const QString &text, const QFont &font, int flags, const QColor &color)
{
    ReportItem item;
    item.kind = ItemKind::Text;
    item.rect = rect;
    item.text = text;
    item.font = font;
    item.flags = flags;
    item.color = color;
    items_.push_back(std::move(item));
    return items_.back();
}

ReportItem &Band::TextAt(double x, double y, const QString &text, const QFont &font, const QColor &color)
{
    const QRectF r(x, y, TextWidth(font, text), TextHeight(font));
    return Text(r, text, font, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, color);
}

ReportItem &Band::TextRightAt(double right, double y, const QString &text, const QFont &font, const QColor &color)
{
    const double w = TextWidth(font, text);
    const QRectF r(right - w, y, w, TextHeight(font));
    return Text(r, text, font, Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip, color);
}

ReportItem &Band::TextCentredAt(double centre, double y, const QString &text, const QFont &font, const QColor &color)
{
    const double w = TextWidth(font, text);
    const QRectF r(centre - w / 2, y, w, TextHeight(font));
    return Text(r, text, font, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, color);
}

void Band::Line(const QPointF &from, const QPointF &to, const QColor &color, double width)
{
    ReportItem item;
    item.kind = ItemKind::Line;
    item.rect = QRectF(from, to);
    item.color = color;
    item.penWidth = width;
    items_.push_back(std::move(item));
}

void Band::Box(const QRectF &rect, const QColor &pen, double width, const QColor &fill)
{
    ReportItem item;
    item.kind = ItemKind::Box;
    item.rect = rect;
    item.color = pen;
    item.fill = fill;
    item.penWidth = width;
    items_.push_back(std::move(item));
}

void Band::Picture(const QRectF &rect, const QImage &image, bool framed)
{
    if (!image.isNull()) {
        ReportItem item;
        item.kind = ItemKind::Picture;
        item.rect = rect;
        item.image = std::make_shared<const QImage>(image);
        items_.push_back(std::move(item));
    }
    if (framed)
        Box(rect, Qt::black, 1);
}

void Band::Rich(const QRectF &rect, std::shared_ptr<QTextDocument> document)
{
    if (!document || document->isEmpty())
        return;
    ReportItem item;
    item.kind = ItemKind::RichText;
    item.rect = rect;
    item.document = std::move(document);
    items_.push_back(std::move(item));
}

QStringList ReportDocument::Texts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= int(pages.size()))
        return texts;
    for (const ReportItem &item : pages[size_t(page)].items) {
        if (item.kind == ItemKind::Text)
            texts << item.text;
        else if (item.kind == ItemKind::RichText)
            texts << item.document->toPlainText();
    }
    return texts;
}

namespace {
QRectF Scaled(const QRectF &r, double s)
{
    return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s);
}

// The painter's font and pen are set only when they change: a page of labels draws the same
// few fonts thousands of times, and every setFont resolves the font for the device anew.
struct PainterState
{
    explicit PainterState(QPainter &painter) : p(painter) {}
    QPainter &p;
    std::optional<QFont> font;
    std::optional<QPen> pen;
    void SetFont(const QFont &f)
    {
        if (font && *font == f)
            return;
        p.setFont(f);
        font = f;
    }
    void SetPen(const QPen &to)
    {
        if (pen && *pen == to)
            return;
        p.setPen(to);
        pen = to;
    }
    // A pen is made only when its colour or width changes: every text of a sheet shares one.
    void SetTextPen(const QColor &color)
    {
        if (pen && textPen && penColor == color)
            return;
        SetPen(QPen(color));
        textPen = true;
        penColor = color;
    }
    void SetLinePen(const QColor &color, double width)
    {
        if (pen && !textPen && penColor == color && penWidth == width)
            return;
        SetPen(QPen(color, width));
        textPen = false;
        penColor = color;
        penWidth = width;
    }
    bool textPen = false;
    QColor penColor;
    double penWidth = 0;

    // Draws a text of one unclipped line exactly as drawText(r, flags, text) does, from its
    // line laid out once per text and font: a sheet of labels prints the same postcodes,
    // honorifics, companies and shared addresses thousands of times, and shaping them is most
    // of a text's cost. False for anything else (several lines, tabs, mnemonics, clipping,
    // trailing blanks, a vertical alignment): drawText does that.
    bool DrawLine(const ReportItem &item, const QRectF &r)
    {
        const int horizontal = item.flags & Qt::AlignHorizontal_Mask;
        if ((item.flags & ~Qt::AlignHorizontal_Mask) != (Qt::AlignTop | Qt::TextDontClip)
            || (horizontal != Qt::AlignLeft && horizontal != Qt::AlignRight && horizontal != Qt::AlignHCenter))
            return false;
        const QString &text = item.text;
        if (text.isEmpty() || text.back().isSpace())
            return false;
        for (const QChar c : text)
            if (c.unicode() < 0x20 || c == QLatin1Char('&') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                return false;
        if (lines.size() >= 1024)
            lines.clear();
        std::shared_ptr<QTextLayout> &layout = lines[{FontIndex(item.font), text}];
        if (!layout) {
            // Laid out in the painter's font, which is the item's font made for the device.
            layout = std::make_shared<QTextLayout>(text, p.font());
            QTextOption option;
            option.setTextDirection(p.layoutDirection());
            option.setAlignment(Qt::AlignLeft);
            option.setFlags(QTextOption::IncludeTrailingSpaces);
            layout->setTextOption(option);
            layout->setCacheEnabled(true);
            layout->beginLayout();
            QTextLine line = layout->createLine();
            line.setLineWidth(0x01000000);
            line.setPosition(QPointF(0, 0));
            layout->endLayout();
        }
        const QTextLine line = layout->lineAt(0);
        double dx = 0;
        if (horizontal == Qt::AlignRight)
            dx = r.width() - line.horizontalAdvance();
        else if (horizontal == Qt::AlignHCenter)
            dx = (r.width() - line.horizontalAdvance()) / 2;
        line.draw(&p, QPointF(r.x() + dx, r.y()));
        return true;
    }
    // The fonts met, found by identity first (the items of a run share a few fonts).
    int FontIndex(const QFont &f)
    {
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i].isCopyOf(f))
                return int(i);
        for (size_t i = 0; i < fonts.size(); ++i)
            if (fonts[i] == f)
                return int(i);
        fonts.push_back(f);
        return int(fonts.size() - 1);
    }
    std::vector<QFont> fonts;
    QHash<std::pair<int, QString>, std::shared_ptr<QTextLayout>> lines;
};

void PaintItem(PainterState &state, const ReportItem &item, double s, QPagedPaintDevice *device)
{
    QPainter &p = state.p;
    switch (item.kind) {
    case ItemKind::Text: {
        const QRectF r = Scaled(item.rect, s);
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        state.SetFont(item.font);
        state.SetTextPen(item.color);
        if (!state.DrawLine(item, r))
            p.drawText(r, item.flags, item.text);
        break;
    }
    case ItemKind::Line:
        state.SetLinePen(item.color, item.penWidth * s);
        p.drawLine(QLineF(item.rect.topLeft() * s, item.rect.bottomRight() * s));
        break;
    case ItemKind::Box: {
        const QRectF r = Scaled(item.rect, s);
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        if (item.color.isValid()) {
            state.SetLinePen(item.color, item.penWidth * s);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r);
        }
        break;
    }
    case ItemKind::Picture:
        p.drawImage(Scaled(item.rect, s), *item.image);
        break;
    case ItemKind::RichText: {
        // Laid out for the device itself, so the fonts keep their point sizes.
        std::unique_ptr<QTextDocument> doc(item.document->clone());
        UseTrueTextFaces(*doc);
        doc->documentLayout()->setPaintDevice(device);
        const QRectF r = Scaled(item.rect, s);
        doc->setTextWidth(r.width());
        p.save();
        p.translate(r.topLeft());
        p.setClipRect(QRectF(0, 0, r.width(), r.height()));
        doc->drawContents(&p, QRectF(0, 0, r.width(), r.height()));
        p.restore();
        break;
    }
    }
}
} // namespace

void ReportDocument::Paint(QPagedPaintDevice *device) const
{
    QPainter p(device);
    PainterState state{p};
    const double s = device->logicalDpiX() / kPxPerInch;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            device->newPage();
            state.font.reset();
            state.pen.reset();
        }
        for (const ReportItem &item : pages[i].items)
            PaintItem(state, item, s, device);
    }
}

bool ReportDocument::WritePdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setTitle(title);
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
    if (pages.empty()) {
        // An empty report still gives one blank page.
        QPainter p(&writer);
        return true;
    }
    Paint(&writer);
    return true;
}

double TReport::ColumnWidthPx() const
{
    const QRectF content = ContentRectPx();
    const int n = std::max(columns, 1);
    const double space = MmToPx(std::max(columnSpaceMm, 0.0));
    return std::max((content.width() - (n - 1) * space) / n, 1.0);
}

QRectF TReport::ContentRectPx() const
{
    const QSizeF page = PageSizePx(orientation);
    const double l = MmToPx(std::max(marginsMm.left(), 0.0));
    const double t = MmToPx(std::max(marginsMm.top(), 0.0));
    const double r = MmToPx(std::max(marginsMm.right(), 0.0));
    const double b = MmToPx(std::max(marginsMm.bottom(), 0.0));
    const double w = std::max(page.width() - l - r, 10.0);
    const double h = std::max(page.height() - t - b, 10.0);
    return QRectF(l, t, w, h);
}

namespace {
class Flow
{
public:
    Flow(TReport &r, ReportDocument &doc) : r_(r), doc_(doc)
    {
        content_ = r.ContentRectPx();
        colWidth_ = r.ColumnWidthPx();
        space_ = MmToPx(std::max(r.columnSpaceMm, 0.0));
        columns_ = std::max(r.columns, 1);
    }

    void NewPage()
    {
        // Pages of one report hold about as many items as the one before.
        const size_t items = doc_.pages.empty() ? 0 : doc_.pages.back().items.size();
        doc_.pages.emplace_back();
        doc_.pages.back().items.reserve(items);
        ++pageNo_;
        if (r_.framePage)
            Add(MakeFrame(), 0, 0);
        y_ = content_.top();
        col_ = 0;
        inColumn_ = 0;
        if (r_.pageHeader.Enabled())
            PlaceFull(r_.pageHeader);
        if (pageNo_ == 1 && r_.titleBand.Enabled())
            PlaceFull(r_.titleBand);
        if (r_.columnHeader.Enabled())
            PlaceFull(r_.columnHeader);
        detailTop_ = y_;
        bottom_ = content_.bottom() - (r_.pageFooter.Enabled() ? std::max(r_.pageFooter.height, 1.0) : 0.0);
    }

    void FinishPage()
    {
        if (!r_.pageFooter.Enabled())
            return;
        const double h = std::max(r_.pageFooter.height, 1.0);
        Band band(content_.width(), h);
        r_.pageFooter.draw(band, pageNo_);
        Add(std::move(band.Items()), content_.left(), content_.bottom() - h);
    }

    // A detail, group or summary band in the current column.
    void Place(Band &band)
    {
        if (doc_.pages.empty())
            NewPage();
        const double h = std::max(band.Height(), 1.0);
        if (band.NewPage() && PageHasDetail())
            BreakPage();
        const bool columnFull = r_.rowsPerColumn > 0 && inColumn_ >= r_.rowsPerColumn;
        if (columnFull || (y_ + h > bottom_ + 0.001 && y_ > detailTop_ + 0.001)) {
            if (col_ + 1 < columns_) {
                ++col_;
                y_ = detailTop_;
                inColumn_ = 0;
            } else {
                BreakPage();
            }
        }
        // A band higher than an empty column is placed once and the flow goes on.
        Add(std::move(band.Items()), content_.left() + col_ * (colWidth_ + space_), y_);
        y_ += h;
        ++inColumn_;
    }

    void BreakPage()
    {
        FinishPage();
        NewPage();
    }

    bool PageHasDetail() const { return y_ > detailTop_ + 0.001 || col_ > 0; }
    double ColumnWidth() const { return colWidth_; }
    bool Started() const { return !doc_.pages.empty(); }

private:
    std::vector<ReportItem> MakeFrame() const
    {
        Band frame(content_.width(), content_.height());
        frame.Box(QRectF(content_.left(), content_.top(), content_.width(), content_.height()), Qt::black, 1);
        return frame.Items();
    }

    void PlaceFull(const PageBand &def)
    {
        const double h = std::max(def.height, 1.0);
        Band band(content_.width(), h);
        def.draw(band, pageNo_);
        Add(std::move(band.Items()), content_.left(), y_);
        y_ += h;
    }

    // A band is placed once: its items move onto the page.
    void Add(std::vector<ReportItem> &&items, double dx, double dy)
    {
        auto &out = doc_.pages.back().items;
        for (ReportItem &item : items) {
            item.rect.translate(dx, dy);
            out.push_back(std::move(item));
        }
        items.clear();
    }

    TReport &r_;
    ReportDocument &doc_;
    QRectF content_;
    double colWidth_ = 0;
    double space_ = 0;
    int columns_ = 1;
    int pageNo_ = 0;
    int col_ = 0;
    int inColumn_ = 0; // bands placed in the current column
    double y_ = 0;
    double detailTop_ = 0;
    double bottom_ = 0;
};
} // namespace

ReportDocument TReport::Run()
{
    if (beforePrint)
        beforePrint();
    ReportDocument doc;
    doc.title = title;
    doc.orientation = orientation;
    Flow flow(*this, doc);
    currentRow_ = 0;
    flow.NewPage();
    const double colWidth = flow.ColumnWidth();

    auto placeRowBand = [&](const RowBand &def, int row) {
        Band band(colWidth, def.height);
        def.draw(band, row);
        flow.Place(band);
    };

    QString currentKey;
    bool inGroup = false;
    int lastRow = -1;
    std::vector<Band> bands;
    for (int row = 0; row < rowCount; ++row) {
        currentRow_ = row;
        if (groupKey) {
            const QString key = groupKey(row);
            if (!inGroup || key != currentKey) {
                if (inGroup && groupFooter.Enabled())
                    placeRowBand(groupFooter, lastRow);
                if (inGroup && groupNewPage && flow.PageHasDetail())
                    flow.BreakPage();
                currentKey = key;
                inGroup = true;
                if (groupHeader.Enabled())
                    placeRowBand(groupHeader, row);
            }
        }
        bands.clear();
        if (detail)
            detail(row, colWidth, bands);
        for (Band &band : bands)
            flow.Place(band);
        lastRow = row;
    }
    if (inGroup && groupFooter.Enabled())
        placeRowBand(groupFooter, lastRow);
    if (summary.Enabled())
        placeRowBand(summary, -1);
    flow.FinishPage();
    return doc;
}

bool TReport::WritePdf(const QString &fileName)
{
    return Run().WritePdf(fileName);
}

QString FileNameOfTitle(const QString &title)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(title.size());
    for (const QChar c : title) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
                             || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
        name += control || refused.contains(c) ? QLatin1Char('_') : c;
    }
    qsizetype start = 0;
    while (start < name.size() && (name[start] == QLatin1Char('.') || name[start].isSpace()))
        ++start;
    name = name.mid(start);
    // Whole characters only (a surrogate pair stays together) up to 200 bytes of UTF-8.
    qsizetype end = 0;
    qsizetype bytes = 0;
    while (end < name.size()) {
        const qsizetype step = name[end].isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
        const qsizetype size = name.mid(end, step).toUtf8().size();
        if (bytes + size > 200)
            break;
        bytes += size;
        end += step;
    }
    name.truncate(end);
    while (!name.isEmpty() && (name.back().isSpace() || name.back() == QLatin1Char('.')))
        name.chop(1);
    return name.isEmpty() ? QStringLiteral("print") : name;
}

void TReport::SetUpPrinter(QPrinter &printer) const
{
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
    printer.setFullPage(true);
    printer.setDocName(FileNameOfTitle(title));
}

void TReport::Preview(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    SetUpPrinter(printer);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog,
                     [this](QPrinter *target) { Run().Paint(target); });
    dialog.exec();
}

} // namespace report
