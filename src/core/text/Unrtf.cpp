/*
 * Turns stored memo text, RTF or plain, into a formatted document or bare text, and writes a
 * document back as RTF. Reading goes through ParseStored, which hands RTF to RtfReader and splits
 * other text at its line ends; both give a ParsedRtf, which RtfToDocument and RtfToPlainText walk
 * paragraph by paragraph. Malformed input raises no error: the reader returns what it could make
 * of it. DocumentToRtf goes over the document twice, because the font and colour tables stand in
 * front of the text that refers to them.
 */
#include "core/text/Unrtf.h"

#include "core/text/Uncodec.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QVector>

#include <optional>

namespace {

// ---------------------------------------------------------------------------------------
// What the reader makes of a text: paragraphs of formatted runs, with the two tables.

struct CharFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = -1;  // index into the font table; -1 the document's own font
    int size = 0;   // half-points; 0 the document's own size
    int colour = -1; // index into the colour table (\cf); -1 the automatic colour

    // Append compares formats with this to decide whether new text joins the last run, so a field
    // added above takes part without further code.
    bool operator==(const CharFormat &) const = default;
};

// Text of one format throughout. Runs are never stored empty, so a paragraph without runs is a
// blank line.
struct Run
{
    QString text;
    CharFormat format;
};

struct Paragraph
{
    bool bullet = false;
    QVector<Run> runs;
};

// Fonts are keyed by number because \f numbers may have gaps; colours go by position. The runs
// hold only indices, looked up later in ToQtFormat, so a run may name an entry that the tables
// lack.
struct ParsedRtf
{
    QHash<int, QString> fonts;
    QVector<std::optional<QColor>> colours; // an entry without components is automatic
    QVector<Paragraph> paragraphs;
};

// Where the content of the current group goes. Nested groups inherit it, so everything inside a
// skipped group is skipped as well.
enum class Destination { Text, FontTable, ColourTable, BulletDefinition, Skip };

// Associated formatting: LibreOffice and Word mark the bold, italic or underline of the
// double-byte (Korean) text of a run with \ab, \ai, \aul after \dbch, apart from the \b, \i,
// \ul of the Latin text of the same run.
struct AssociatedFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// What a closing brace restores: OpenGroup pushes a copy and CloseGroup drops it. The bullet flag
// is kept in the reader instead, because it is set inside a \pn group and has to outlast it.
struct GroupState
{
    CharFormat format;
    AssociatedFormat dbchFormat; // what \ab, \ai, \aul set for the double-byte text
    bool dbch = false;           // the text that follows is double-byte text (\dbch)
    bool associatedToDbch = false; // the last font-class word was \dbch, so \ab... are for it
    int unicodeSkip = 1;
    Destination destination = Destination::Text;
};

// The groups a memo really nests are a handful deep; deeper input is read as skipped text,
// so a hostile blob cannot make the stack grow without bound.
constexpr int kMaxDepth = 200;
constexpr int kMaxWordLength = 32;
// Leaves room for one more digit in qint64 before the value is capped again, and the capped value
// fits an int in either sign.
constexpr qint64 kMaxParameter = 1'000'000'000;

// Groups whose content is not memo text. "pntext" and "listtext" hold a written-out bullet or
// number for readers without list support; showing it would double the bullet that the document's
// list draws.
bool IsSkippedDestination(const QString &word)
{
    static const QStringList skipped = {
        QStringLiteral("pntext"),     QStringLiteral("listtext"),     QStringLiteral("stylesheet"),
        QStringLiteral("info"),       QStringLiteral("pict"),         QStringLiteral("object"),
        QStringLiteral("header"),     QStringLiteral("headerl"),      QStringLiteral("headerr"),
        QStringLiteral("headerf"),    QStringLiteral("footer"),       QStringLiteral("footerl"),
        QStringLiteral("footerr"),    QStringLiteral("footerf"),      QStringLiteral("footnote"),
        QStringLiteral("annotation"), QStringLiteral("fldinst"),      QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("revtbl"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),  QStringLiteral("filetbl"),      QStringLiteral("themedata"),
        QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"), QStringLiteral("datastore"),
        QStringLiteral("xmlnstbl"),   QStringLiteral("nonshppict"),   QStringLiteral("shp"),
        QStringLiteral("pntxta"),     QStringLiteral("pntxtb"),       QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),    QStringLiteral("author"),       QStringLiteral("operator"),
        QStringLiteral("title"),      QStringLiteral("subject"),      QStringLiteral("comment"),
    };
    return skipped.contains(word);
}

QString CleanRunText(const QString &text);

// Good for one Read, which moves the result out, and the text must outlive the reader, as only a
// reference is held. Bytes from \'xx gather in bytes_ because a syllable needs two of them. They
// are flushed before a control word or brace takes effect, so they get the format and destination
// in force when they were read.
class RtfReader
{
public:
    explicit RtfReader(const QString &text) : in_(text) {}

    ParsedRtf Read()
    {
        // The first paragraph and a base state exist before any input, so State() and
        // paragraphs.last() have something to return even for text outside a group. The outer RTF
        // group becomes the second state.
        out_.paragraphs.push_back({});
        stack_.push_back({});
        const qsizetype n = in_.size();
        // Leading blanks before "{\rtf" are allowed.
        while (pos_ < n && in_.at(pos_).isSpace())
            ++pos_;
        while (pos_ < n && !finished_) {
            const QChar c = in_.at(pos_);
            if (c == QLatin1Char('{')) {
                ++pos_;
                OpenGroup();
            } else if (c == QLatin1Char('}')) {
                ++pos_;
                CloseGroup();
            } else if (c == QLatin1Char('\\')) {
                ++pos_;
                ReadControl();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++pos_; // line ends of the file carry no meaning
            } else {
                ++pos_;
                groupStart_ = false;
                PlainChar(c);
            }
        }
        // Bytes can still be pending when the input ends without its closing brace. The last
        // paragraph also needs its bullet set here, as no paragraph mark may have followed it.
        FlushBytes();
        out_.paragraphs.last().bullet = bullet_;
        // The paragraph mark after the last paragraph opens no paragraph of its own.
        if (out_.paragraphs.size() > 1 && out_.paragraphs.last().runs.isEmpty())
            out_.paragraphs.removeLast();
        return std::move(out_);
    }

private:
    GroupState &State() { return stack_.last(); }

    void OpenGroup()
    {
        FlushBytes();
        skipLeft_ = 0;
        // Groups beyond the limit are only counted, not pushed. CloseGroup counts them down again,
        // so each brace still meets its partner and no state is dropped that was never stored.
        if (overflow_ > 0 || stack_.size() >= kMaxDepth) {
            ++overflow_;
            return;
        }
        stack_.push_back(stack_.last());
        groupStart_ = true;
        ignorable_ = false;
    }

    void CloseGroup()
    {
        FlushBytes();
        skipLeft_ = 0;
        groupStart_ = false;
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        // A font entry may end at its brace without a semicolon; a name still pending is stored
        // then. After a semicolon the name is already empty, so nothing is stored twice.
        if (State().destination == Destination::FontTable)
            EndFontEntry(!fontName_.trimmed().isEmpty());
        stack_.removeLast();
        // The outer group closed: whatever follows is not part of the text.
        if (stack_.size() <= 1) {
            // A closing brace without an open group removes the base state itself; a new one goes
            // in so that State() never faces an empty stack.
            if (stack_.isEmpty())
                stack_.push_back({});
            finished_ = true;
        }
    }

    // Reads what follows a backslash: a word with an optional number, a byte in hex, or a single
    // symbol. "\li-360" gives the word "li" with -360, and "\b0" gives "b" with 0.
    void ReadControl()
    {
        const qsizetype n = in_.size();
        if (pos_ >= n)
            return;
        const QChar c = in_.at(pos_);
        if (IsAsciiLetter(c)) {
            QString word;
            while (pos_ < n && IsAsciiLetter(in_.at(pos_))) {
                // One letter more than the limit is kept, so that the check below can tell a word
                // that is too long from one of exactly 32 letters. The rest is read past.
                if (word.size() < kMaxWordLength + 1)
                    word.append(in_.at(pos_));
                ++pos_;
            }
            bool hasParameter = false;
            bool negative = false;
            qint64 parameter = 0;
            // A hyphen is a sign only in front of a digit. In "\b-x" it stays in the input, and
            // "-x" is read as text.
            if (pos_ < n && in_.at(pos_) == QLatin1Char('-') && pos_ + 1 < n && in_.at(pos_ + 1).isDigit()) {
                negative = true;
                ++pos_;
            }
            while (pos_ < n && in_.at(pos_) >= QLatin1Char('0') && in_.at(pos_) <= QLatin1Char('9')) {
                hasParameter = true;
                parameter = std::min(kMaxParameter, parameter * 10 + (in_.at(pos_).unicode() - '0'));
                ++pos_;
            }
            if (pos_ < n && in_.at(pos_) == QLatin1Char(' '))
                ++pos_; // the delimiter belongs to the control word
            // The empty word matches no keyword, but as the first word after \* it still gets its
            // group skipped.
            if (word.size() > kMaxWordLength)
                word.clear(); // no word of ours is that long
            ControlWord(word, hasParameter, int(negative ? -parameter : parameter));
            return;
        }
        ++pos_;
        if (c == QLatin1Char('\'')) {
            int value = 0;
            int digits = 0;
            // With fewer than two hex digits no byte is added, though a digit already read is used
            // up.
            while (digits < 2 && pos_ < n && IsHexDigit(in_.at(pos_))) {
                value = value * 16 + HexValue(in_.at(pos_));
                ++pos_;
                ++digits;
            }
            groupStart_ = false;
            if (digits == 2)
                Byte(char(value));
            return;
        }
        // Leaves groupStart_ set, so the word after \* still counts as the first of its group and
        // can name a destination.
        if (c == QLatin1Char('*')) {
            if (groupStart_)
                ignorable_ = true;
            return;
        }
        groupStart_ = false;
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            PlainChar(c);
        else if (c == QLatin1Char('~'))
            Symbol(QChar(0x00A0));
        else if (c == QLatin1Char('_'))
            Symbol(QLatin1Char('-'));
        else if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            ControlWord(QStringLiteral("par"), false, 0);
        // \- (optional hyphen), \| and \: carry nothing we show.
    }

    // Applies one word to the current group. A skipped group ignores it; the first word of a group
    // may choose the destination; after that the destination decides how the word is read, and
    // only in Text can it change the format or add characters.
    void ControlWord(const QString &word, bool hasParameter, int parameter)
    {
        FlushBytes();
        const bool atStart = groupStart_;
        const bool ignorable = ignorable_;
        groupStart_ = false;
        ignorable_ = false;
        GroupState &s = State();

        if (s.destination == Destination::Skip)
            return;

        // Destination words count only here. A group that opens with ordinary formatting, such as
        // "{\b text}", passes all these checks and has its word applied further down.
        if (atStart) {
            if (word == QLatin1String("fonttbl")) {
                s.destination = Destination::FontTable;
                fontEntry_ = -1;
                fontName_.clear();
                return;
            }
            if (word == QLatin1String("colortbl")) {
                s.destination = Destination::ColourTable;
                ResetColourEntry();
                return;
            }
            if (word == QLatin1String("pn")) {
                s.destination = Destination::BulletDefinition;
                return;
            }
            if (IsSkippedDestination(word)) {
                s.destination = Destination::Skip;
                return;
            }
            if (ignorable && !IsKnownWord(word)) {
                s.destination = Destination::Skip;
                return;
            }
        }

        // A switch without a number turns on: "\b" gives 1, "\b0" gives 0.
        const int on = hasParameter ? parameter : 1;
        switch (s.destination) {
        case Destination::FontTable:
            // In "{\f2\fnil Name;}" this notes number 2, and the semicolon then stores "Name"
            // under it. A name left unfinished before a new \f is dropped.
            if (word == QLatin1String("f")) {
                EndFontEntry(false);
                fontEntry_ = parameter;
            }
            return;
        case Destination::ColourTable:
            // One component is enough to make the entry a real colour; those not given stay 0.
            if (word == QLatin1String("red"))
                colourParts_[0] = std::clamp(parameter, 0, 255), colourSet_ = true;
            else if (word == QLatin1String("green"))
                colourParts_[1] = std::clamp(parameter, 0, 255), colourSet_ = true;
            else if (word == QLatin1String("blue"))
                colourParts_[2] = std::clamp(parameter, 0, 255), colourSet_ = true;
            return;
        case Destination::BulletDefinition:
            if (word == QLatin1String("pnlvlblt"))
                bullet_ = true;
            return;
        case Destination::Skip:
            return;
        case Destination::Text:
            break;
        }

        if (word == QLatin1String("par") || word == QLatin1String("row") || word == QLatin1String("sect")
            || word == QLatin1String("page")) {
            NewParagraph();
        } else if (word == QLatin1String("line")) {
            Symbol(QChar(QChar::LineSeparator));
        } else if (word == QLatin1String("tab") || word == QLatin1String("cell")) {
            Symbol(QLatin1Char('\t'));
        } else if (word == QLatin1String("pard")) {
            bullet_ = false;
        } else if (word == QLatin1String("ls")) {
            // The list table is a skipped destination, so the kind of list is not known here and
            // any list number above 0 shows as a bullet.
            if (parameter > 0)
                bullet_ = true;
        } else if (word == QLatin1String("b")) {
            s.format.bold = on != 0;
        } else if (word == QLatin1String("i")) {
            s.format.italic = on != 0;
        } else if (word == QLatin1String("ul") || word == QLatin1String("uld") || word == QLatin1String("uldb")
                   || word == QLatin1String("ulw") || word == QLatin1String("uldash")) {
            s.format.underline = on != 0;
        } else if (word == QLatin1String("ulnone")) {
            s.format.underline = false;
        } else if (word == QLatin1String("dbch")) {
            // Two separate facts: dbch tells which text follows, associatedToDbch tells whom the
            // next \ab, \ai or \aul is meant for. \rtlch and \ltrch change only the second.
            s.dbch = true;
            s.associatedToDbch = true;
        } else if (word == QLatin1String("loch") || word == QLatin1String("hich")) {
            s.dbch = false;
            s.associatedToDbch = false;
        } else if (word == QLatin1String("rtlch") || word == QLatin1String("ltrch")) {
            s.associatedToDbch = false;
        } else if (word == QLatin1String("ab")) {
            if (s.associatedToDbch)
                s.dbchFormat.bold = on != 0;
        } else if (word == QLatin1String("ai")) {
            if (s.associatedToDbch)
                s.dbchFormat.italic = on != 0;
        } else if (word == QLatin1String("aul") || word == QLatin1String("auld") || word == QLatin1String("auldb")
                   || word == QLatin1String("aulw")) {
            if (s.associatedToDbch)
                s.dbchFormat.underline = on != 0;
        } else if (word == QLatin1String("aulnone")) {
            if (s.associatedToDbch)
                s.dbchFormat.underline = false;
        } else if (word == QLatin1String("cf")) {
            s.format.colour = std::max(0, parameter);
        } else if (word == QLatin1String("f")) {
            s.format.font = std::max(0, parameter);
        } else if (word == QLatin1String("fs")) {
            // Half-points: "\fs24" is 12 points. No number, zero or a negative one goes back to
            // the document's own size; the cap of 3276 is 1638 points.
            s.format.size = hasParameter && parameter > 0 ? std::min(parameter, 3276) : 0;
        } else if (word == QLatin1String("plain")) {
            s.format = CharFormat();
            s.dbchFormat = AssociatedFormat();
        } else if (word == QLatin1String("uc")) {
            s.unicodeSkip = std::clamp(parameter, 0, 16);
        } else if (word == QLatin1String("u")) {
            Symbol(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter)));
            skipLeft_ = s.unicodeSkip;
        } else if (word == QLatin1String("bullet")) {
            Symbol(QChar(0x2022));
        } else if (word == QLatin1String("emdash")) {
            Symbol(QChar(0x2014));
        } else if (word == QLatin1String("endash")) {
            Symbol(QChar(0x2013));
        } else if (word == QLatin1String("lquote")) {
            Symbol(QChar(0x2018));
        } else if (word == QLatin1String("rquote")) {
            Symbol(QChar(0x2019));
        } else if (word == QLatin1String("ldblquote")) {
            Symbol(QChar(0x201C));
        } else if (word == QLatin1String("rdblquote")) {
            Symbol(QChar(0x201D));
        } else if (word == QLatin1String("emspace") || word == QLatin1String("enspace")) {
            Symbol(QLatin1Char(' '));
        }
    }

    // Words that may open an ignorable group without making it skipped.
    static bool IsKnownWord(const QString &word)
    {
        return word == QLatin1String("pn") || word == QLatin1String("fldrslt");
    }

    void PlainChar(QChar c)
    {
        if (overflow_ > 0)
            return;
        // Writers that escape only bytes above 0x7F leave a double-byte character's ASCII
        // trail byte as it is: "\'8cc" is the two bytes 8C 63, one syllable.
        if (skipLeft_ == 0 && AwaitsTrailByte() && IsAsciiTrailByte(c)) {
            bytes_.append(char(c.unicode()));
            awaitingTrail_ = false;
            return;
        }
        // Any other character ends the pending bytes. They are decoded first so that they stand
        // before it in the text.
        FlushBytes();
        if (skipLeft_ > 0) {
            --skipLeft_;
            return;
        }
        Append(QString(c));
    }

    // The collected bytes end in a lead byte of CP949 that still lacks its trail byte.
    bool AwaitsTrailByte() const { return awaitingTrail_; }

    // The trail bytes of CP949 below 0x80 are just the letters. A digit or blank after a lead byte
    // is therefore text of its own.
    static bool IsAsciiTrailByte(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    }

    void Symbol(QChar c)
    {
        if (overflow_ > 0)
            return;
        FlushBytes();
        skipLeft_ = 0;
        Append(QString(c));
    }

    void Byte(char b)
    {
        if (overflow_ > 0)
            return;
        if (skipLeft_ > 0) {
            --skipLeft_;
            return;
        }
        bytes_.append(b);
        const auto u = static_cast<unsigned char>(b);
        // A byte that completes a pair never opens a new one, whatever its value: for B0 A1 B0 the
        // flag goes true, false, true.
        awaitingTrail_ = !awaitingTrail_ && u >= 0x81 && u <= 0xFE;
    }

    void FlushBytes()
    {
        awaitingTrail_ = false;
        if (bytes_.isEmpty())
            return;
        const QString text = FromCp949(bytes_);
        bytes_.clear();
        Append(text);
    }

    // Plain characters, symbols and decoded bytes all reach the result through here, so a new
    // destination needs its case in this switch and in ControlWord.
    void Append(const QString &text)
    {
        GroupState &s = State();
        switch (s.destination) {
        case Destination::Text: {
            const QString clean = CleanRunText(text);
            // Text made only of removed characters must not leave an empty run: Read takes a last
            // paragraph without runs for the one opened by the final mark and drops it.
            if (clean.isEmpty())
                return;
            QVector<Run> &runs = out_.paragraphs.last().runs;
            CharFormat format = s.format;
            // The double-byte switches add to the Latin ones and do not replace them: after
            // "\b\dbch\ab0" the text is still bold.
            if (s.dbch) {
                format.bold = format.bold || s.dbchFormat.bold;
                format.italic = format.italic || s.dbchFormat.italic;
                format.underline = format.underline || s.dbchFormat.underline;
            }
            if (!runs.isEmpty() && runs.last().format == format)
                runs.last().text.append(clean);
            else
                runs.push_back({clean, format});
            return;
        }
        case Destination::FontTable:
            for (QChar c : text) {
                if (c == QLatin1Char(';'))
                    EndFontEntry(true);
                else if (fontName_.size() < 64)
                    fontName_.append(c);
            }
            return;
        case Destination::ColourTable:
            for (QChar c : text) {
                // Each semicolon closes one entry. ";\red255\green0\blue0;" gives entry 0 without
                // a colour and entry 1 red. An empty entry must still be stored, or the later ones
                // would move down by one.
                if (c == QLatin1Char(';')) {
                    if (out_.colours.size() < 1024)
                        out_.colours.push_back(colourSet_ ? std::optional<QColor>(QColor(colourParts_[0], colourParts_[1], colourParts_[2]))
                                                          : std::nullopt);
                    ResetColourEntry();
                }
            }
            return;
        case Destination::BulletDefinition:
        case Destination::Skip:
            return;
        }
    }

    // With named set, the gathered name is stored under the current number, and the number is
    // forgotten so that a second name cannot replace it. Without it only the name is cleared.
    // Beyond 1024 fonts nothing more is stored.
    void EndFontEntry(bool named)
    {
        if (named && fontEntry_ >= 0 && out_.fonts.size() < 1024)
            out_.fonts.insert(fontEntry_, fontName_.trimmed());
        if (named)
            fontEntry_ = -1;
        fontName_.clear();
    }

    void ResetColourEntry()
    {
        colourParts_[0] = colourParts_[1] = colourParts_[2] = 0;
        colourSet_ = false;
    }

    // The bullet state at the paragraph's end decides, since the words that set it come after the
    // previous mark. The new paragraph starts with the same state, because list formatting lasts
    // until \pard.
    void NewParagraph()
    {
        skipLeft_ = 0;
        out_.paragraphs.last().bullet = bullet_;
        out_.paragraphs.push_back({});
        out_.paragraphs.last().bullet = bullet_;
    }

    static bool IsAsciiLetter(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    }
    static bool IsHexDigit(QChar c)
    {
        const char16_t u = c.unicode();
        return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
    }
    static int HexValue(QChar c)
    {
        const char16_t u = c.unicode();
        if (u <= '9')
            return u - '0';
        // Setting bit 0x20 makes capitals small: 'C' is 0x43, becomes 0x63, and 0x63 - 0x61 + 10
        // is 12. Works only for characters that passed IsHexDigit.
        return (u | 0x20) - 'a' + 10;
    }

    const QString &in_;
    qsizetype pos_ = 0;
    ParsedRtf out_;
    QVector<GroupState> stack_;
    // Open groups beyond kMaxDepth; while it is above 0, PlainChar, Symbol and Byte drop what they
    // get.
    int overflow_ = 0;
    // True from an opening brace until the first text or word of the group.
    bool groupStart_ = false;
    bool ignorable_ = false;
    bool finished_ = false;
    bool bullet_ = false;
    int skipLeft_ = 0;
    QByteArray bytes_;
    bool awaitingTrail_ = false; // bytes_ ends in a CP949 lead byte without its trail byte
    int fontEntry_ = -1;
    QString fontName_;
    int colourParts_[3] = {0, 0, 0};
    bool colourSet_ = false;
};

// Characters a text run may not carry: control characters other than the tab, and the
// ones the text document reserves for its own structure. A paragraph separator inside a
// run becomes a line break.
QString CleanRunText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == QChar::ParagraphSeparator)
            out += QChar(QChar::LineSeparator);
        else if ((u < 0x20 && u != '\t') || u == 0xFDD0 || u == 0xFDD1 || u == QChar::ObjectReplacementCharacter
                 || u == 0x7F)
            continue;
        else
            out += c;
    }
    return out;
}

ParsedRtf ParseStored(const QString &stored)
{
    if (IsRtfText(stored))
        return RtfReader(stored).Read();
    // Plain text: one paragraph per line.
    ParsedRtf parsed;
    QString text = stored;
    // The pairs go first; otherwise "\r\n" would turn into two line ends and add a blank
    // paragraph. An empty text still gives one empty paragraph.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        Paragraph p;
        const QString clean = CleanRunText(line);
        if (!clean.isEmpty())
            p.runs.push_back({clean, CharFormat()});
        parsed.paragraphs.push_back(p);
    }
    return parsed;
}

// Sets only what the run asks for, so everything else follows the document's default font. An
// index without a table entry is passed over in the same way.
QTextCharFormat ToQtFormat(const ParsedRtf &parsed, const CharFormat &f)
{
    QTextCharFormat format;
    if (f.bold)
        format.setFontWeight(QFont::Bold);
    if (f.italic)
        format.setFontItalic(true);
    if (f.underline)
        format.setFontUnderline(true);
    // The division keeps the half: \fs21 is 10.5 points.
    if (f.size > 0)
        format.setFontPointSize(f.size / 2.0);
    if (f.font >= 0) {
        const auto it = parsed.fonts.constFind(f.font);
        if (it != parsed.fonts.constEnd() && !it->isEmpty())
            format.setFontFamilies({*it});
    }
    // An entry without components (usually the first, \cf0) is the automatic colour.
    if (f.colour >= 0 && f.colour < parsed.colours.size() && parsed.colours.at(f.colour))
        format.setForeground(*parsed.colours.at(f.colour));
    return format;
}

// ---------------------------------------------------------------------------------------
// Writing.

QString EscapeText(const QString &text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u == '\t') {
            // The blank ends the control word and is swallowed by the reader. Without it "\tab"
            // followed by "le" would read as the word "table".
            out += QStringLiteral("\\tab ");
        } else if (u == QChar::LineSeparator || u == '\n' || u == '\r' || u == QChar::ParagraphSeparator) {
            out += QStringLiteral("\\line ");
        } else if (u == 0x00A0) {
            out += QStringLiteral("\\~");
        } else if (u < 0x20 || u == 0x7F || u == 0xFDD0 || u == 0xFDD1 || u == QChar::ObjectReplacementCharacter) {
            // control characters have no place in the text
        } else if (u < 0x80) {
            out += c;
        } else {
            QString one(c);
            // Both halves of a surrogate pair are tested together, as one half alone is no
            // character to encode.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                one.append(text.at(++i));
            const QByteArray bytes = ToCp949(one);
            // The way back is the test: only a character that CP949 returns unchanged is written
            // as bytes, so "가" becomes \'b0\'a1.
            if (FromCp949(bytes) == one) {
                for (char b : bytes)
                    out += QStringLiteral("\\'%1").arg(uint(uchar(b)), 2, 16, QLatin1Char('0'));
            } else {
                for (QChar unit : one)
                    out += QStringLiteral("\\u%1?").arg(int(qint16(unit.unicode())));
            }
        }
    }
    return out;
}

// A semicolon would end the font entry early, and the other three are RTF syntax. Names are
// compared in this cleaned form, so a family keeps one table entry.
QString CleanFontName(QString name)
{
    name.remove(QLatin1Char(';'));
    name.remove(QLatin1Char('{'));
    name.remove(QLatin1Char('}'));
    name.remove(QLatin1Char('\\'));
    return name.trimmed();
}

// The format in force at the point reached in the output. The start values are what a reader
// assumes after the header, font 0 and automatic colour; the size of -1 matches no run, so the
// first one writes its \fs.
struct WrittenFormat
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int font = 0;
    int size = -1;
    int colour = 0;
};

} // namespace

bool IsRtfText(const QString &stored)
{
    // RtfReader::Read passes over the same leading blanks, so a text accepted here starts there at
    // its opening brace.
    qsizetype i = 0;
    while (i < stored.size() && stored.at(i).isSpace())
        ++i;
    return QStringView(stored).mid(i).startsWith(QLatin1String("{\\rtf"));
}

void RtfToDocument(const QString &stored, QTextDocument &document)
{
    const ParsedRtf parsed = ParseStored(stored);
    document.clear();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    // The list being continued. Bulleted paragraphs in a row share it; a plain one resets it, so
    // the next bullet starts a new list.
    QTextList *list = nullptr;
    for (qsizetype i = 0; i < parsed.paragraphs.size(); ++i) {
        const Paragraph &p = parsed.paragraphs.at(i);
        // A cleared document already has one block, which takes the first paragraph. The empty
        // formats keep a new block from taking over the list and character format of the one
        // before.
        if (i > 0)
            cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());
        if (p.bullet) {
            if (list)
                list->add(cursor.block());
            else
                list = cursor.createList(QTextListFormat::ListDisc);
        } else {
            list = nullptr;
        }
        for (const Run &run : p.runs)
            cursor.insertText(run.text, ToQtFormat(parsed, run.format));
    }
    cursor.endEditBlock();
    // Filling the document marks it as modified; resetting that last leaves the flag to later
    // edits.
    document.setModified(false);
}

// The size is shown with one decimal: 1572864 bytes give "1.5".
QString LargeMemoNotice(qint64 storedBytes)
{
    return QString::fromUtf8("메모가 너무 커서(%1 MB) 서식 없이 앞부분만 보여 드립니다.")
        .arg(QString::number(double(storedBytes) / (1024 * 1024), 'f', 1));
}

QString BoundedMemoColumns(const QString &column)
{
    // For "MEMO" this gives the columns MEMO and MEMO_SIZE. The size is that of the whole stored
    // text, so a caller can see from it that the text was cut.
    return QStringLiteral("CASE WHEN OCTET_LENGTH(%1) > %2 THEN SUBSTRING(%1 FROM 1 FOR %3) ELSE %1 END AS %1, "
                          "OCTET_LENGTH(%1) AS %1_SIZE")
        .arg(column)
        .arg(kMemoRichTextLimit)
        .arg(kMemoShownLimit);
}

QString RtfToPlainText(const QString &stored)
{
    const ParsedRtf parsed = ParseStored(stored);
    QString out;
    for (qsizetype i = 0; i < parsed.paragraphs.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        for (const Run &run : parsed.paragraphs.at(i).runs)
            out += run.text;
    }
    // Line breaks inside a paragraph become the same "\n" that separates paragraphs, so the two
    // can no longer be told apart.
    out.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return out;
}

QString DocumentToRtf(const QTextDocument &document)
{
    const QFont base = document.defaultFont();
    const QString baseFamily = CleanFontName(base.family());
    // In half-points. A font set in pixels has no point size and reports -1; 20, or 10 points, is
    // used then.
    const int baseSize = base.pointSizeF() > 0 ? qRound(base.pointSizeF() * 2) : 20;

    // First pass: the fonts and colours the text uses.
    QStringList fonts{baseFamily};
    QVector<QColor> colours;
    // Finds the family or appends it. The default family was put in first, so a run without a
    // family gets index 0, the font that \deff0 names.
    auto fontIndex = [&](const QTextCharFormat &f) {
        const QStringList families = f.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? baseFamily : CleanFontName(families.first());
        qsizetype i = fonts.indexOf(family);
        if (i < 0) {
            fonts.append(family);
            i = fonts.size() - 1;
        }
        return int(i);
    };
    // 0 stands for the automatic colour, which is the empty entry that opens the table. Real
    // colours therefore start at 1, one above their place in the list.
    auto colourIndex = [&](const QTextCharFormat &f) {
        if (!f.hasProperty(QTextFormat::ForegroundBrush) || f.foreground().style() == Qt::NoBrush)
            return 0;
        const QColor c = f.foreground().color().toRgb();
        const QColor plain(c.red(), c.green(), c.blue());
        qsizetype i = colours.indexOf(plain);
        if (i < 0) {
            colours.append(plain);
            i = colours.size() - 1;
        }
        return int(i) + 1;
    };
    // Has to visit the same fragments as the writing loop below: a font or colour first met there
    // would get a number after the tables were already written.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) {
                fontIndex(fragment.charFormat());
                colourIndex(fragment.charFormat());
            }
        }
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg949\\deff0\\uc1{\\fonttbl");
    for (int i = 0; i < fonts.size(); ++i)
        out += QStringLiteral("{\\f%1\\fnil\\fcharset129 %2;}").arg(i).arg(EscapeText(fonts.at(i)));
    out += QStringLiteral("}\r\n{\\colortbl ;");
    for (const QColor &c : colours)
        out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
    out += QStringLiteral("}\r\n\\viewkind4");

    WrittenFormat current;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        out += QStringLiteral("\\pard");
        // The \pntext group is a written-out bullet for readers that do not know \pn. RtfReader
        // skips it and takes the bullet from \pnlvlblt.
        if (block.textList())
            out += QStringLiteral("{\\pntext\\bullet\\tab}{\\*\\pn\\pnlvlblt\\pnindent0{\\pntxtb\\bullet}}\\fi-360\\li360");
        out += QLatin1Char(' ');
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            WrittenFormat want;
            // RTF knows bold only as on or off, so the heavier weights all become \b.
            want.bold = f.fontWeight() >= QFont::DemiBold;
            want.italic = f.fontItalic();
            want.underline = f.fontUnderline();
            want.font = fontIndex(f);
            want.size = f.fontPointSize() > 0 ? qRound(f.fontPointSize() * 2) : baseSize;
            want.colour = colourIndex(f);
            // Only changes against the last run are written. \pard leaves the character format
            // alone, so current carries over from one paragraph to the next.
            QString words;
            if (want.bold != current.bold)
                words += want.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0");
            if (want.italic != current.italic)
                words += want.italic ? QStringLiteral("\\i") : QStringLiteral("\\i0");
            if (want.underline != current.underline)
                words += want.underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
            if (want.font != current.font)
                words += QStringLiteral("\\f%1").arg(want.font);
            if (want.size != current.size)
                words += QStringLiteral("\\fs%1").arg(want.size);
            if (want.colour != current.colour)
                words += QStringLiteral("\\cf%1").arg(want.colour);
            // The blank ends the last control word. Without any words it must be left out, as it
            // would then show as text.
            if (!words.isEmpty())
                out += words + QLatin1Char(' ');
            current = want;
            out += EscapeText(fragment.text());
        }
        // The last paragraph gets its \par too; Read drops the empty paragraph this opens, so
        // reading back gives the same number of paragraphs.
        out += QStringLiteral("\\par\r\n");
    }
    out += QLatin1Char('}');
    return out;
}
