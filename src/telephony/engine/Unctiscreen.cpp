/*
 * Holds the one registered screen pointer, null until SetCallScreen is called, and builds the
 * caller-list line from a cut and padded number, a name and a company.
 */
#include "telephony/engine/Unctiscreen.h"

#include "core/text/Uncodec.h"

namespace {

CtiScreen *g_screen = nullptr;

QString PadLeftBytes(const QString &text, int width)
{
    const int n = Cp949Length(text);
    return n >= width ? text : QString(width - n, QLatin1Char(' ')) + text;
}

} // namespace

CtiScreen *CallScreen()
{
    return g_screen;
}

void SetCallScreen(CtiScreen *screen)
{
    g_screen = screen;
}

QString FormatCallerListText(const QString &number, const QString &name, const QString &office)
{
    // Cut first, then padded: 8 bytes gain two leading blanks, 16 bytes shrink to 14.
    const QString shown = PadLeftBytes(CutToBytes(number, 14), 10);
    auto orBlank = [](const QString &s) { return s.isEmpty() ? QStringLiteral(" ") : s; };
    return QString::fromUtf8("☎ ") + shown + QString::fromUtf8("  。") + orBlank(name) + QString::fromUtf8("  。")
           + orBlank(office);
}
