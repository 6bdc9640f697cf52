// The RTF reader and writer of the memo columns: a table of samples for each part of the
// subset, a real rich-edit memo, the round trip document -> RTF -> document, and a seeded
// loop of mutated inputs that must neither crash nor hang.
#include "core/text/Unrtf.h"

#include "TestSupport.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <random>

namespace {

// The sample tables hold UTF-8 char literals, so each one is decoded here before a comparison; the
// readers take and return QString, and Korean text would not survive a Latin-1 conversion.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Every fragment of the document as "text|flags", blocks separated by " / " and a list
// block marked "* ". Flags are b, i, u, the colour, the point size and the font family when
// set (the effective ones when `effective`: the document's own font stands in for unset ones).
QString Describe(const QTextDocument &doc, bool effective = false)
{
    // Blocks are walked in document order and an empty one still adds an entry, so "a", an empty
    // paragraph and "b" come out as "a /  / b" with two blanks between the slashes.
    QStringList blocks;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QStringList runs;
        // A fragment is a stretch of text with one character format. Neighbours of equal format
        // are one fragment, so the count of " + " parts shows where the format changes, not how
        // many control words the RTF held.
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fr = it.fragment();
            const QTextCharFormat f = fr.charFormat();
            QStringList flags;
            if (f.fontWeight() >= QFont::DemiBold)
                flags << QStringLiteral("b");
            if (f.fontItalic())
                flags << QStringLiteral("i");
            if (f.fontUnderline())
                flags << QStringLiteral("u");
            // An unset foreground still returns a brush with a colour, so the property itself is
            // asked for; without that, text with no colour of its own would read as coloured.
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                flags << f.foreground().color().name();
            // Zero stands for "no size set". It gives no flag unless `effective` puts the
            // document's default size in its place.
            double size = f.fontPointSize();
            if (effective && size <= 0)
                size = doc.defaultFont().pointSizeF();
            if (size > 0)
                flags << QStringLiteral("%1pt").arg(size);
            QStringList families = f.fontFamilies().toStringList();
            if (effective && families.isEmpty())
                families << doc.defaultFont().family();
            if (!families.isEmpty())
                flags << families.first();
            QString text = fr.text();
            // A line break inside a paragraph is U+2028 in the block's text. Spelled as "<br>" it
            // stays visible and distinct from " / ", which marks a new block.
            text.replace(QChar(QChar::LineSeparator), QStringLiteral("<br>"));
            // The flags were appended in a fixed order, which the expected strings must follow:
            // bold, italic and 20 points read "a|b,i,20pt". Text without flags gets no bar.
            runs << (flags.isEmpty() ? text : text + QLatin1Char('|') + flags.join(QLatin1Char(',')));
        }
        blocks << (block.textList() ? QStringLiteral("* ") : QString()) + runs.join(QStringLiteral(" + "));
    }
    return blocks.join(QStringLiteral(" / "));
}

// Reads into a fresh document and describes only what the RTF set itself. The default font, which
// may differ between machines, therefore never appears in an expected string.
QString Read(const QString &rtf)
{
    QTextDocument doc;
    RtfToDocument(rtf, doc);
    return Describe(doc);
}

// One input with two expectations, because the plain text reader and the document reader are
// checked separately on the same RTF.
struct Sample
{
    const char *name;
    const char *rtf;
    const char *plain;     // RtfToPlainText
    // In the notation of Describe with `effective` off: a property the RTF leaves unset must not
    // be listed.
    const char *described; // Describe of the document
};

// A memo as the Windows rich edit streams it out: code page 949, a Korean font, a colour
// table, a generator stamp, a bulleted bold red line and an empty paragraph.
const char *kRichEditMemo =
    "{\\rtf1\\ansi\\ansicpg949\\deff0\\deflang1033\\deflangfe1042"
    "{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}{\\f1\\fnil\\fcharset2 Symbol;}}\r\n"
    "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
    "{\\*\\generator Msftedit 5.41.21.2510;}\\viewkind4\\uc1\\pard\\lang1042\\f0\\fs18 \\'c8\\'b8\\'c0\\'c7\\par\r\n"
    "{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1\\pnindent0{\\pntxtb\\'b7}}\\fi-720\\li720\\b\\cf1 \\'c1\\'df\\'bf\\'e4\\b0\\cf0\\par\r\n"
    "\\pard\\par\r\n"
    "}\r\n";

const Sample kSamples[] = {
    {"plain ascii", "{\\rtf1 Hello\\par}", "Hello", "Hello"},
    {"bold on and off", "{\\rtf1 a\\b b\\b0 c}", "abc", "a + b|b + c"},
    {"italic", "{\\rtf1 \\i x\\i0 y}", "xy", "x|i + y"},
    {"underline ended by ulnone", "{\\rtf1 \\ul x\\ulnone y}", "xy", "x|u + y"},
    {"underline ended by ul0", "{\\rtf1 \\ul x\\ul0 y}", "xy", "x|u + y"},
    {"colour table and cf", "{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\\cf2 b\\cf1 r\\cf0 a}",
     "bra", "b|#0000ff + r|#ff0000 + a"},
    {"colour index beyond the table", "{\\rtf1{\\colortbl ;\\red1\\green2\\blue3;}\\cf9 x}", "x", "x"},
    {"font table with a CP949 name, size", "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}{\\f1 Arial;}}\\f1\\fs28 x\\f0\\fs20 y}",
     "xy", "x|14pt,Arial + y|10pt,굴림"},
    {"font entries without groups", "{\\rtf1{\\fonttbl\\f0 Courier;\\f1 Arial;}\\f1 x}", "x", "x|Arial"},
    // Associated formatting of double-byte text, as Word writes it: it counts after \dbch only.
    {"associated bold, italic, underline of double-byte text",
     "{\\rtf1 {\\dbch\\ab\\ai\\aul \\'b0\\'a1}{\\loch\\ab x}{\\dbch\\ab\\ab0 \\'b3\\'aa}}", "가x나",
     "가|b,i,u + x나"},
    {"associated bold of right-to-left text is not the Korean text's", "{\\rtf1 {\\rtlch\\ab \\ltrch\\dbch \\'b0\\'a1}}",
     "가", "가"},
    {"plain resets character format", "{\\rtf1 \\b\\i\\fs40 a\\plain b}", "ab", "a|b,i,20pt + b"},
    {"CP949 escapes", "{\\rtf1 \\'c7\\'d1\\'b1\\'db \\'8c\\'63}", "한글 똠", "한글 똠"},
    // Other writers escape only the bytes above 0x7F: a trail byte in the letter range is
    // left literal, and the lead byte waits for it.
    {"CP949 trail bytes left literal", "{\\rtf1 \\'8cc\\'c1d}", "똠햏", "똠햏"},
    {"CP949 literal trail byte then text", "{\\rtf1 \\'8cc x\\'b0\\'a1y}", "똠 x가y", "똠 x가y"},
    {"a lead byte before a blank keeps the blank", "{\\rtf1 a\\'8c b}", "a b", "a b"},
    {"upper-case hex", "{\\rtf1 \\'C7\\'D1}", "한", "한"},
    {"unicode with one fallback", "{\\rtf1\\uc1 \\u54620?\\u44544?}", "한글", "한글"},
    {"unicode with two fallback bytes", "{\\rtf1\\uc2 \\u54620\\'c7\\'d1 x}", "한 x", "한 x"},
    {"unicode without fallback", "{\\rtf1\\uc0 \\u54620 x}", "한x", "한x"},
    {"negative unicode", "{\\rtf1\\uc1 \\u-1280?}", "\xef\xac\x80", "\xef\xac\x80"},
    {"uc is kept per group", "{\\rtf1\\uc1{\\uc0 \\u44032}\\u44032?}", "가가", "가가"},
    {"nested groups", "{\\rtf1 a{\\b b{\\i c}d}e}", "abcde", "a + b|b + c|b,i + d|b + e"},
    {"unknown ignorable destination", "{\\rtf1{\\*\\generator Riched20 10.0;}abc}", "abc", "abc"},
    {"unknown ignorable with nested groups", "{\\rtf1{\\*\\whatever {\\b deep} text}x}", "x", "x"},
    {"known skipped destinations", "{\\rtf1{\\info{\\title T}{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\*\\fldinst HYPERLINK}{\\fldrslt link}}",
     "link", "link"},
    {"unknown control words are ignored", "{\\rtf1 \\lang1042\\fi-720\\li720\\sa200 x}", "x", "x"},
    {"paragraphs, line breaks and tabs", "{\\rtf1 a\\par b\\line c\\tab d\\par}", "a\nb\nc\td", "a / b<br>c\td"},
    {"an empty paragraph between two", "{\\rtf1 a\\par\\par b\\par}", "a\n\nb", "a /  / b"},
    {"escaped symbols", "{\\rtf1 \\{x\\}\\\\ a\\~b c\\_d e\\-f}", "{x}\\ a\xc2\xa0" "b c-d ef", "{x}\\ a\xc2\xa0" "b c-d ef"},
    {"typographic symbols", "{\\rtf1 \\bullet\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote}",
     "\xe2\x80\xa2\xe2\x80\x94\xe2\x80\x93\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d",
     "\xe2\x80\xa2\xe2\x80\x94\xe2\x80\x93\xe2\x80\x98\xe2\x80\x99\xe2\x80\x9c\xe2\x80\x9d"},
    {"backslash and line end is a paragraph", "{\\rtf1 a\\\nb}", "a\nb", "a / b"},
    {"line ends of the file carry nothing", "{\\rtf1 a\r\nb}", "ab", "ab"},
    {"bullets until pard", "{\\rtf1{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}a\\par{\\pntext\\'b7\\tab}b\\par\\pard c\\par}",
     "a\nb\nc", "* a / * b / c"},
    {"list bullets by ls", "{\\rtf1{\\listtext \\'b7\\tab}\\ls1 a\\par\\pard b}", "a\nb", "* a / b"},
    {"numbered paragraphs are no bullets", "{\\rtf1{\\*\\pn\\pnlvlbody\\pndec}a\\par}", "a", "a"},
    {"a real rich-edit memo", kRichEditMemo, "회의\n중요\n",
     "회의|9pt,굴림 / * 중요|b,#ff0000,9pt,굴림 / "},
    {"plain text, not RTF", "hello\r\nworld", "hello\nworld", "hello / world"},
    {"plain Korean text", "회의 메모\n둘째 줄", "회의 메모\n둘째 줄", "회의 메모 / 둘째 줄"},
    {"leading blanks before rtf", "  \r\n{\\rtf1 x}", "x", "x"},
    {"rtf not at the start is text", "x{\\rtf1 y}", "x{\\rtf1 y}", "x{\\rtf1 y}"},
    {"empty text", "", "", ""},
    {"broken: no closing brace", "{\\rtf1 abc\\b def", "abcdef", "abc + def|b"},
    {"broken: text after the outer group", "{\\rtf1 a}}}b", "a", "a"},
    {"broken: bad hex escape", "{\\rtf1 \\'zz x}", "zz x", "zz x"},
    {"broken: backslash at the end", "{\\rtf1 x\\", "x", "x"},
    {"broken: escape cut in half", "{\\rtf1 x\\'c", "x", "x"},
    {"broken: huge parameter", "{\\rtf1 \\fs99999999999999999 x\\cf99999999999 y}", "xy", "xy|1638pt"},
    {"broken: overlong control word", "{\\rtf1 \\abcdefghijklmnopqrstuvwxyzabcdefghijklmnop x}", "x", "x"},
};

TEST(RtfCodec, ReadsTheSubsetOfTheMemos)
{
    for (const Sample &s : kSamples) {
        // Puts the sample's name into a failure message, since all the samples share the two
        // expectations below.
        SCOPED_TRACE(s.name);
        const QString rtf = U(s.rtf);
        EXPECT_EQ(RtfToPlainText(rtf), U(s.plain));
        EXPECT_EQ(Read(rtf), U(s.described));
    }
}

TEST(RtfCodec, TellsRtfFromPlainText)
{
    // Blanks, tabs and line ends may precede the brace, but "{\rtf" itself must be unbroken: a
    // blank after the brace makes it plain text, and the version digit is not required.
    const struct
    {
        const char *text;
        bool rtf;
    } cases[] = {{"{\\rtf1}", true}, {" \t\r\n{\\rtf", true}, {"{\\rtf", true}, {"{\\rt", false},
                 {"rtf", false}, {"", false}, {"x{\\rtf1}", false}, {"{ \\rtf1}", false}};
    for (const auto &c : cases)
        EXPECT_EQ(IsRtfText(U(c.text)), c.rtf) << c.text;
}

TEST(RtfCodec, DeepNestingEndsAndKeepsTheTextAround)
{
    // Deep enough that a reader using one stack frame per group would risk running out of stack.
    // Only the text outside the nesting is checked, so the innermost "x" may be kept or dropped;
    // the "b" at the end shows that the closing braces were still matched.
    const int depth = 100000;
    const QString rtf = QStringLiteral("{\\rtf1 a") + QString(depth, QLatin1Char('{')) + QStringLiteral("x")
                        + QString(depth, QLatin1Char('}')) + QStringLiteral("b}");
    QElapsedTimer timer;
    timer.start();
    const QString plain = RtfToPlainText(rtf);
    EXPECT_LT(timer.elapsed(), 2000);
    EXPECT_TRUE(plain.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(plain.endsWith(QLatin1Char('b')));
}

// A document with every formatting the memo editor offers.
void BuildRichDocument(QTextDocument &doc)
{
    // A named font and size give the runs that set neither a definite effective value, which the
    // round trip test copies to the second document.
    doc.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    QTextCursor c(&doc);
    // Passed explicitly where text should be unformatted: insertText without a format would take
    // on the format at the cursor, such as the one of the run before.
    QTextCharFormat plain;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italicRed;
    italicRed.setFontItalic(true);
    italicRed.setForeground(QColor(200, 10, 20));
    QTextCharFormat underlineBig;
    underlineBig.setFontUnderline(true);
    underlineBig.setFontPointSize(16);
    QTextCharFormat family;
    family.setFontFamilies({QStringLiteral("Courier New")});
    family.setForeground(QColor(0, 0, 255));

    c.insertText(U("회의 "), plain);
    c.insertText(U("중요"), bold);
    c.insertText(U(" 빨강"), italicRed);
    c.insertText(QStringLiteral(" big"), underlineBig);
    c.insertBlock();
    // The separator keeps both halves in one block, and the braces and backslash are characters
    // RTF must escape, so this run fails if the writer emits any of them raw.
    c.insertText(QStringLiteral("tab\there") + QChar(QChar::LineSeparator) + QStringLiteral("next {x} \\y"), family);
    c.insertBlock();
    // Makes the cursor's current block the first list item. The plain insertBlock below inherits
    // the list, so the next line becomes the second item.
    c.createList(QTextListFormat::ListDisc);
    c.insertText(U("첫째 항목 똠"), plain);
    c.insertBlock();
    c.insertText(U("둘째 ") + QString::fromUtf8("\xf0\x9f\x98\x80 \xe0\xb8\x81"), bold);
    // An explicit empty block format takes the new paragraph out of the list, which insertBlock()
    // alone would continue.
    c.insertBlock(QTextBlockFormat());
    c.insertText(QStringLiteral("after the list"), plain);
}

TEST(RtfCodec, RoundTripKeepsTextAndFormatting)
{
    QTextDocument doc;
    BuildRichDocument(doc);
    ASSERT_TRUE(doc.begin().next().next().textList()); // the fixture really has a list

    const QString rtf = DocumentToRtf(doc);
    EXPECT_TRUE(IsRtfText(rtf));
    // The stored form is plain ASCII: Korean as CP949 escapes, the rest as \u.
    for (QChar ch : rtf)
        ASSERT_LT(ch.unicode(), 0x80) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\'c8\\'b8\\'c0\\'c7"))); // 회의
    // U+1F600 is the pair D83D DE00. D83D is 55357, and as the signed 16-bit number RTF uses that
    // is 55357 - 65536 = -10179; the "?" is the fallback for readers without Unicode.
    EXPECT_TRUE(rtf.contains(QStringLiteral("\\u-10179?")));           // the emoji's first half

    QTextDocument back;
    // Both documents need the same default font: the effective description fills unset sizes and
    // families from it, so a run with no font and one where the RTF spells out the default compare
    // equal.
    back.setDefaultFont(doc.defaultFont());
    RtfToDocument(rtf, back);
    EXPECT_EQ(Describe(back, true), Describe(doc, true));
    // toPlainText turns line breaks and paragraph ends alike into "\n", so this checks the
    // characters, while Describe above tells the two breaks apart.
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());

    // Writing the read document gives the same RTF again.
    EXPECT_EQ(DocumentToRtf(back), rtf);
}

TEST(RtfCodec, RoundTripOfEmptyAndPlainDocuments)
{
    // The edge cases are no text, which is still one block, and "\n\n", which is three empty
    // blocks; a lost or added final paragraph changes the count.
    for (const QString &text : {QString(), QStringLiteral("one line"), U("두 줄\n둘째"), QStringLiteral("\n\n")}) {
        QTextDocument doc;
        doc.setPlainText(text);
        QTextDocument back;
        RtfToDocument(DocumentToRtf(doc), back);
        EXPECT_EQ(back.toPlainText(), text);
        // Needed besides the text, since a paragraph read back as a line break would give the same
        // plain text with fewer blocks.
        EXPECT_EQ(back.blockCount(), doc.blockCount());
    }
}

// Mutations of the samples: flipped bytes, inserted RTF syntax, cut and repeated pieces and
// splices of two samples. Each input must be read without crash, in time, and no reading
// may produce more text than its input has characters.
TEST(RtfCodec, MutatedInputsNeverCrashOrHang)
{
    QStringList corpus;
    for (const Sample &s : kSamples)
        corpus << U(s.rtf);
    {
        QTextDocument doc;
        BuildRichDocument(doc);
        corpus << DocumentToRtf(doc);
    }
    const QString alphabet = QStringLiteral("{}\\'*;-?0123456789abcdefuclrpnbitx \r\n") + U("한글");
    // A fixed seed, so a failing input comes up again on the next run of the same build. Adding a
    // sample changes the corpus size and with it the whole sequence of inputs.
    std::mt19937 rng(19);
    // Gives 0 to n - 1, and 0 for an empty range, so picks from an emptied input need no check of
    // their own.
    auto pick = [&](int n) { return int(rng() % unsigned(std::max(1, n))); };

    const int iterations = 1000000;
    QElapsedTimer timer;
    timer.start();
    qint64 longest = 0;
    for (int n = 0; n < iterations; ++n) {
        QString input = corpus.at(pick(int(corpus.size())));
        const int edits = 1 + pick(4);
        for (int e = 0; e < edits; ++e) {
            // The position may equal the length, which lets insertions append; overwriting a
            // character has to clamp it to the last one.
            const int at = pick(int(input.size()) + 1);
            switch (pick(6)) {
            case 0:
                // Earlier edits can leave nothing, and the clamped index would then be -1. The new
                // value is any 16-bit unit, including half of a surrogate pair.
                if (!input.isEmpty())
                    input[std::min(at, int(input.size()) - 1)] = QChar(char16_t(rng() & 0xFFFF));
                break;
            case 1:
                input.insert(at, alphabet.at(pick(int(alphabet.size()))));
                break;
            case 2:
                input.remove(at, pick(8));
                break;
            case 3:
                input.insert(at, input.mid(pick(int(input.size())), pick(16)));
                break;
            case 4: {
                const QString &other = corpus.at(pick(int(corpus.size())));
                // Joins the head of this input to the tail of another sample, which leaves groups,
                // escapes or tables cut at any point.
                input = input.left(at) + other.mid(pick(int(other.size())));
                break;
            }
            default:
                // Opens two groups it never closes, raises the number of fallback characters to
                // skip to nine and ends in a hex escape without digits, so whatever follows is
                // read in that state.
                input.insert(at, QStringLiteral("{\\*\\x{\\u-1\\uc9\\'"));
                break;
            }
        }
        // Edits often destroy the header, and the input is then read as plain text. Every seventh
        // input gets the header back, so that damaged bodies keep reaching the RTF parser.
        if (n % 7 == 0 && !input.startsWith(QLatin1String("{\\rtf")))
            input.prepend(QStringLiteral("{\\rtf1 "));
        const QString plain = RtfToPlainText(input);
        ASSERT_LE(plain.size(), input.size()) << input.toStdString();
        // Building documents costs far more than plain reading, so only 500 of the million inputs
        // take this path.
        if (n % 2000 == 0) {
            QTextDocument doc;
            RtfToDocument(input, doc);
            QTextDocument again;
            // However broken the input, the text read from it must survive being written and read
            // again. Formatting is not compared here.
            RtfToDocument(DocumentToRtf(doc), again);
            ASSERT_EQ(again.toPlainText(), doc.toPlainText()) << input.toStdString();
        }
        longest = std::max<qint64>(longest, input.size());
    }
    RecordProperty("elapsed_ms", int(timer.elapsed()));
    EXPECT_GT(longest, 0);
}

} // namespace
