#pragma once
// Unit Unviewmaninfo: "중복 자료 확인", the dialog the record editor shows when a value typed
// into a new contact (name, phone number, e-mail, management number, resident number) is
// already stored: the first stored contact, one line for each further match, and the choice
// what to do with the new input. It lives with the shared dialogs so that every window that
// enters contacts can show it.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;
struct CustomerSummary;

class TfrmViewManinfo : public QDialog
{
    Q_OBJECT
public:
    // The opener's answer: 0 "자료입력 취소" (also when the dialog ends otherwise),
    // 1 "동명2인 입력", 2 "찾아 가기".
    enum Result { CancelEntry = 0, KeepEntry = 1, GoToMatches = 2 };

    explicit TfrmViewManinfo(QWidget *owner = nullptr);

    int ResultValue = CancelEntry;

    QLabel *labMsg = nullptr;
    QLabel *labName = nullptr;   // "이름"
    QLabel *labPhone = nullptr;  // "휴대폰"
    QLabel *labHTel = nullptr;   // "집  전화"
    QLabel *labOffice = nullptr; // "회사"
    QLabel *labOTel1 = nullptr;  // "직통전화"
    QLabel *labOTel2 = nullptr;  // "대표전화"
    QLabel *labEmail = nullptr;  // "E-Mail"
    QLabel *labEtc = nullptr;    // "( 외 %d 명 )"
    QListWidget *lbList = nullptr;
    QPushButton *bcmdOk = nullptr;     // "동명2인 입력"
    QPushButton *bcmdMoveto = nullptr; // "찾아 가기"
    QPushButton *bcmdCancel = nullptr; // "자료입력 취소"

    // "입력하신 %s 동일한 자료가 이미 입력 되어 있습니다." with the word of the field.
    void SetFieldWord(const QString &word);
    // The first match into the seven contact labels, the further matches into the list.
    void ShowMatches(const CustomerSummary &first, const QStringList &others);

    // With further matches the window is 360 pixels high and shows the list and the count
    // line; without, 310 pixels and neither. The focus starts on "동명2인 입력".
    void FormShow();
    void bcmdOkClick();
    void bcmdMovetoClick();
    void bcmdCancelClick();
    void reject() override; // Esc: cancel the entry

protected:
    void showEvent(QShowEvent *event) override;
};

// Shows the dialog modally over the owner (through RunDialog, so tests can answer it) and
// returns its answer.
int AskDuplicateEntry(QWidget *owner, const QString &word, const CustomerSummary &first, const QStringList &others);
