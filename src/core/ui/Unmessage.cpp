#include "core/ui/Unmessage.h"

#include <QMessageBox>

namespace {
std::function<void(const QString &)> g_sink;
std::function<bool(const QString &)> g_answerer;

QString CaptionOr(const QString &caption)
{
    return caption.isEmpty() ? QString::fromUtf8("확인") : caption;
}
} // namespace

void ShowMessage(const QString &text, QWidget *parent, const QString &caption)
{
    if (g_sink) {
        g_sink(text);
        return;
    }
    QMessageBox::information(parent, CaptionOr(caption), text);
}

bool AskYesNo(const QString &text, QWidget *parent, const QString &caption)
{
    if (g_answerer)
        return g_answerer(text);
    return QMessageBox::question(parent, CaptionOr(caption), text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

void SetMessageSink(std::function<void(const QString &)> sink)
{
    g_sink = std::move(sink);
}

void SetQuestionAnswerer(std::function<bool(const QString &)> answerer)
{
    g_answerer = std::move(answerer);
}

std::optional<bool> AnswerByTest(const QString &text)
{
    if (g_answerer)
        return g_answerer(text);
    return std::nullopt;
}
