/*
 * Lets the user place an outgoing call and, for dialling boxes, prompts them to lift the handset.
 * The dial pad checks the typed number, stores the call record in the data module and then dials,
 * or just closes, depending on the configured device kind. For an exchange it stays open until an
 * outcome is reported or a timer runs out. Both dialogs enter themselves in the open-window slots
 * so that other code can reach them, and the handset prompt uses this to close a pad still open.
 * Device access goes through replaceable function members.
 */
#include "telephony/ui/Unctihangup.h"

#include "core/data/Undm.h"
#include "core/services/OpenWindows.h"
#include "core/services/Telephony.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Unmessage.h"
#include "telephony/engine/Unctidevices.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/serial/Unctiserial.h"
#include "core/text/Untext.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kPadWidth = 284;
constexpr int kPadHeight = 270;
constexpr int kPadHeightWithLines = 305;
constexpr int kTelnoWidth = 19;

} // namespace

// Separators are dropped, so "02-1" becomes "021", which has three digits and passes
// DialPadNumberOk.
QString DialPadDigits(const QString &text)
{
    return GetDigits(text.trimmed());
}

bool DialPadNumberOk(const QString &text)
{
    return DialPadDigits(text).size() >= kDialPadMinDigits;
}

TfrmCtiHangup::TfrmCtiHangup(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmCtiHangup"));
    setWindowTitle(U("전화걸기"));
    ::NewCallRecord(Record, U("걸기"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    imgPhone = new QLabel(U("☎  전화걸기"), this);
    imgPhone->setObjectName(QStringLiteral("imgPhone"));
    imgPhone->setAlignment(Qt::AlignCenter);
    imgPhone->setStyleSheet(QStringLiteral("background:#1e3c78; color:white; font-weight:bold; padding:6px"));
    // The window is frameless and has no title bar to drag, so eventFilter turns mouse events on
    // this label into window moves.
    imgPhone->installEventFilter(this);
    layout->addWidget(imgPhone);
    labName = new QLabel(this);
    labOffice = new QLabel(this);
    layout->addWidget(labName);
    layout->addWidget(labOffice);
    cbTel = new QComboBox(this);
    cbTel->setObjectName(QStringLiteral("cbTel"));
    cbTel->setEditable(true);
    cbTel->lineEdit()->setMaxLength(kDialPadMaxText);
    layout->addWidget(cbTel);
    auto *keys = new QGridLayout;
    const char *captions[12] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "*", "0", "#"};
    for (int i = 0; i < 12; ++i) {
        sbNum[i] = new QToolButton(this);
        sbNum[i]->setText(QLatin1String(captions[i]));
        // Object names count from 1 in caption order, so "sbNum10" is "*", "sbNum11" is "0" and
        // "sbNum12" is "#".
        sbNum[i]->setObjectName(QStringLiteral("sbNum%1").arg(i + 1));
        sbNum[i]->setMinimumSize(48, 28);
        const QString key = QLatin1String(captions[i]);
        // The caption is captured by value because the lambda runs long after this loop has ended.
        connect(sbNum[i], &QToolButton::clicked, this, [this, key] { sbNum1Click(key); });
        // Three keys to a row: index 10, the "0", lands in row 3, column 1. The clear button fills
        // column 3 beside all four rows.
        keys->addWidget(sbNum[i], i / 3, i % 3);
    }
    sbClear = new QToolButton(this);
    sbClear->setText(U("지우기"));
    sbClear->setToolTip(U("전화번호\n지우기\n(수신자정보 삭제)"));
    connect(sbClear, &QToolButton::clicked, this, &TfrmCtiHangup::sbClearClick);
    keys->addWidget(sbClear, 0, 3, 4, 1);
    sbClear->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    layout->addLayout(keys);
    auto *lines = new QHBoxLayout;
    for (int i = 0; i < 6; ++i) {
        rbTel[i] = new QRadioButton(U("내번호"), this);
        rbTel[i]->setObjectName(QStringLiteral("rbTel%1").arg(i));
        // clicked is emitted for user clicks but not for setChecked, which is why FormShow sets
        // LineTag itself.
        connect(rbTel[i], &QRadioButton::clicked, this, [this, i] { LineTag = i; });
        lines->addWidget(rbTel[i]);
    }
    layout->addLayout(lines);
    auto *stateRow = new QHBoxLayout;
    stateRow->addWidget(new QLabel(U("상태"), this));
    labState = new QLabel(this);
    labState->setObjectName(QStringLiteral("labState"));
    stateRow->addWidget(labState, 1);
    layout->addLayout(stateRow);
    auto *buttons = new QHBoxLayout;
    sbTel = new QPushButton(U("걸기"), this);
    sbCancel = new QPushButton(U("끊기"), this);
    sbClose = new QPushButton(U("닫기"), this);
    sbTel->setDefault(true);
    buttons->addWidget(sbTel);
    buttons->addWidget(sbCancel);
    buttons->addWidget(sbClose);
    layout->addLayout(buttons);
    connect(sbTel, &QPushButton::clicked, this, &TfrmCtiHangup::sbTelClick);
    connect(sbCancel, &QPushButton::clicked, this, &TfrmCtiHangup::sbCancelClick);
    connect(sbClose, &QPushButton::clicked, this, &TfrmCtiHangup::sbCloseClick);
    // The running devices are looked up at each dial rather than kept, so a pad created before
    // they started still works; with none running the result is false.
    dial = [](const QString &digits) {
        CtiDevices *devices = RunningDevices();
        return devices && devices->Dial(digits);
    };
    // "끊기" ends the IP phone's current call, whoever opened the pad.
    hangUp = [] {
        if (CtiDevices *devices = RunningDevices())
            devices->HangUpPhone();
    };
    // No word from the exchange in time: no failure came, the call goes its way.
    outcome_ = new QTimer(this);
    outcome_->setSingleShot(true);
    connect(outcome_, &QTimer::timeout, this, &TfrmCtiHangup::DialUnderWay);
    labState->setWordWrap(true);
    // Makes this pad the one that ShowDialState and the handset prompt find. A newer pad takes the
    // slot over.
    if (Dm)
        Forms()->frmCtiHangup = this;
}

TfrmCtiHangup::~TfrmCtiHangup()
{
    // The slot may already name a newer pad, which must stay registered.
    if (Dm && Forms()->frmCtiHangup == this)
        Forms()->frmCtiHangup = nullptr;
}

void TfrmCtiHangup::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// Runs on each show, so the line choice falls back to the first line and the layout follows the
// current device kind.
void TfrmCtiHangup::FormShow()
{
    rbTel[0]->setChecked(true);
    LineTag = 0;
    const int kind = Dm ? Dm->CtiSettings.device_offset : 0;
    // Only kinds 1 and 2 offer a choice of line, and the pad is 35 pixels taller for the row of
    // radio buttons.
    const bool lines = kind == 1 || kind == 2;
    for (QRadioButton *rb : rbTel)
        rb->setVisible(lines);
    setFixedSize(kPadWidth, lines ? kPadHeightWithLines : kPadHeight);
    sbCancel->setEnabled(kind == 13 && bool(hangUp));
    // The size is fixed before this because rect() enters the sum. A main window centred at
    // (800,500) puts the 284 by 270 pad's corner at (659,366). Without an owner the pad is not
    // moved.
    if (QWidget *main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
}

void TfrmCtiHangup::sbNum1Click(const QString &key)
{
    const QString text = cbTel->currentText();
    if (text.size() >= kDialPadMaxText)
        return;
    // The key is added at the end of the text, wherever the cursor stands.
    cbTel->setEditText(text + key);
}

void TfrmCtiHangup::sbClearClick()
{
    cbTel->setEditText(QString());
}

// Kind 16 keeps the pad open to wait for an outcome, and kind 13 dials and closes whatever dial()
// returns. Other kinds dial nothing here: accepting the pad leaves the stored record for whoever
// places the call.
void TfrmCtiHangup::sbTelClick()
{
    const QString text = cbTel->currentText();
    if (!DialPadNumberOk(text)) {
        ShowMessage(U("전화 번호를 다시 확인해 주세요 !  (최소 3자 이상 입력)"), this);
        return;
    }
    const QString digits = DialPadDigits(text);
    const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 0;
    // Only the number is written into Record; the other fields keep what the constructor or
    // OpenDialPad put there.
    Record.TELNO = FormatPhoneNumber(digits, autoform).trimmed().left(kTelnoWidth);
    // Stored before dialling, so the data module already holds this call while the device works on
    // it.
    if (Dm)
        Dm->OutgoingCallRecord = Record;
    const int kind = Dm ? Dm->CtiSettings.device_offset : 0;
    if (kind == 16 && dial) {
        // On a refusal the pad stays open with its number, and the button remains enabled for
        // another try.
        if (!dial(digits)) {
            labState->setText(U("오류 : IP-PBX 에 연결되어 있지 않아 걸 수 없습니다."));
            return;
        }
        waiting_ = true;
        // Blocks a second dial while the first is pending; DialFailed enables the button again.
        sbTel->setEnabled(false);
        labState->setText(U("IP-PBX 에 전화를 거는 중 ..."));
        outcome_->start(OutcomeWaitMs);
        return;
    }
    if (kind == 13 && dial)
        dial(digits);
    accept();
}

// Reached from the exchange's report or from the timer, whichever comes first. Clearing waiting_
// makes the later one do nothing, so the pad is accepted once.
void TfrmCtiHangup::DialUnderWay()
{
    if (!waiting_)
        return;
    waiting_ = false;
    outcome_->stop();
    accept();
}

// The timer must be stopped here, or it would later close a pad that is showing an error. A report
// that arrives when no dial is pending is ignored.
void TfrmCtiHangup::DialFailed(const QString &text)
{
    if (!waiting_)
        return;
    waiting_ = false;
    outcome_->stop();
    sbTel->setEnabled(true);
    labState->setText(text);
    labState->setToolTip(text);
}

void TfrmCtiHangup::sbCancelClick()
{
    if (Dm && Dm->CtiSettings.device_offset == 13 && hangUp)
        hangUp();
}

void TfrmCtiHangup::sbCloseClick()
{
    reject();
}

// Each axis is judged alone, and one out of range keeps its current value: from (100,100), a
// wanted (300,3) gives (300,100). The left limit depends on the picture's width, so with 272
// pixels x may go down to -266 and a strip of the picture stays within reach.
QPoint TfrmCtiHangup::DragTarget(const QPoint &current, const QPoint &wanted, int pictureWidth, const QSize &workArea)
{
    QPoint to = current;
    if (wanted.x() > 5 - pictureWidth && wanted.x() < workArea.width() - 5)
        to.setX(wanted.x());
    if (wanted.y() > 5 && wanted.y() < workArea.height() - 5)
        to.setY(wanted.y());
    return to;
}

bool TfrmCtiHangup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != imgPhone)
        return QDialog::eventFilter(watched, event);
    // The cast is valid only for mouse events, so the pointer may be used only in the mouse cases
    // below.
    auto *mouse = static_cast<QMouseEvent *>(event);
    auto step = [this, mouse] {
        const QSize area = screen() ? screen()->availableGeometry().size() : QSize(1920, 1080);
        // The mouse position is relative to the picture, so its distance from the grab point is
        // the distance to move. Grabbed at (20,10) and now at (25,10), a window at (100,100) aims
        // for (105,100).
        move(DragTarget(pos(), pos() + mouse->position().toPoint() - grab_, imgPhone->width(), area));
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        dragging_ = true;
        grab_ = mouse->position().toPoint();
        imgPhone->setCursor(Qt::SizeAllCursor);
        return true;
    case QEvent::MouseMove:
        if (dragging_)
            step();
        // Moves without a pressed button are passed on to the label.
        return dragging_;
    case QEvent::MouseButtonRelease:
        if (dragging_)
            step();
        dragging_ = false;
        imgPhone->unsetCursor();
        return true;
    default:
        return QDialog::eventFilter(watched, event);
    }
}

void OpenDialPad(QWidget *owner, const QStringList &numbers, int selected, const CurrentCallRecord &prepared)
{
    TfrmCtiHangup pad(owner);
    pad.cbTel->addItems(numbers);
    // An index outside the list is ignored, and the combo box keeps its own initial choice.
    if (selected >= 0 && selected < numbers.size())
        pad.cbTel->setCurrentIndex(selected);
    pad.labName->setText(prepared.NAME);
    pad.labOffice->setText(prepared.OFFICE);
    // Replaces the blank record from the constructor. It reaches the data module only if the user
    // presses the dial button.
    pad.Record = prepared;
    pad.exec();
}

// --- TfrmCtiHangup_ring

TfrmCtiHangup_ring::TfrmCtiHangup_ring(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frmCtiHangup_ring"));
    setWindowTitle(U("확인"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    imgRing = new QLabel(U("☎"), this);
    imgRing->setObjectName(QStringLiteral("imgRing"));
    imgRing->setStyleSheet(QStringLiteral("font-size:28px; color:#1e3c78"));
    row->addWidget(imgRing);
    auto *texts = new QVBoxLayout;
    labLine1 = new QLabel(U("수화기를 들고"), this);
    labLine2 = new QLabel(U("통화 준비를  해 주세요 !"), this);
    texts->addWidget(labLine1);
    texts->addWidget(labLine2);
    row->addLayout(texts, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    bcmdOk = new QPushButton(U("확인"), this);
    bcmdCancel = new QPushButton(U("취소"), this);
    // Keeps Enter on the cancel button: an auto-default button would become the default as soon as
    // it had focus.
    bcmdOk->setAutoDefault(false);
    bcmdCancel->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(bcmdOk);
    buttons->addWidget(bcmdCancel);
    layout->addLayout(buttons);
    connect(bcmdOk, &QPushButton::clicked, this, &TfrmCtiHangup_ring::bcmdOkClick);
    connect(bcmdCancel, &QPushButton::clicked, this, &TfrmCtiHangup_ring::bcmdCancelClick);
    // Taken after all widgets are in the layout, so the hint covers them.
    setFixedSize(sizeHint());

    timSound = new QTimer(this);
    timSound->setObjectName(QStringLiteral("timSound"));
    timSound->setInterval(kSoundDelayMs);
    connect(timSound, &QTimer::timeout, this, &TfrmCtiHangup_ring::timSoundTimer);
    // The moving picture: the handset glyph blinks while the prompt waits.
    blink_ = new QTimer(this);
    blink_->setInterval(500);
    // The style sheet itself holds the blink state, so the starting colour set above must be the
    // one searched for here.
    connect(blink_, &QTimer::timeout, this, [this] {
        imgRing->setStyleSheet(imgRing->styleSheet().contains(QLatin1String("#1e3c78"))
                                   ? QStringLiteral("font-size:28px; color:#c00000")
                                   : QStringLiteral("font-size:28px; color:#1e3c78"));
    });

    // The default writer finds the devices when called and reports false if none run;
    // RunHandsetPrompt replaces it with one bound to a single link.
    sendSerial = [](bool outgoing, char line, const QString &data, char letter) {
        CtiDevices *devices = RunningDevices();
        return devices && devices->SendSerialCommand(outgoing, line, data, letter);
    };
    playSound = [](const QString &file) { Telephony().PlaySoundFile(file); };
    if (Dm)
        Forms()->frmCtiHangup_ring = this;
}

TfrmCtiHangup_ring::~TfrmCtiHangup_ring()
{
    if (Dm && Forms()->frmCtiHangup_ring == this)
        Forms()->frmCtiHangup_ring = nullptr;
}

void TfrmCtiHangup_ring::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmCtiHangup_ring::FormShow()
{
    // The handset takes the call from here; the dial pad has done its part.
    if (Dm && Forms()->frmCtiHangup)
        Forms()->frmCtiHangup->close();
    // The sound waits for the timer's delay after the prompt appears, and only a setting of
    // exactly 1 starts it.
    if (CurrentCtiSettings().cti_connect_sound == 1)
        timSound->start();
    blink_->start();
    if (QWidget *o = parentWidget() ? parentWidget()->window() : nullptr)
        move(o->geometry().center() - rect().center());
}

void TfrmCtiHangup_ring::timSoundTimer()
{
    // The timer repeats by default; stopping it here makes the sound play once per show.
    timSound->stop();
    if (playSound)
        playSound(CurrentCtiSettings().cti_connect_sound2_file);
}

void TfrmCtiHangup_ring::bcmdOkClick()
{
    close();
}

// At most one command is sent. Kinds 4 and 7 use the incoming port and take precedence; otherwise
// an outgoing device of 1 uses the dialling port with line '1'. The prompt closes whether or not
// the command was delivered.
void TfrmCtiHangup_ring::bcmdCancelClick()
{
    const CtiSettings &cti = CurrentCtiSettings();
    if (sendSerial) {
        if (cti.device_offset == 4 || cti.device_offset == 7)
            sendSerial(false, ' ', QString(), 'F');
        else if (cti.device_offset_out == 1)
            sendSerial(true, '1', QString(), 'F');
    }
    close();
}

void RunHandsetPrompt(TCtiSerial *writer)
{
    TfrmCtiHangup_ring prompt;
    // exec() runs an event loop in which the writer may be destroyed. The guarded pointer then
    // turns null and the command returns false instead of using a dead object; a null writer
    // behaves the same.
    QPointer<TCtiSerial> link = writer;
    prompt.sendSerial = [link](bool outgoing, char line, const QString &data, char letter) {
        return link && link->SendSerialCommand(outgoing, line, data, letter);
    };
    prompt.exec();
}
