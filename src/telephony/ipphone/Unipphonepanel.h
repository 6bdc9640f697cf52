#pragma once
// The IP phone's panel of the main window (pnPhone): the dial box with its keypad and the
// buttons to dial or answer, hang up or reject, pick up, hold, transfer, three-way, mute,
// call forwarding and redial, with labels that mirror the phone as the link reports it;
// and the call-forward dialog "착신 전환".
#include <QDialog>
#include <QFrame>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class TPhoneLink;
struct CurrentCallRecord;

class TfrmCti_call_skip : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCti_call_skip(QWidget *parent = nullptr);
    QButtonGroup *rbMode = nullptr;
    QLineEdit *edTelno = nullptr;
    QToolButton *bcmdOk = nullptr;
    QToolButton *bcmdCancel = nullptr;
    int result = 0; // 1 after "적용"
    void FormShow() {}
    void bcmdOkClick();
    int Mode() const;
};

class TPhonePanel : public QFrame
{
    Q_OBJECT
public:
    explicit TPhonePanel(TPhoneLink *link, QWidget *parent = nullptr);

    QComboBox *cbTellist = nullptr;
    QToolButton *sbNum[12] = {};
    QToolButton *sbHangon = nullptr;
    QToolButton *sbHangoff = nullptr;
    QToolButton *sbCallme = nullptr;
    QToolButton *labHold = nullptr;
    QToolButton *labTran = nullptr;
    QToolButton *sb3Way = nullptr;
    QToolButton *sbMute = nullptr;
    QToolButton *sbTelskip = nullptr;
    QToolButton *sbRedial = nullptr;
    QToolButton *sbGo_tel = nullptr;
    QToolButton *sbTelclose = nullptr;
    QToolButton *sbPhones = nullptr; // "내선 정보": shows the extension states window
    QLabel *sbEarpiece = nullptr;
    QLabel *labPhoene_number = nullptr;
    QLabel *labRecordpt = nullptr;
    QToolButton *sbRecord = nullptr; // "녹취"
    QToolButton *sbStop = nullptr;   // "멈춤"
    QLabel *labRectime = nullptr;
    QLabel *labStatus = nullptr;
    // The caller of the call on the phone: direction, name, company and relation.
    QLabel *labMode = nullptr;
    QLabel *labName2 = nullptr;
    QLabel *labOffice2 = nullptr;
    QLabel *labConcern2 = nullptr;

    void sbHangonClick();
    void sbHangoffClick();
    void sbCallmeClick();
    void sbTelskipClick();
    void sbRedialClick();
    void sbNumClick(int tag);
    void sbGo_telClick();
    void sbTelcloseClick();
    // The main window's show operation of the extension states window, non-modal.
    void sbPhonesClick();
    void cbTellistEnter();
    // Follows the link's panel state.
    void Refresh();
    // The call the caller panel shows: its caller here, its number first in the dial box.
    void ShowCaller(const CurrentCallRecord &record);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TPhoneLink *link_;
};
