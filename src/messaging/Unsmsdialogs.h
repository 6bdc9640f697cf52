#pragma once
// The smaller screens of the messaging subsystem: the LMS/MMS notice, the progress window
// and summary of a batch, the failure notice of the automatic messages, the account dialog,
// the recipient-scope dialog of the contact list and the recipient picker.
#include "core/services/Messaging.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableView;
class QStandardItemModel;

// "LMS / MMS 발송": asks before a message that costs more than an SMS.
class TfrmSms_mms_check : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSms_mms_check(const MessagingAccount &account, QWidget *owner = nullptr);
    static QString Explanation();
    int ok = 0;
    QLabel *labSms = nullptr;
    QLabel *labLms = nullptr;
    QLabel *labMms = nullptr;
};

// "자료전송중 ...": the progress of a batch, at the bottom right of the screen.
class TfrmSmsSending : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSmsSending(QWidget *owner = nullptr);
    QLabel *labSender = nullptr;
    QLabel *labLast = nullptr;
    QProgressBar *pbIng = nullptr;
    QPushButton *bcmdCancel = nullptr; // "전송 중지"
};

// "확인": how many rows a batch queued.
class TfrmSmsSendResult : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSmsSendResult(QWidget *owner = nullptr);
    void SetCounts(int total, int sent, int failed);
    QLabel *labTotal = nullptr;
    QLabel *labSend_true = nullptr;
    QLabel *labSend_false = nullptr;
};

// "SMS/ MMS 최종 전송 결과": the last automatic message failed.
class TfrmSmsAutoResult : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSmsAutoResult(QWidget *owner = nullptr);
    QLabel *labCode = nullptr;
    QLabel *labDoc = nullptr;
    QCheckBox *cbDelete = nullptr;
    // "확인": with the box ticked the recorded result becomes 0 with an empty text.
    void ConfirmClick();
};

// "SMS 환경설정": the user's messaging id and password, sender numbers and sample-tab titles,
// saved into smsclient.ini on a copy of the settings.
class TfrmSmsConfig : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSmsConfig(QWidget *owner = nullptr);
    void Load();       // what the dialog does when it is shown
    bool SaveClick();  // "저장"
    int ok = 0;
    SmsSettings settings;
    QLineEdit *edId = nullptr;
    QLineEdit *edPwd1 = nullptr;
    QLineEdit *edPwd2 = nullptr;
    QList<QLineEdit *> edRtel;  // 4
    QList<QLabel *> labConv;    // 10
    QList<QLineEdit *> edConv;  // 10
    QCheckBox *cbPassword = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// "대상 선택": which rows of the contact list get the message.
class TfrmSmsmode : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmSmsmode(QWidget *owner = nullptr);
    int ok = 0;
    QList<QRadioButton *> rgSendmode; // 0 all listed, 1 marked, 2 block-selected
    QCheckBox *cbAfter = nullptr;
    QCheckBox *cbHome = nullptr;
    int SendMode() const;
};

// "자료검색": contacts of a relation group, added to the message window's recipients.
class TfrmSeeklist : public QDialog
{
    Q_OBJECT
public:
    // `add` takes a name and a number quietly; `count` refreshes the count label.
    TfrmSeeklist(std::function<void(const QString &, const QString &)> add, QWidget *owner = nullptr);
    void GroupChanged(const QString &text);
    void RegisterClick(); // "전화번호 등록"
    QComboBox *cblConcern1 = nullptr;
    QTableView *dbgData = nullptr;
    QStandardItemModel *model = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::function<void(const QString &, const QString &)> add_;
};
