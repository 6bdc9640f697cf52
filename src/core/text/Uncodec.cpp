/*
 * Converts text between QString and CP949 bytes and measures or cuts it by its CP949 length. The
 * work splits in two: text of plain ASCII and Hangul syllables is measured by counting and encoded
 * from a table, while other text goes through the Qt codec. PlainCp949Length makes that choice,
 * and a result of -1 sends its callers to the codec.
 */
#include "core/text/Uncodec.h"

#include "core/text/Uncp949encoder.h"

#include <QTextCodec>

#include <array>

namespace {
QTextCodec *Codec()
{
    // "CP949" is the Unified Hangul Code superset of EUC-KR; it also covers the 8,822
    // syllables (such as "똠") that plain EUC-KR cannot encode.
    static QTextCodec *codec = QTextCodec::codecForName("CP949");
    Q_ASSERT(codec);
    return codec;
}

constexpr char16_t kFirstSyllable = 0xAC00;
constexpr char16_t kLastSyllable = 0xD7A3;

// The two CP949 bytes of every Hangul syllable, encoded once in one go: a list of
// thousands of names then costs a table look-up per syllable.
const std::array<quint16, kLastSyllable - kFirstSyllable + 1> &SyllableCodes()
{
    // Filled at the first call and kept; the index is the syllable's distance from U+AC00, so
    // entry 0 is "가", the bytes B0 A1.
    static const auto codes = [] {
        std::array<quint16, kLastSyllable - kFirstSyllable + 1> table{};
        QString all(qsizetype(table.size()), Qt::Uninitialized);
        for (std::size_t i = 0; i < table.size(); ++i)
            all[qsizetype(i)] = QChar(char16_t(kFirstSyllable + i));
        const QByteArray bytes = Codec()->fromUnicode(all);
        Q_ASSERT(bytes.size() == qsizetype(2 * table.size()));
        for (std::size_t i = 0; i < table.size() && qsizetype(2 * i + 1) < bytes.size(); ++i)
            table[i] = quint16(quint8(bytes[qsizetype(2 * i)]) << 8 | quint8(bytes[qsizetype(2 * i + 1)]));
        return table;
    }();
    return codes;
}
} // namespace

int PlainCp949Length(const QString &text)
{
    int bytes = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 && u != u'\\' && u != u'~')
            bytes += 1;
        else if (u >= 0xAC00 && u <= 0xD7A3)
            bytes += 2;
        else
            return -1;
    }
    return bytes;
}

QByteArray ToCp949(const QString &text)
{
    return Codec()->fromUnicode(text);
}

Cp949Encoder::Cp949Encoder() : encoder_(Codec()->makeEncoder()) {}

// Defined here because the header only declares QTextEncoder, and unique_ptr needs the whole type
// to delete it.
Cp949Encoder::~Cp949Encoder() = default;

QByteArray Cp949Encoder::operator()(const QString &text)
{
    const int plain = PlainCp949Length(text);
    if (plain < 0)
        return encoder_->fromUnicode(text);
    const auto &codes = SyllableCodes();
    // The size is exact: one byte per ASCII character, two per syllable. The loop writes through a
    // bare pointer, so it must class characters just as PlainCp949Length does; that also keeps the
    // table index in range.
    QByteArray out(plain, Qt::Uninitialized);
    char *p = out.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *p++ = char(u);
        } else {
            const quint16 code = codes[u - kFirstSyllable];
            *p++ = char(code >> 8);
            *p++ = char(code & 0xFF);
        }
    }
    return out;
}

QString FromCp949(const QByteArray &bytes)
{
    return Codec()->toUnicode(bytes);
}

int Cp949Length(const QString &text)
{
    const int plain = PlainCp949Length(text);
    return plain >= 0 ? plain : int(ToCp949(text).size());
}

QByteArray CutCp949Bytes(const QByteArray &bytes, int n)
{
    if (n <= 0)
        return {};
    if (bytes.size() <= n)
        return bytes;
    int i = 0;
    while (i < n) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // With B0 A1 B0 A1 and n = 3, the second pair would end at 4, so two bytes are kept. A
        // lead byte at the very end counts as one byte.
        const int width = (IsCp949LeadByte(b) && i + 1 < bytes.size()) ? 2 : 1;
        if (i + width > n)
            break;
        i += width;
    }
    return bytes.left(i);
}

QString CutToBytes(const QString &text, int n)
{
    if (const int plain = PlainCp949Length(text); plain >= 0 && plain <= n)
        return text;
    const QByteArray bytes = ToCp949(text);
    if (bytes.size() <= n)
        return text;
    return FromCp949(CutCp949Bytes(bytes, n));
}
