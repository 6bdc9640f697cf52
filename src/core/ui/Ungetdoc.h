#pragma once
// `TfrmGetdoc`: a one-line text input whose prompt, length and first text the caller sets
// (a print-out title, a column caption, a document password).
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmGetdoc : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmGetdoc(QWidget *owner = nullptr);

    int TextAccepted = 0; // 1 after "확인"

    QLabel *labHelp = nullptr;
    QLineEdit *edDoc = nullptr; // 80 characters unless the caller sets another maximum
    QPushButton *bcmdOk = nullptr;
    QPushButton *bcmdCancel = nullptr;

    // The document password form: its prompt, at most 20 characters, never echoed.
    void SetPasswordMode();

    void FormCreate();
    void FormShow();
    void bcmdOkClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;
};

// The prompts of its callers.
QString GetdocTitlePrompt();    // a print-out title, 40 characters
QString GetdocCaptionPrompt();  // a field caption, 17 characters
QString GetdocPasswordPrompt(); // a document password, 20 characters

// Shows the dialog with the prompt, maximum length and first text; the accepted text, or
// nullopt after "취소".
std::optional<QString> AskText(QWidget *owner, const QString &prompt, int maxLength, const QString &text = QString());
// The password form of the dialog; nullopt after "취소".
std::optional<QString> AskDocumentPassword(QWidget *owner);
