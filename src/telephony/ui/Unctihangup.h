#pragma once
// The dial pad "전화걸기", from which the user places an outgoing call.
#include "core/data/Unrecords.h"

#include <QDialog>
#include <QPoint>

#include <functional>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;
class QToolButton;
class TCtiSerial;

inline constexpr int kDialPadMaxText = 20;
inline constexpr int kDialPadMinDigits = 3;

// The number the pad dials: the digits of the trimmed text. Fewer than three digits is no
// number ("휴. 1" has one digit, not four characters).
QString DialPadDigits(const QString &text);
bool DialPadNumberOk(const QString &text);

class TfrmCtiHangup : public QDialog
{
    Q_OBJECT
public:
    explicit TfrmCtiHangup(QWidget *owner = nullptr);
    ~TfrmCtiHangup() override; // FormDestroy

    CurrentCallRecord Record; // the pad's outgoing call ("걸기")
    int LineTag = 0;          // the chosen line (rbTel0 .. rbTel5), kept for the device

    QComboBox *cbTel = nullptr;
    QLabel *labName = nullptr;
    QLabel *labOffice = nullptr;
    QLabel *labState = nullptr;
    QLabel *imgPhone = nullptr; // the upper picture, by which the pad is dragged
    QToolButton *sbNum[12] = {};
    QToolButton *sbClear = nullptr;
    QPushButton *sbTel = nullptr;    // "걸기"
    QPushButton *sbCancel = nullptr; // "끊기"
    QPushButton *sbClose = nullptr;  // "닫기"
    QRadioButton *rbTel[6] = {};

    // How a number reaches the device (kinds 13 and 16); true when it dialled. By default the
    // running devices' dial.
    std::function<bool(const QString &digits)> dial;
    // Ends the phone's current call (the IP phone); "끊기" is enabled only when set.
    std::function<void()> hangUp;

    // An exchange's dial (kind 16) reports its outcome later: the pad stays open, its number
    // kept, until the exchange rings the own phone or says it cannot, at most this long.
    int OutcomeWaitMs = 4000;
    bool WaitingForOutcome() const { return waiting_; }
    // The exchange rings the own phone: the pad has done its part.
    void DialUnderWay();
    // The exchange cannot dial: the pad shows why and keeps its number for another try.
    void DialFailed(const QString &text);

    void FormShow();
    void sbNum1Click(const QString &key);
    void sbClearClick();
    void sbTelClick();
    void sbCancelClick();
    void sbCloseClick();

    // The window's new top-left for a drag step, each axis kept within the work area.
    static QPoint DragTarget(const QPoint &current, const QPoint &wanted, int pictureWidth, const QSize &workArea);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool dragging_ = false;
    bool waiting_ = false;
    QTimer *outcome_ = nullptr;
    QPoint grab_;
};

// Opens the pad modally over the owner with the numbers offered (`selected` chosen) and the
// prepared outgoing call; afterwards the pad's call is the data module's outgoing call.
void OpenDialPad(QWidget *owner, const QStringList &numbers, int selected, const CurrentCallRecord &prepared);

// The prompt "수화기를 들고" / "통화 준비를  해 주세요 !" that a serial dialling box's finished
// auto dial opens: the user lifts the handset, or "취소" asks the box to give the call up.
class TfrmCtiHangup_ring : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kSoundDelayMs = 800;

    explicit TfrmCtiHangup_ring(QWidget *owner = nullptr);
    ~TfrmCtiHangup_ring() override; // FormDestroy

    QLabel *imgRing = nullptr;
    QLabel *labLine1 = nullptr; // "수화기를 들고"
    QLabel *labLine2 = nullptr; // "통화 준비를  해 주세요 !"
    QPushButton *bcmdOk = nullptr;     // "확인"
    QPushButton *bcmdCancel = nullptr; // "취소", the default button
    QTimer *timSound = nullptr;

    // The serial command writer (port: false the incoming box, true the dialling box); by
    // default the running devices' serial link.
    std::function<bool(bool outgoing, char line, const QString &data, char letter)> sendSerial;
    // The main window's play-sound hook.
    std::function<void(const QString &file)> playSound;

    void FormShow();
    void timSoundTimer();
    void bcmdOkClick();
    void bcmdCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QTimer *blink_ = nullptr;
};

// Shows the prompt modally (owned by the application) with `writer` as its serial command
// writer, and frees it when it closes.
void RunHandsetPrompt(TCtiSerial *writer);
