#pragma once
// Reading back the PDF files of the reports with poppler's pdftotext: the text with its
// layout, and every word with its box, page by page.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

struct PdfWord
{
    int page = 0; // 0-based
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0; // points
    QString text;
};

inline QByteArray RunTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return QByteArray();
    return p.readAllStandardOutput();
}

// What a reader copying from the PDF would get wrong: a control character where a blank
// stands, or a Kangxi radical (U+2F00..U+2FDF) where the hanja 日 or 月 stands.
inline void ExpectTrueTextLayer(const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != '\n' && u != '\f' && u != '\t' && u != '\r') || (u >= 0x2F00 && u <= 0x2FDF)) {
            ADD_FAILURE() << "the PDF's text layer holds U+" << QString::number(u, 16).toStdString() << ":\n"
                          << text.toStdString();
            return;
        }
    }
}

inline QString PdfText(const QString &pdf)
{
    if (qEnvironmentVariableIsSet("PRINT_KEEP_PDF"))
        QFile::copy(pdf, QString::fromLocal8Bit(qgetenv("PRINT_KEEP_PDF")));
    const QString text =
        QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    ExpectTrueTextLayer(text);
    return text;
}

// The text of each page (form feeds split them).
inline QStringList PdfPageTexts(const QString &pdf)
{
    QStringList pages = PdfText(pdf).split(QChar('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

inline std::vector<PdfWord> PdfWords(const QString &pdf)
{
    const QString html =
        QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    std::vector<PdfWord> words;
    int page = -1;
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        PdfWord w;
        w.page = page;
        w.xMin = m.captured(1).toDouble();
        w.yMin = m.captured(2).toDouble();
        w.xMax = m.captured(3).toDouble();
        w.yMax = m.captured(4).toDouble();
        w.text = m.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&"))
                     .replace(QLatin1String("&lt;"), QLatin1String("<"))
                     .replace(QLatin1String("&gt;"), QLatin1String(">"))
                     .replace(QLatin1String("&quot;"), QLatin1String("\""));
        words.push_back(w);
    }
    return words;
}

// Texts spread over a layout (letter-spaced names, cells) are compared without their blanks.
inline QString Squeezed(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s+")));
    return s;
}
inline bool PdfHas(const QString &pdfText, const QString &text) { return Squeezed(pdfText).contains(Squeezed(text)); }

// A phrase as a reader searches for it: its blanks must be blanks (a run of them counts as one).
inline QString OneBlank(QString s)
{
    return s.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}
inline bool PdfHasPhrase(const QString &pdfText, const QString &phrase)
{
    return OneBlank(pdfText).contains(OneBlank(phrase));
}

inline int PdfPageCount(const QString &pdf)
{
    const QString info = QString::fromUtf8(RunTool(QStringLiteral("pdfinfo"), {pdf}));
    static const QRegularExpression re(QStringLiteral("Pages:\\s+(\\d+)"));
    const auto m = re.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The first word with exactly this text, or nullptr.
inline const PdfWord *FindWord(const std::vector<PdfWord> &words, const QString &text)
{
    for (const PdfWord &w : words)
        if (w.text == text)
            return &w;
    return nullptr;
}
