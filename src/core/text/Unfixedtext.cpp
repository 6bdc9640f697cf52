#include "core/text/Unfixedtext.h"

#include "core/text/Uncodec.h"
#include "core/text/Uncp949encoder.h"

namespace {
QByteArray TrimControls(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.mid(b, e - b);
}
} // namespace

QString CutTextBytes(const QString &text, int n)
{
    // A plain text that fits comes back from the round trip as it went in, less the blanks
    // and controls at its ends: take those off without encoding it.
    if (const int plain = PlainCp949Length(text); plain >= 0 && plain <= n && n > 0) {
        qsizetype b = 0;
        qsizetype e = text.size();
        while (b < e && text.at(b).unicode() <= ' ')
            ++b;
        while (e > b && text.at(e - 1).unicode() <= ' ')
            --e;
        return text.mid(b, e - b);
    }
    return FromCp949(TrimControls(CutCp949Bytes(ToCp949(text), n)));
}

QString CopyTrimmed(const QString &text, int fieldSize)
{
    return CutTextBytes(text, fieldSize - 1);
}

