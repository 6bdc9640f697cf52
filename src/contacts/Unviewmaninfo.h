#pragma once
// Unit Unviewmaninfo: "중복 자료 확인", the dialog the record editor shows when a new contact
// repeats a name, number, e-mail address or registration number that is already stored: the
// first stored contact, the other matches, and the choice what to do with the new input.
// (The call log's duplicate-entry dialog of the telephony units asks the same; the contact
// book cannot link the telephony units, which build on it.)
#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

class TfrmContactDuplicate : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmContactDuplicate(QWidget *owner = nullptr);
    ~TfrmContactDuplicate() override;

    // 0 "자료입력 취소" (also when closed otherwise), 1 "동명2인 입력", 2 "찾아 가기".
    int Choice = 0;

    QLabel *labMsg = nullptr;
    QLabel *labName = nullptr;
    QLabel *labOffice = nullptr;
    QLabel *labPhone = nullptr;
    QLabel *labHTel = nullptr;
    QLabel *labOTel1 = nullptr;
    QLabel *labOTel2 = nullptr;
    QLabel *labEmail = nullptr;
    QLabel *labCount = nullptr;
    QListWidget *lbList = nullptr;
    QPushButton *bcmdCancel = nullptr; // 0
    QPushButton *bcmdInput = nullptr;  // 1
    QPushButton *bcmdSeek = nullptr;   // 2

    // The list and the count line "( 외 %d 명 )" show only when there are other matches; the
    // dialog is 360 pixels high then, 310 otherwise.
    void FormShow();
    void Choose(int choice);

protected:
    void showEvent(QShowEvent *event) override;
};
