/*
 * Draws contact rows as cards or as detail sheets, and turns stored RTF, HTML or plain text into
 * documents for the sheets. Both classes hang callbacks on their report: the one that runs before
 * printing loads the layout and sets the row count, then the detail callback gets a row index and
 * appends bands to the vector it is given. The drawing code reads the layout that the first
 * callback filled, so the order matters. Rich text goes through StoredRichText, which tries the
 * registered reader, shared by the whole program, before its own handling.
 */
#include "printing/Unprncards.h"

#include "core/text/Uncodec.h"
#include "core/text/Untext.h"

#include <QDate>
#include <QTextDocument>

using report::Band;
using report::ReportFont;

namespace {
const QColor kShade(230, 230, 230);
const QColor kNavy(0, 0, 128);

// The reader lives in a function static, so it exists from the first use, even when that use comes
// during the start-up of another file's static objects. An empty function means that no reader is
// registered.
RichTextReader &Reader()
{
    static RichTextReader reader;
    return reader;
}

// The two-argument arg replaces both places in one pass, so a contact's text that holds "%2"
// itself is left alone; chained calls would replace it. The space stays even when a part is empty,
// so two empty texts give " ".
QString Join(const QString &a, const QString &b) { return QStringLiteral("%1 %2").arg(a, b); }

// A text of a card in its box: on one line as designed when it fits, else wrapped, then
// shrunk (to 6 pt, or its own size when smaller), and only beyond that cut visibly ("…"),
// never by the box's edge. A one-line text keeps the box's vertical alignment.
void CardText(Band &b, const QRectF &box, const QString &text, const QFont &font, int flags = Qt::AlignLeft | Qt::AlignTop)
{
    const QString shown = text.trimmed();
    if (shown.isEmpty())
        return;
    const report::FittedLines fitted = report::FitLines(font, shown, box.size(), std::min(6.0, font.pointSizeF()));
    const int horizontal = flags & Qt::AlignHorizontal_Mask;
    // This branch passes the caller's vertical alignment on. Several lines are centred as a block
    // instead, whatever vertical flag was given.
    if (fitted.lines.size() == 1) {
        b.Text(box, fitted.lines.first(), fitted.font, horizontal | (flags & Qt::AlignVertical_Mask) | Qt::TextDontClip);
        return;
    }
    // The last line counts with its text height, the others with the line step. Three lines with a
    // step of 10 and a text height of 12 use 2 * 10 + 12 = 32, so in a box 40 high the first
    // starts 4 below the top. A block taller than its box starts at the top, not above it.
    const double used = double(fitted.lines.size() - 1) * fitted.lineStep + report::TextHeight(fitted.font);
    double y = box.top() + std::max((box.height() - used) / 2, 0.0);
    for (const QString &line : fitted.lines) {
        b.Text(QRectF(box.left(), y, box.width(), fitted.lineStep), line, fitted.font, horizontal | Qt::AlignTop | Qt::TextDontClip);
        y += fitted.lineStep;
    }
}
} // namespace

// Replaces the reader for all later StoredRichText calls; documents already made keep their
// content.
void SetRichTextReader(RichTextReader reader)
{
    Reader() = std::move(reader);
}

// Walks the bytes once. Plain characters and \'xx escapes gather in bytes and are decoded
// together, because a Korean character takes two bytes in CP949: \'b0\'a1 gives one character, and
// decoding the halves singly would lose it.
QString RtfPlainText(const QByteArray &rtf)
{
    QByteArray bytes; // CP949 text as it comes
    QString out;
    auto flush = [&] {
        out += FromCp949(bytes);
        bytes.clear();
    };
    // Groups whose text is no document text: font and colour tables, style sheets, info, and
    // every "{\*" destination.
    static const QList<QByteArray> skipped = {"fonttbl", "colortbl", "stylesheet", "info", "pict", "header", "footer"};
    int depth = 0;
    // Depth of the group being skipped, or -1 outside one. Groups nested in it change depth but
    // not skipDepth, so only the brace that closes the skipped group itself ends the skipping.
    int skipDepth = -1;
    int ucSkip = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '{') {
            ++depth;
            if (skipDepth < 0 && i + 2 < rtf.size() && rtf[i + 1] == '\\' && rtf[i + 2] == '*')
                skipDepth = depth;
            continue;
        }
        if (c == '}') {
            if (skipDepth == depth)
                skipDepth = -1;
            --depth;
            continue;
        }
        if (c == '\\' && i + 1 < rtf.size()) {
            const char n = rtf[i + 1];
            if (n == '\'' && i + 3 < rtf.size()) {
                if (skipDepth < 0)
                    bytes.append(char(rtf.mid(i + 2, 2).toInt(nullptr, 16)));
                // The escape is four bytes long: three are stepped over here and the fourth by the
                // loop. It is stepped over in a skipped group too, or its hex digits would be
                // taken for separate characters.
                i += 3;
                continue;
            }
            if (n == '\\' || n == '{' || n == '}') {
                if (skipDepth < 0)
                    bytes.append(n);
                ++i;
                continue;
            }
            int j = i + 1;
            while (j < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[j])))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            int k = j;
            if (k < rtf.size() && (rtf[k] == '-' || std::isdigit(static_cast<unsigned char>(rtf[k])))) {
                ++k;
                while (k < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[k])))
                    ++k;
            }
            const QByteArray param = rtf.mid(j, k - j);
            // One space after a control word only ends the word and is no text: "\par Hello"
            // continues at the H. A second space would be kept.
            if (k < rtf.size() && rtf[k] == ' ')
                ++k;
            // The loop adds one, so the next round starts at the first byte after the word, its
            // number and its space.
            i = k - 1;
            // The test for skipDepth < 0 keeps the outer group in charge: a listed word nested
            // deeper must not move the mark, or the skipping would end at the inner brace.
            if (skipDepth < 0 && skipped.contains(word))
                skipDepth = depth;
            if (skipDepth >= 0)
                continue;
            if (word == "par" || word == "line") {
                bytes.append('\n');
            } else if (word == "tab") {
                bytes.append('\t');
            } else if (word == "uc") {
                ucSkip = param.toInt();
            } else if (word == "u") {
                // The bytes gathered so far come before this character, so they are decoded into
                // out first; otherwise the text would change its order.
                flush();
                int v = param.toInt();
                // RTF writes the number as a signed 16-bit value, so codes from 32768 up arrive
                // negative: -21504 + 65536 = 44032, which is U+AC00.
                if (v < 0)
                    v += 65536;
                out += QChar(char16_t(v));
                // The replacement characters that follow \u are not text.
                for (int s = 0; s < ucSkip && i + 1 < rtf.size(); ++s) {
                    // A \'xx escape counts as one replacement character though it is four bytes
                    // long; anything else counts by the byte.
                    if (rtf[i + 1] == '\\' && i + 2 < rtf.size() && rtf[i + 2] == '\'')
                        i += 4;
                    else
                        ++i;
                }
            }
            continue;
        }
        // Line ends in the RTF source only break up the file; line breaks in the text come from
        // \par and \line.
        if (skipDepth >= 0 || c == '\r' || c == '\n')
            continue;
        bytes.append(c);
    }
    flush();
    return out.trimmed();
}

// Tries the ways in order: an empty text gives an empty document, then comes the registered
// reader, and when that is absent or returns false, the start of the text decides. Whatever a
// failed reader left in the document is replaced, since setPlainText and setHtml set the whole
// content. The RTF test ignores leading blanks.
std::shared_ptr<QTextDocument> StoredRichText(const QString &stored, const QString &face, double pointSize)
{
    auto doc = std::make_shared<QTextDocument>();
    doc->setDefaultFont(ReportFont(face, pointSize));
    doc->setDocumentMargin(2);
    if (stored.trimmed().isEmpty())
        return doc;
    if (Reader() && Reader()(stored, *doc))
        return doc;
    if (stored.trimmed().startsWith(QLatin1String("{\\rtf")))
        doc->setPlainText(RtfPlainText(stored.toUtf8()));
    else if (Qt::mightBeRichText(stored))
        doc->setHtml(stored);
    else
        doc->setPlainText(stored);
    return doc;
}

// Mode 6 gets the tall card; any other mode gets the small one. The callbacks hold a bare this, so
// the object must stay alive and in place for as long as its report can run.
TContactCards::TContactCards(int mode, ContactRows rows, QString photoFolder)
    : mode_(mode), rows_(std::move(rows)), photoFolder_(std::move(photoFolder))
{
    report_.title = mode == 6 ? U("명함 출력(주소포함)") : U("명함 출력");
    report_.columns = 2;
    report_.columnSpaceMm = 1;
    report_.beforePrint = [this] { BeforePrint(); };
    report_.detail = [this](int row, double width, std::vector<Band> &out) { Card(row, width, out); };
}

void TContactCards::BeforePrint()
{
    // Loaded here and not in the constructor, so a repeated run asks for the layout again. Card
    // relies on layout_[0] being filled by then.
    layout_ = LoadedPrintLayout();
    const PrintLayoutEntry &e = layout_[0];
    report_.marginsMm = PageMarginsOf(e);
    report_.rowCount = int(rows_.size());
}

void TContactCards::Card(int index, double width, std::vector<Band> &out)
{
    const ContactRow &r = rows_[size_t(index)];
    const QString face = layout_[0].lab_font_name;
    const QFont f8 = ReportFont(face, 8);
    const QFont f8b = ReportFont(face, 8, true);
    const bool full = mode_ == 6;
    // The frame ends 4 px short of the band on the right and at the bottom, which keeps
    // neighbouring cards apart. A small card is 140 high, so its frame ends at 136, just where the
    // e-mail line (122 + 14) ends.
    Band &b = out.emplace_back(width, full ? 202 : 140);
    b.Box(QRectF(0, 0, width - 4, b.Height() - 4), QColor(160, 160, 160), 0.5);
    // Each card loads its own photo, so a missing one leaves the frame empty.
    const QImage photo = LoadContactPhoto(photoFolder_, r["PICTURE"]);
    const QRectF photoRect = full ? QRectF(11, 14, 102, 111) : QRectF(4, 10, 103, 111);
    b.Picture(photoRect, photo, true);
    const double x = full ? 122 : 114;
    const double right = width - 12;
    const double textW = right - x;
    CardText(b, QRectF(x, full ? 10 : 8, textW, 20), r["NAME"], ReportFont(face, full ? 13 : 12, true));
    CardText(b, QRectF(x, full ? 32 : 28, textW, 14), QStringLiteral("%1/%2").arg(r["CONCERN1"], r["CONCERN2"]),
             full ? f8 : f8b);
    b.Fill(QRectF(x, full ? 50 : 44, textW, 15), kShade);
    CardText(b, QRectF(x + 2, full ? 50 : 44, textW - 4, 15), r["OFFICE"], f8b, Qt::AlignLeft | Qt::AlignVCenter);
    CardText(b, QRectF(x, full ? 68 : 60, textW, 14), QStringLiteral("%1/%2").arg(r["BRANCH"], r["DUTY"]), f8);
    // The small card has three numbers and the tall one four. An empty number still prints its
    // caption, since only CardText leaves out empty text.
    std::vector<std::pair<QString, QString>> phones;
    phones.push_back({U("휴대폰"), r["HPHONE"]});
    if (full)
        phones.push_back({U("전화(집)"), r["TEL1"]});
    phones.push_back({U("전화(회)"), Join(r["TEL3"], r["TEL301"]).trimmed()});
    phones.push_back({U("전화(직)"), r["TEL2"]});
    double y = full ? 88 : 78;
    for (const auto &[caption, number] : phones) {
        b.TextAt(x, y, caption, f8);
        CardText(b, QRectF(x + 50, y, textW - 50, 14), number, f8b, Qt::AlignRight | Qt::AlignTop);
        // On the tall card four lines from 88 with a step of 16 end at 152 less their spare room,
        // and the addresses start at 150; another number there would run into them.
        y += full ? 16 : 15; // the smaller card keeps its e-mail line inside
    }
    if (!full) {
        CardText(b, QRectF(x, 122, textW, 14), r["EMAIL"], f8);
        return;
    }
    // At 6 pt CardText has no smaller size to go to, so an address that does not fit its box is
    // cut with "…".
    const QFont f6 = ReportFont(face, 6);
    const std::pair<const char *, QString> addresses[] = {{"ZIP1", Join(r["ADD11"], r["ADD12"])},
                                                          {"ZIP2", Join(r["ADD21"], r["ADD22"])}};
    y = 150;
    for (const auto &[zip, address] : addresses) {
        const QString z = r[zip];
        // The address starts 3 px after the measured postcode and takes the rest of the line. With
        // a width of 360 and zw of 30 it runs from 41 for 300 px and ends at 341, inside the frame
        // at 356.
        const double zw = report::TextWidth(f6, z) + 3;
        b.Text(QRectF(11, y, zw, 10), z, f6, Qt::AlignLeft | Qt::AlignTop, kNavy);
        CardText(b, QRectF(11 + zw, y, width - 30 - zw, 10), address, f6);
        y += 11;
    }
    // The last two lines end inside the card's frame (4 px above the band's bottom).
    b.Fill(QRectF(11, 172, width - 26, 12), kShade);
    CardText(b, QRectF(13, 172, width - 30, 12), QStringLiteral("WWW : ") + r["HPAGE"], f8, Qt::AlignLeft | Qt::AlignVCenter);
    b.Fill(QRectF(11, 185, width - 26, 12), kShade);
    CardText(b, QRectF(13, 185, width - 30, 12), QStringLiteral("E-Mail : ") + r["EMAIL"], f8,
             Qt::AlignLeft | Qt::AlignVCenter);
}

// The margins are set once here and BeforePrint leaves them alone, unlike those of the cards. The
// callbacks hold this, so here too the object must outlive the use of its report.
TDetailSheet::TDetailSheet(ContactRows rows, FamilySource family, ContactCaptions captions, QString title,
                           QString photoFolder)
    : rows_(std::move(rows)), family_(std::move(family)), captions_(std::move(captions)), title_(std::move(title)),
      photoFolder_(std::move(photoFolder))
{
    report_.title = U("고객정보 상세출력");
    report_.marginsMm = QMarginsF(kDetailSheetMarginMm, kDetailSheetMarginMm, kDetailSheetMarginMm, kDetailSheetMarginMm);
    report_.beforePrint = [this] { BeforePrint(); };
    report_.detail = [this](int row, double width, std::vector<Band> &out) { Sheet(row, width, out); };
}

void TDetailSheet::BeforePrint()
{
    layout_ = LoadedPrintLayout();
    const QString face = layout_[0].lab_font_name;
    const QString footer = layout_[0].prn_bottom_txt;
    const QString title = title_;
    report_.rowCount = int(rows_.size());
    // The header and footer are drawn after this method has returned, so they keep copies of the
    // title, face and footer text. The date is taken when the header is drawn.
    report_.pageHeader = {40, [title, face](Band &b, int) {
                              b.Text(QRectF(0, 0, b.Width(), 28), title, ReportFont(QStringLiteral("Tahoma"), 20, true),
                                     Qt::AlignHCenter | Qt::AlignTop);
                              b.TextAt(0, 26, U("출력일자:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                                       ReportFont(face, 8));
                          }};
    report_.pageFooter = {20, [footer, face](Band &b, int) { ListPageFooter(b, footer, face); }};
}

void TDetailSheet::Sheet(int index, double width, std::vector<Band> &out)
{
    const ContactRow &r = rows_[size_t(index)];
    const QString face = layout_[0].lab_font_name;
    const QFont f8 = ReportFont(face, 8);
    const QFont f12b = ReportFont(face, 12, true);
    const QFont f11b = ReportFont(face, 11, true);
    const QFont f14b = ReportFont(face, 14, true);

    // A reference to a band holds only until the next emplace_back, which may move the vector's
    // storage. So each band is drawn completely before the next is added; keep that order when
    // adding to the sheet.
    Band &b = out.emplace_back(width, 473);
    b.StartNewPage(); // one contact a page
    b.Box(QRectF(0, 0, width, 470), Qt::black, 1);
    const double rowH = 20;
    const double half = 255;
    auto y = [&](int line) { return 4 + line * rowH; };
    // Draws one field: a shaded caption 78 px wide at x and the value from x + 82. The value ends
    // at x + w - 2, so w is the width of caption and value together.
    auto pair = [&](double x, int line, const QString &caption, const QString &value, const QFont &f, double w) {
        b.Fill(QRectF(x, y(line), 78, rowH - 2), kShade);
        b.Text(QRectF(x + 2, y(line), 74, rowH - 2), caption, f8, Qt::AlignLeft | Qt::AlignVCenter);
        b.Text(QRectF(x + 82, y(line), w - 84, rowH - 2), value, f, Qt::AlignLeft | Qt::AlignVCenter);
    };
    // The photo column is 185 px wide and leaves 10 px at the right. With a width of 700 it starts
    // at 505, rightW is 242, and values of the right column end at 255 + 242 - 2 = 495, clear of
    // the photo.
    const double photoLeft = width - 195;
    const double leftW = half;
    const double rightW = photoLeft - half - 8;
    pair(4, 0, U("[이 름]"), r["NAME"], f12b, leftW);
    pair(half, 0, U("[관리번호]"), r["NAMECODE"], f12b, rightW);
    pair(4, 1, captions_.ddname, r["DDNAME"], f12b, leftW);
    pair(half, 1, U("[성  별]"), SexText(r["SEX"]), f8, rightW);
    pair(4, 2, U("[주민등록NO]"), r["JUMINNO"], f8, leftW);
    pair(half, 2, U("[생  일]"), r["BIRTHDAY"] + SolarLunarText(r["BIRTHCHK"]), f8, rightW);
    pair(4, 3, U("[휴대폰]"), r["HPHONE"], f8, leftW);
    pair(half, 3, U("[결  혼]"), r["MARRYDAY"] + MarriedText(r["MARRYCHK"]), f8, rightW);
    pair(4, 4, U("[E-Mail]"), r["EMAIL"], f8, photoLeft - 8);
    pair(4, 5, U("[홈Page]"), r["HPAGE"], f8, photoLeft - 8);
    pair(4, 6, U("[전화]"), r["TEL1"], f8, photoLeft - 8);
    pair(4, 7, U("[주  소]"), QStringLiteral("%1, %2").arg(r["ZIP1"], Join(r["ADD11"], r["ADD12"])), f8, photoLeft - 8);
    pair(4, 8, captions_.office, r["OFFICE"], f11b, leftW);
    pair(half, 8, captions_.branch, r["BRANCH"], f8, rightW);
    pair(4, 9, captions_.duty, r["DUTY"], f8, leftW);
    pair(half, 9, U("[직통]"), r["TEL2"], f8, rightW);
    pair(4, 10, U("[대표]"), Join(r["TEL3"], U("(교환)") + r["TEL301"]), f8, leftW);
    pair(half, 10, U("[팩스]"), r["FAX2"], f8, rightW);
    pair(4, 11, captions_.upmoo, r["UPMOO"], f8, photoLeft - 8);
    pair(4, 12, captions_.concern, Join(r["CONCERN1"], r["CONCERN2"]), f8, photoLeft - 8);
    pair(4, 13, U("[주  소]"), QStringLiteral("%1, %2").arg(r["ZIP2"], Join(r["ADD21"], r["ADD22"])), f8, photoLeft - 8);
    pair(4, 14, captions_.seekstr, r["SEEKSTR"], f8, photoLeft - 8);
    pair(4, 15, captions_.userdate0, r["EXT1"], f8, leftW);
    pair(half, 15, captions_.userdate1, r["EXT2"], f8, rightW);
    const char *ext[] = {"EXTSTR1", "EXTSTR2", "EXTSTR3", "EXTSTR4", "EXTSTR5"};
    for (int i = 0; i < 5; ++i)
        pair(4, 16 + i, captions_.userfld[size_t(i)], r[ext[i]], f8, photoLeft - 8);
    pair(4, 21, U("등록일 :"), r["WDATE"], f8, leftW);
    pair(half, 21, U("수정일 :"), r["EDATE"], f8, rightW);
    b.Picture(QRectF(photoLeft, 6, 185, 200), LoadContactPhoto(photoFolder_, r["PICTURE"]), true);
    b.Rich(QRectF(photoLeft, 212, 185, 250), StoredRichText(r["CONCERNS"], face, 8));

    Band &familyHead = out.emplace_back(width, 28);
    familyHead.TextAt(4, 6, U("가족사항"), f14b);
    // Calling an empty std::function throws, so without a family source the list is simply empty
    // and the heading stands alone.
    const ContactRows family = family_ ? family_(r["OID"]) : ContactRows();
    for (const ContactRow &m : family) {
        Band &row = out.emplace_back(width, 20);
        row.Box(QRectF(0, 0, width, 20), Qt::black, 0.5);
        const std::pair<double, QString> cells[] = {{4, m["CONCERN"]},   {110, m["NAME"]},     {230, m["EXT1"]},
                                                    {380, m["JUMINNO"]}, {520, m["BIRTHDAY"]}, {620, m["BIRTHCHK"]}};
        for (const auto &[x, text] : cells)
            row.Text(QRectF(x, 0, 100, 20), text, f8, Qt::AlignLeft | Qt::AlignVCenter);
    }
    Band &memoHead = out.emplace_back(width, 28);
    memoHead.TextAt(4, 6, QStringLiteral("MEMO"), f14b);
    // The box is at most 605 px wide and narrower on narrow paper. The text keeps 2 px from the
    // frame on all sides, hence 601 and 364 against 605 and 368.
    Band &memo = out.emplace_back(width, 372);
    memo.Box(QRectF(0, 0, std::min(605.0, width), 368), Qt::black, 1);
    memo.Rich(QRectF(2, 2, std::min(601.0, width - 4), 364), StoredRichText(r["MEMO"], face, 9));
}
