/*
 * Asks for one line of text in a modal dialog. AskText and AskDocumentPassword each build a dialog
 * on the stack, set up its edit field, run it and then read the text, which is still there because
 * closing only hides the dialog. TextAccepted tells an accepted text from a cancel.
 */
#include "core/ui/Ungetdoc.h"

#include "core/ui/Undialogrun.h"
#include "core/ui/Unenterfocus.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kDefaultLength = 80;
constexpr int kPasswordLength = 20;
} // namespace

QString GetdocTitlePrompt()
{
    return QString::fromUtf8("프린트 출력물의 제목을 입력해 주세요");
}

QString GetdocCaptionPrompt()
{
    return QString::fromUtf8("새로운 필드 제목을 입력해 주세요");
}

QString GetdocPasswordPrompt()
{
    return QString::fromUtf8("문서 열람을 위한 비밀번호를 입력해주세요.");
}

TfrmGetdoc::TfrmGetdoc(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QString::fromUtf8("내용을 입력해 주세요!"));
    // Replaces the default flags, leaving a title bar without a close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *layout = new QVBoxLayout(this);
    labHelp = new QLabel(QString::fromUtf8("휴대폰으로 문자를 발송합니다."), this);
    layout->addWidget(labHelp);
    edDoc = new QLineEdit(this);
    edDoc->setMaxLength(kDefaultLength);
    edDoc->setAttribute(Qt::WA_InputMethodEnabled, true);
    // edDocKeyPress: Enter moves the focus on and does not accept.
    InstallEnterMovesFocus(this, {edDoc});
    layout->addWidget(edDoc);
    auto *buttons = new QHBoxLayout;
    bcmdOk = new QPushButton(QString::fromUtf8("확인"), this);
    bcmdCancel = new QPushButton(QString::fromUtf8("취소"), this);
    // Enter in the edit only moves on; no button takes it as a default.
    bcmdOk->setAutoDefault(false);
    bcmdCancel->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(bcmdOk);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);
    connect(bcmdOk, &QPushButton::clicked, this, &TfrmGetdoc::bcmdOkClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmGetdoc::bcmdCancelClick);
    FormCreate();
}

void TfrmGetdoc::SetPasswordMode()
{
    labHelp->setText(GetdocPasswordPrompt());
    // The password limit replaces the default of 80 set in the constructor.
    edDoc->setMaxLength(kPasswordLength);
    edDoc->setEchoMode(QLineEdit::Password);
    // Turns off input method composition, so the keys reach the field directly.
    edDoc->setAttribute(Qt::WA_InputMethodEnabled, false);
    edDoc->clear();
}

void TfrmGetdoc::FormCreate()
{
    edDoc->clear();
}

void TfrmGetdoc::FormShow()
{
    // Typing can start at once, without a click into the field.
    edDoc->setFocus();
}

void TfrmGetdoc::bcmdOkClick()
{
    // Empty text is accepted too: the caller then gets an empty string, not nullopt.
    TextAccepted = 1;
    accept();
}

void TfrmGetdoc::bcmdCancelClick()
{
    reject();
}

void TfrmGetdoc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

std::optional<QString> AskText(QWidget *owner, const QString &prompt, int maxLength, const QString &text)
{
    TfrmGetdoc dialog(owner);
    dialog.labHelp->setText(prompt);
    // The limit comes before the text, because setText cuts to the limit in force: with a maximum
    // of 100, a text of 90 characters would otherwise lose 10 to the default of 80.
    dialog.edDoc->setMaxLength(maxLength);
    dialog.edDoc->setText(text);
    RunDialog(dialog);
    if (dialog.TextAccepted != 1)
        return std::nullopt;
    return dialog.edDoc->text();
}

std::optional<QString> AskDocumentPassword(QWidget *owner)
{
    TfrmGetdoc dialog(owner);
    // Must come before the run, so the field is masked from the first key.
    dialog.SetPasswordMode();
    RunDialog(dialog);
    if (dialog.TextAccepted != 1)
        return std::nullopt;
    return dialog.edDoc->text();
}
