#include "core/text/Unfixedtext.h"

#include "core/text/Uncodec.h"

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
    return FromCp949(TrimControls(CutCp949Bytes(ToCp949(text), n)));
}

QString CopyTrimmed(const QString &text, int fieldSize)
{
    return CutTextBytes(text, fieldSize - 1);
}

