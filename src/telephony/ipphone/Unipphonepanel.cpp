/*
 * Builds the phone panel and the call forwarding dialog, and turns clicks into requests to the
 * phone link. State flows the other way: the link changes its panel state and emits PanelChanged,
 * and Refresh redraws the widgets from it, so the click handlers do not light buttons themselves.
 * Caller details arrive separately through ShowCaller. The number box is the shared input of the
 * keypad, dial, redial and search buttons. The link must exist before the panel, as the
 * constructor connects to it and reads its state.
 */
#include "core/services/OpenWindows.h"
#include "core/text/Untext.h"
#include "telephony/ipphone/Unipphonepanel.h"

#include "core/data/Undm.h"
#include "core/text/Unsubfunction.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Unmessage.h"
#include "telephony/engine/Unctidevices.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/engine/Unctiscreen.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/settings/Unctisettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTime>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gives a style sheet fragment such as "color: #ff0000;". The closing semicolon lets Refresh
// append further properties.
QString Colour(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(c.name());
}

QString Lit(bool lit)
{
    return QStringLiteral("background: %1;").arg(lit ? QColor(0, 255, 0).name() : QColor(128, 128, 128).name());
}

} // namespace

TfrmCti_call_skip::TfrmCti_call_skip(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCti_call_skip"));
    setWindowTitle(U("착신 전환"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(U("착신 전환"), this));
    layout->addWidget(new QLabel(U("통신사에 따라 지원이 안될수도 있습니다."), this));
    rbMode = new QButtonGroup(this);
    const char *const items[] = {"착신전환 하지 않음", "무조건 착신 전환", "통화중일 때만 착신 전환", "무응답시 착신 전환"};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QRadioButton(U(items[i]), this);
        // The button id is the item's position, 0 to 3, and Mode hands it on unchanged.
        // SetPhoneCallForward reads the same numbers, so a reordered list would request the wrong
        // kind of forwarding.
        rbMode->addButton(b, i);
        layout->addWidget(b);
    }
    // With one button checked from the start, the exclusive group keeps one checked, so Mode does
    // not return the -1 of an empty choice.
    rbMode->button(0)->setChecked(true);
    edTelno = new QLineEdit(this);
    edTelno->setMaxLength(20);
    layout->addWidget(edTelno);
    auto *row = new QHBoxLayout;
    bcmdOk = new QToolButton(this);
    bcmdOk->setText(U("적용"));
    bcmdCancel = new QToolButton(this);
    bcmdCancel->setText(U("취소"));
    row->addStretch();
    row->addWidget(bcmdOk);
    row->addWidget(bcmdCancel);
    layout->addLayout(row);
    connect(bcmdOk, &QToolButton::clicked, this, &TfrmCti_call_skip::bcmdOkClick);
    connect(bcmdCancel, &QToolButton::clicked, this, &QDialog::reject);
}

void TfrmCti_call_skip::bcmdOkClick()
{
    // The opener tests this member after the dialog has closed, so it is set before accept. Cancel
    // goes straight to reject and leaves it untouched.
    result = 1;
    accept();
}

int TfrmCti_call_skip::Mode() const
{
    return rbMode->checkedId();
}

TPhonePanel::TPhonePanel(TPhoneLink *link, QWidget *parent) : QFrame(parent), link_(link)
{
    setObjectName(QStringLiteral("pnPhone_cti"));
    setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    // Makes a text button that shares the width of its row but keeps its own height. The name is
    // copied into the object name, so the caller may pass a temporary string.
    auto button = [this](const QString &text, const char *name) {
        auto *b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(QLatin1String(name));
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        return b;
    };
    labPhoene_number = new QLabel(QStringLiteral("Ok"), this);
    labPhoene_number->setAlignment(Qt::AlignCenter);
    sbEarpiece = new QLabel(this);
    sbEarpiece->setAlignment(Qt::AlignCenter);
    auto *top = new QHBoxLayout;
    top->addWidget(labPhoene_number, 1);
    top->addWidget(sbEarpiece);
    layout->addLayout(top);
    auto *dialRow = new QHBoxLayout;
    cbTellist = new QComboBox(this);
    cbTellist->setEditable(true);
    // Empty until the user types or a call brings a number: a sample number here would be
    // dialled by a "전화걸기" pressed without looking.
    cbTellist->setEditText(QString());
    if (cbTellist->lineEdit())
        cbTellist->lineEdit()->setPlaceholderText(U("전화번호"));
    // The box and its inner edit field are both watched, because eventFilter accepts the focus
    // from either.
    cbTellist->installEventFilter(this);
    if (cbTellist->lineEdit())
        cbTellist->lineEdit()->installEventFilter(this);
    sbGo_tel = button(QStringLiteral("🔍"), "sbGo_tel");
    sbGo_tel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    dialRow->addWidget(cbTellist, 1);
    dialRow->addWidget(sbGo_tel);
    layout->addLayout(dialRow);

    auto *pad = new QGridLayout;
    const QString keys = QStringLiteral("0123456789*#");
    // sbNum1..sbNum9 carry 1..9, sbNum10 "0", sbNum11 "*", sbNum12 "#".
    const int tags[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 10, 11};
    for (int i = 0; i < 12; ++i) {
        sbNum[i] = button(keys.at(tags[i]), QStringLiteral("sbNum%1").arg(i + 1).toLatin1().constData());
        // A copy for the lambda to hold, since the loop and its table are gone by the time of a
        // click.
        const int tag = tags[i];
        connect(sbNum[i], &QToolButton::clicked, this, [this, tag] { sbNumClick(tag); });
        pad->addWidget(sbNum[i], i / 3, i % 3);
    }
    layout->addLayout(pad);

    auto *calls = new QGridLayout;
    sbHangon = button(U("전화걸기"), "sbHangon");
    sbHangoff = button(U("끊기\n/취소"), "sbHangoff");
    sbCallme = button(U("당겨받기"), "sbCallme");
    labHold = button(QStringLiteral("HOLD"), "labHold");
    labHold->setToolTip(U("대기"));
    labTran = button(QStringLiteral("TRAN"), "labTran");
    labTran->setToolTip(U("전환"));
    sb3Way = button(U("3자 통화"), "sb3Way");
    sbMute = button(QStringLiteral("MUTE"), "sbMute");
    sbTelskip = button(U("착신 전환"), "sbTelskip");
    sbRedial = button(U("재 다이얼"), "sbRedial");
    sbTelclose = button(QStringLiteral("✕"), "sbTelclose");
    calls->addWidget(sbHangon, 0, 0);
    calls->addWidget(sbHangoff, 0, 1);
    calls->addWidget(sbCallme, 1, 0);
    calls->addWidget(sbRedial, 1, 1);
    calls->addWidget(labHold, 2, 0);
    calls->addWidget(labTran, 2, 1);
    calls->addWidget(sb3Way, 3, 0);
    calls->addWidget(sbMute, 3, 1);
    calls->addWidget(sbTelskip, 4, 0);
    calls->addWidget(sbTelclose, 4, 1);
    // The office's extensions and their states (the window is filled whether shown or not).
    sbPhones = button(U("내선 정보"), "sbPhones");
    calls->addWidget(sbPhones, 5, 0, 1, 2);
    layout->addLayout(calls);
    auto *recording = new QHBoxLayout;
    sbRecord = button(U("녹취"), "sbRecord");
    sbStop = button(U("멈춤"), "sbStop");
    labRectime = new QLabel(QStringLiteral("00:00:00"), this);
    recording->addWidget(sbRecord);
    recording->addWidget(sbStop);
    recording->addWidget(labRectime);
    layout->addLayout(recording);
    auto *caller = new QGridLayout;
    labMode = new QLabel(this);
    labName2 = new QLabel(this);
    labOffice2 = new QLabel(this);
    labConcern2 = new QLabel(this);
    caller->addWidget(labMode, 0, 0);
    caller->addWidget(labName2, 0, 1);
    caller->addWidget(labOffice2, 1, 0, 1, 2);
    caller->addWidget(labConcern2, 2, 0, 1, 2);
    layout->addLayout(caller);
    labRecordpt = new QLabel(this);
    labStatus = new QLabel(this);
    labStatus->setWordWrap(true);
    layout->addWidget(labRecordpt);
    layout->addWidget(labStatus);
    layout->addStretch();

    connect(sbHangon, &QToolButton::clicked, this, &TPhonePanel::sbHangonClick);
    connect(sbHangoff, &QToolButton::clicked, this, &TPhonePanel::sbHangoffClick);
    connect(sbCallme, &QToolButton::clicked, this, &TPhonePanel::sbCallmeClick);
    // Hold, transfer, three-way, mute and the recording buttons go straight to the link without a
    // check of the phone's state here. The buttons wired to methods of the panel first look at the
    // phone's state, the number box or the user's answer.
    connect(labHold, &QToolButton::clicked, this, [this] { link_->PhoneHold(); });
    connect(labTran, &QToolButton::clicked, this, [this] { link_->PhoneTransfer(); });
    connect(sb3Way, &QToolButton::clicked, this, [this] { link_->PhoneThreeWay(); });
    connect(sbMute, &QToolButton::clicked, this, [this] { link_->PhoneMute(); });
    connect(sbRecord, &QToolButton::clicked, this, [this] { link_->RecordCurrentCall(); });
    connect(sbStop, &QToolButton::clicked, this, [this] { link_->StopPhoneRecording(); });
    connect(sbTelskip, &QToolButton::clicked, this, &TPhonePanel::sbTelskipClick);
    connect(sbRedial, &QToolButton::clicked, this, &TPhonePanel::sbRedialClick);
    connect(sbGo_tel, &QToolButton::clicked, this, &TPhonePanel::sbGo_telClick);
    connect(sbTelclose, &QToolButton::clicked, this, &TPhonePanel::sbTelcloseClick);
    connect(sbPhones, &QToolButton::clicked, this, &TPhonePanel::sbPhonesClick);
    connect(link_, &TPhoneLink::PanelChanged, this, &TPhonePanel::Refresh);
    // The recording clock (timeRec): the time since the recording started.
    auto *timeRec = new QTimer(this);
    // Shorter than a second, so that the display does not skip a second when a tick comes a little
    // late.
    timeRec->setInterval(800);
    connect(timeRec, &QTimer::timeout, this, [this] {
        const PhonePanelState &p = link_->Panel;
        // The timer runs for the panel's whole life, and ticks outside a recording do nothing.
        // Refresh is what puts the display back to zero.
        if (!p.recordClockRunning)
            return;
        // The time comes from the link's clock, not the system's directly, so a replaced clock
        // drives this display too. A start that lies in the future counts as 0 instead of giving a
        // negative time.
        const qint64 s = std::max<qint64>(0, p.recordStart.secsTo(link_->Now()));
        // QTime covers a single day, so the count wraps after 24 hours: 90061 seconds become 3661
        // and show as 01:01:01.
        labRectime->setText(QTime(0, 0).addSecs(int(s % 86400)).toString(QStringLiteral("HH:mm:ss")));
    });
    timeRec->start();
    // Comes last because it touches widgets created throughout the constructor. It shows the state
    // the link already has, without waiting for the first signal.
    Refresh();
}

bool TPhonePanel::eventFilter(QObject *watched, QEvent *event)
{
    // Entering the number box starts a new entry and empties it. The event is still passed on, so
    // the box takes the focus as usual.
    if (event->type() == QEvent::FocusIn && (watched == cbTellist || watched == cbTellist->lineEdit()))
        cbTellistEnter();
    return QFrame::eventFilter(watched, event);
}

void TPhonePanel::ShowCaller(const CurrentCallRecord &record)
{
    labMode->setText(record.SUBAL);
    labName2->setText(record.NAME);
    labOffice2->setText(record.OFFICE);
    labConcern2->setText(record.CONCERN1);
    // The labels are replaced even by an empty record, but a call without a number leaves the box
    // and its list as they were.
    if (record.TELNO.trimmed().isEmpty())
        return;
    // The newest number goes on top and is selected, which also puts it into the edit field, ready
    // to dial. A number that calls twice is listed twice.
    cbTellist->insertItem(0, record.TELNO.trimmed());
    cbTellist->setCurrentIndex(0);
}

// Redraws the link's state in full on each change, so it can be called at any time and in any
// order with the other methods. It only reads the link. A new field of the panel state stays
// invisible until it is drawn here.
void TPhonePanel::Refresh()
{
    const PhonePanelState &p = link_->Panel;
    labPhoene_number->setText(p.ownExtensionText.isEmpty() ? QStringLiteral("Ok") : p.ownExtensionText);
    labPhoene_number->setStyleSheet(Colour(p.registered ? QColor(Qt::white) : QColor(128, 128, 128))
                                    + QStringLiteral("background: #202020; font-weight: bold;"));
    labHold->setStyleSheet(Lit(p.holdLit));
    labTran->setStyleSheet(Lit(p.tranLit));
    // The muted picture: the microphone is off while no call talks or after "MUTE".
    sbMute->setStyleSheet(p.muted ? Colour(Qt::red) : QString());
    sb3Way->setEnabled(p.threeWayEnabled);
    labRecordpt->setText(p.recordpt);
    sbRecord->setVisible(p.recordVisible);
    sbStop->setVisible(p.stopVisible);
    labRectime->setStyleSheet(Colour(p.recordClockRunning ? QColor(Qt::yellow) : QColor(128, 128, 128))
                              + QStringLiteral("background: #202020;"));
    // Only the stopped clock is written here. During a recording the text belongs to the timer, so
    // other panel changes do not reset it.
    if (!p.recordClockRunning)
        labRectime->setText(QStringLiteral("00:00:00"));
    static const char *const glyphs[] = {"handset", "handset on", "handset off", "headset on", "headset off"};
    // The bound keeps the index inside the five entries: -1 gives "handset" and 7 gives "headset
    // off". It must grow with the table.
    sbEarpiece->setText(QString::fromLatin1(glyphs[qBound(0, p.earpieceGlyph, 4)]));
    labStatus->setText(p.statusTitle.isEmpty() ? p.statusText : p.statusTitle + QStringLiteral(" : ") + p.statusText);
}

void TPhonePanel::cbTellistEnter()
{
    // Without a call screen only the number box is emptied.
    if (CtiScreen *screen = CallScreen())
        screen->ClearCallerPanel();
    cbTellist->setEditText(QString());
}

void TPhonePanel::sbHangonClick()
{
    // The digits are taken before the caller panel is cleared, so the number dialled does not
    // depend on what clearing does to the box.
    const QString digits = GetDigits(cbTellist->currentText());
    if (digits.size() < 3)
        return;
    // An idle phone dials and a ringing one answers. In other states, such as during a call, the
    // click does nothing.
    if (link_->CanDial()) {
        if (CtiScreen *screen = CallScreen())
            screen->ClearCallerPanel();
        if (Dm)
            Dm->OutgoingCallRecord = CurrentCallRecord();
        link_->PhoneDial(digits);
    } else if (link_->IsRinging()) {
        link_->PhoneAnswer();
    }
}

void TPhonePanel::sbHangoffClick()
{
    // The recording is told to stop whatever the phone's state, and before the call is ended. What
    // follows depends on that state: idle clears the typed number, ringing declines the call, and
    // anything else hangs up.
    link_->PhoneRecordStop();
    if (link_->CanDial())
        cbTellist->setEditText(QString());
    else if (link_->IsRinging())
        link_->PhoneDecline();
    else
        link_->PhoneHangUp();
}

void TPhonePanel::sbCallmeClick()
{
    // Without an open sender no request could leave, so the click ends with a status line instead
    // of trying.
    if (!link_->IsSenderOpen()) {
        link_->ShowPhoneStatus(U("오류"), QStringLiteral("idudpClient->Active == false"));
        return;
    }
    // A call ringing on this phone is answered; otherwise the button asks to pick up a call
    // ringing elsewhere. No number is needed in the box for either.
    if (link_->IsRinging())
        link_->PhoneAnswer();
    else
        link_->PhonePickup();
}

void TPhonePanel::sbTelskipClick()
{
    TfrmCti_call_skip dialog(this);
    // The configured number is only a starting value. What the user types goes to the link as it
    // stands and is not written back to the settings here.
    dialog.edTelno->setText(CurrentCtiSettings().voip_moimstone_cfa_number);
    RunDialog(dialog);
    if (dialog.result == 1)
        link_->SetPhoneCallForward(dialog.Mode(), dialog.edTelno->text());
}

void TPhonePanel::sbRedialClick()
{
    // Taken as a copy, because the dial started below may change the link's record of the dialled
    // call.
    const QString number = link_->State.dialled.number;
    if (!link_->CanDial() || number.isEmpty())
        return;
    cbTellist->insertItem(0, number);
    cbTellist->setCurrentIndex(0);
    // sbHangonClick dials what the box shows, so the text is set outright and does not rely on the
    // index change. Going through that method gives a redial the same checks and clearing as a
    // typed number.
    cbTellist->setEditText(number);
    sbHangonClick();
}

void TPhonePanel::sbNumClick(int tag)
{
    static const QString keys = QStringLiteral("0123456789*#");
    // The key is added at the end of the text, wherever the cursor stands: "02" with tag 10
    // becomes "02*". A tag outside 0 to 11 is ignored.
    if (tag >= 0 && tag < keys.size())
        cbTellist->setEditText(cbTellist->currentText() + keys.at(tag));
}

void TPhonePanel::sbGo_telClick()
{
    const QString digits = GetPhoneDigits(cbTellist->currentText());
    if (digits.size() < 3) {
        ShowMessage(U("전화 번호가 너무 잛습니다. 최소 3자 이상 검색이 가능합니다."), this);
        return;
    }
    // The search shows its result in the customer list, so that window has to exist; otherwise the
    // user is told so. With the list there but no call screen, nothing happens.
    if (Dm && Forms()->frmListdata) {
        if (CtiScreen *screen = CallScreen())
            screen->FindCustomerByPhone(digits);
    } else {
        ShowMessage(U("고객리스트에서만 전화번호 검색이 가능합니다"), this);
    }
}

void TPhonePanel::sbPhonesClick()
{
    // Without running devices there is no window to show, and the click has no effect.
    if (CtiDevices *devices = RunningDevices())
        devices->ShowPhonesWindow();
}

void TPhonePanel::sbTelcloseClick()
{
    if (!AskYesNo(U("휴대폰 화면을 닫으시겠습니까 ? \n다시 화면을 보이려면 [환경] - [발신자 표시 환경설정] 에서\n"
                          "[휴대폰 이미지 보이기] 를 선택하시면 됩니다."),
                  this, U("확인")))
        return;
    // The choice is saved so that it outlasts this run, and the user can undo it in the settings
    // the question names. Without the data module the panel is hidden but nothing is saved.
    if (Dm) {
        Dm->CtiSettings.cti_phone_view = 0;
        SaveCtiSettings(Dm->CtiSettings);
    }
    // The panel is hidden, not destroyed: its connections and clock keep working, and the link
    // goes on handling calls.
    hide();
}
