#include "core/ui/Unmessage.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>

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

void ShowProgressNotice(const QString &text)
{
    static QPointer<QProgressDialog> dialog;
    if (text.isEmpty()) {
        delete dialog.data();
        return;
    }
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    if (!dialog) {
        dialog = new QProgressDialog;
        dialog->setObjectName(QStringLiteral("progressNotice"));
        dialog->setWindowTitle(QString::fromUtf8("잠시 기다려 주십시오"));
        dialog->setCancelButton(nullptr);
        dialog->setRange(0, 0);
        dialog->setMinimumDuration(0);
        dialog->setWindowModality(Qt::ApplicationModal);
    }
    dialog->setLabelText(text);
    dialog->show();
}
