#include "telephony/Untelephony.h"

#include "core/data/Undm.h"
#include "core/services/OpenWindows.h"
#include "core/shell/Unaddrmain.h"
#include "core/text/Unsubfunction.h"
#include "telephony/ami/Unamilink.h"
#include "telephony/calllog/Unctilink.h"
#include "telephony/calllog/Unctilogwin.h"
#include "telephony/calllog/Uneditcti.h"
#include "telephony/ctiserver/Unctiserver.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/ipphone/Unipphonepanel.h"
#include "telephony/ipphone/Unphonestates.h"
#include "telephony/recording/Unctirecord.h"
#include "telephony/serial/Unctiserial.h"
#include "telephony/settings/Uncticonfig.h"
#include "telephony/settings/Unctisettings.h"
#include "telephony/ui/Unctifront.h"
#include "telephony/ui/Unctihangup.h"
#include "telephony/ui/Unctipopup.h"
#include "telephony/ui/Unsoundplayer.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {
TTelephonySubsystem *g_subsystem = nullptr;
}

void TTelephonySubsystem::LinkCallsToCustomer(const QString &oid, const QString &name, const QString &office,
                                              const QStringList &numbers)
{
    if (!Dm || Dm->CtiSettings.autorun != 1 || !Dm->IsDatabaseConnected())
        return;
    LinkCallsOn(Dm->fdbAddr_update, oid, name, office, numbers);
}

void TTelephonySubsystem::OpenDialPad(QWidget *owner, const QStringList &numbers, int selected,
                                      const CurrentCallRecord &prepared)
{
    ::OpenDialPad(owner, numbers, selected, prepared);
}

TTelephonySubsystem::TTelephonySubsystem()
{
    g_subsystem = this;
    SetRunningDevices(this);
}

TTelephonySubsystem::~TTelephonySubsystem()
{
    // The timer and the link belong to the application object and go with it; here only
    // while it still runs (tests register and drop the subsystem many times).
    delete ami_.data();
    delete recording_.data();
    delete serial_.data();
    delete ctiServer_.data();
    delete share_.data();
    delete phones_.data();
    // The panel works on the phone link: it must not outlive it.
    delete phonePanel_.data();
    delete phone_.data();
    delete timeCtiConnecting.data();
    delete sound_.data();
    if (front_ && !front_->parent())
        delete front_.data();
    if (RunningDevices() == this)
        SetRunningDevices(nullptr);
    if (g_subsystem == this)
        g_subsystem = nullptr;
}

void TTelephonySubsystem::Ensure()
{
    if (timeCtiConnecting)
        return;
    timeCtiConnecting = new QTimer(QCoreApplication::instance());
    timeCtiConnecting->setInterval(TAmiLink::kConnectIntervalMs);
    QObject::connect(timeCtiConnecting, &QTimer::timeout, [this] { timeCtiConnectingTimer(); });
    // Every link reports its calls and its state to the engine.
    ami_ = new TAmiLink(QCoreApplication::instance());
    ami_->Events = &CtiEngine();
    // The open dial pad hears how its exchange call went.
    const auto pad = [] { return qobject_cast<TfrmCtiHangup *>(Dm ? Forms()->frmCtiHangup.data() : nullptr); };
    QObject::connect(ami_, &TAmiLink::DialUnderWay, [pad] {
        if (TfrmCtiHangup *p = pad())
            p->DialUnderWay();
    });
    QObject::connect(ami_, &TAmiLink::DialFailed, [pad](const QString &text) {
        if (TfrmCtiHangup *p = pad())
            p->DialFailed(text);
    });
    serial_ = new TCtiSerial(QCoreApplication::instance());
    serial_->Events = &CtiEngine();
    // A finished auto dial asks the user to lift the handset; the prompt's "취소" goes back
    // to the box that dialled.
    serial_->openHandsetPrompt = [serial = serial_] {
        if (serial)
            RunHandsetPrompt(serial);
    };
    ctiServer_ = new TCtiServerLink(QCoreApplication::instance());
    ctiServer_->Events = &CtiEngine();
    share_ = new TCtiShareServer(QCoreApplication::instance());
}

TSoundPlayer *TTelephonySubsystem::Sound()
{
    // Made on the first sound; it belongs to the application object, so that its media
    // player goes before the program's static objects do.
    if (!sound_)
        sound_ = new TSoundPlayer(QCoreApplication::instance());
    return sound_;
}

void TTelephonySubsystem::PlaySoundFile(const QString &file)
{
    Sound()->PlaySoundFile(file);
}

void TTelephonySubsystem::StopSound()
{
    if (sound_)
        sound_->StopSound();
}

TAmiLink *TTelephonySubsystem::Ami()
{
    Ensure();
    return ami_;
}

TCtiRecording *TTelephonySubsystem::Recording()
{
    Ensure();
    // The panel on the screen (tests put a panel of their own there).
    TCtiFront *front = CtiFront() ? CtiFront() : Front();
    if (!recording_) {
        // Its buttons live on the front, so it goes with the front (a new front gets new ones).
        recording_ = new TCtiRecording(front, front);
        // The recording controls sit at the right of the caller panel.
        if (auto *grid = qobject_cast<QGridLayout *>(front->layout())) {
            grid->addWidget(recording_->labRec, 0, 4);
            grid->addWidget(recording_->labRectime, 0, 5);
            grid->addWidget(recording_->sbRecord, 1, 4);
            grid->addWidget(recording_->sbStop, 1, 5);
        }
        // The IP phone records through its own link, the IP-PBX on the exchange; the
        // IP-PBX link keeps the buttons' state for the recordings it starts by itself.
        recording_->startPhoneRecording = [this] { Phone()->RecordCurrentCall(); };
        recording_->stopPhoneRecording = [this] { Phone()->StopPhoneRecording(); };
        recording_->startExchangeRecording = [this] { Ami()->RecordOwnCall(); };
        recording_->stopExchangeRecording = [this] { Ami()->StopOwnRecording(); };
        recording_->exchangeConnected = [this] { return ami_ && ami_->IsConnected(); };
        recording_->buttonsChanged = [this](bool clockRunning, int buttonTag) {
            if (!ami_)
                return;
            ami_->RecordingClockRunning = clockRunning;
            ami_->RecordButtonTag = buttonTag;
        };
    }
    return recording_;
}

void TTelephonySubsystem::ShowRecordState(int state)
{
    Recording()->ShowRecordState(state);
}

bool TTelephonySubsystem::DeleteCallRows(const SqlCondition &condition)
{
    return Dm && DeleteCallRowsWhere(Dm->fdbAddr_update, condition);
}

TCtiSerial *TTelephonySubsystem::Serial()
{
    Ensure();
    return serial_;
}

TCtiServerLink *TTelephonySubsystem::CtiServer()
{
    Ensure();
    return ctiServer_;
}

TCtiShareServer *TTelephonySubsystem::ShareServer()
{
    Ensure();
    return share_;
}

TCtiFront *TTelephonySubsystem::Front()
{
    Ensure();
    if (!front_ || CtiFront() != front_) {
        front_ = new TCtiFront(frmAddrmain ? frmAddrmain->pnCallerinfo : nullptr);
        SetCtiFront(front_);
        front_->dial = [this](const QString &number) { return Dial(number); };
        if (frmAddrmain && frmAddrmain->pnCallerinfo) {
            QLayout *layout = frmAddrmain->pnCallerinfo->layout();
            if (!layout)
                layout = new QVBoxLayout(frmAddrmain->pnCallerinfo);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(front_);
        }
    }
    return front_;
}

void TTelephonySubsystem::LoadCtiSettings(CtiSettings &settings)
{
    ::LoadCtiSettings(settings);
}

void TTelephonySubsystem::NewCallRecord(CurrentCallRecord &record, const QString &direction)
{
    ::NewCallRecord(record, direction);
}

void TTelephonySubsystem::CtiCreateHook()
{
    Front();
}

void TTelephonySubsystem::TellUnwrittenCallRows()
{
    // Rows that a stalled or lost server kept out of the table (the count is cleared once told).
    if (const int n = TakeUnwrittenCallRowCount(); n > 0) {
        const QString path = CtiLogPath(kUnwrittenCallRowsFile);
        QTimer::singleShot(0, Front(), [this, n, path] { Front()->TellUnwrittenCallRows(n, path); });
    }
}

void TTelephonySubsystem::StartCti()
{
    StopCti();
    if (!Dm)
        return;
    ::LoadCtiSettings(Dm->CtiSettings);
    Front()->UpdateDialAction();
    TellUnwrittenCallRows();
    if (Dm->CtiSettings.autorun == 1) {
        PrepareCallerLookup();
        // Once a run, right after the main window stands: the first ring's pop-up then costs
        // what every later one does.
        static bool popupsPrepared = false;
        if (!popupsPrepared && Dm->CtiSettings.cti_popup_mode > 0) {
            popupsPrepared = true;
            QTimer::singleShot(0, Front(), [] { PrepareCallerPopups(); });
        }
        if (Dm->CtiSettings.is_autoip == 1)
            ctiServer_->Start();
        timeCtiConnecting->start();
        // The first connect does not wait for the timer.
        timeCtiConnectingTimer();
    }
}

void TTelephonySubsystem::StopCti()
{
    Ensure();
    timeCtiConnecting->stop();
    ami_->Stop();
    serial_->Stop();
    ctiServer_->Stop();
    share_->Close();
    if (phone_)
        phone_->PhoneLinkDown(true);
    if (front_ && CtiFront() == front_)
        front_->SaveCallHistory();
}

void TTelephonySubsystem::timeCtiConnectingTimer()
{
    Ensure();
    // Each link keeps trying by itself once started; the timer only starts it.
    timeCtiConnecting->stop();
    if (!Dm)
        return;
    switch (Dm->CtiSettings.device_offset) {
    case 13:
        Phone()->ConnectPhone();
        break;
    case 16:
        ami_->Start();
        break;
    case 3:
    case 4:
    case 7:
    case 11:
    case 12:
        serial_->Start();
        // A PC that shares its box lets the other PCs connect.
        if (serial_->CheckSerialDevice() && Dm->CtiSettings.is_public == 1)
            share_->Open();
        break;
    default:
        // The dialling box can serve a PC without an incoming device.
        if (Dm->CtiSettings.device_offset_out == 1)
            serial_->Start();
        break;
    }
}

bool TTelephonySubsystem::Dial(const QString &number)
{
    Ensure();
    if (Dm && Dm->CtiSettings.device_offset == 16)
        return ami_->AmiOriginate(number);
    if (Dm && Dm->CtiSettings.device_offset == 13)
        return Phone()->PhoneDial(GetDialDigits(number));
    return false;
}

void TTelephonySubsystem::ArrangeCtiPanel()
{
    TCtiFront *front = Front();
    front->labState->clear();
    const bool on = Dm && Dm->CtiSettings.autorun == 1;
    // A PC without a device kind of its own shows the device its CTI server named.
    static const QList<int> kOwnKinds = {1, 2, 3, 4, 7, 11, 12, 13, 14, 15, 16};
    if (Dm && !kOwnKinds.contains(Dm->CtiSettings.device_offset))
        front->labState->setText(GetDeviceModeName(CtiServerDeviceKind()));
    front->setVisible(on);
    if (front->dial)
        front->UpdateDialAction();
    if (frmAddrmain && frmAddrmain->pnCallerinfo)
        frmAddrmain->pnCallerinfo->setVisible(on);
    // The record controls by device kind: the serial boxes of kinds 7 and 11 and the
    // exchanges (15, 16) record; every other kind has nothing to record with here.
    static const QList<int> kRecordingKinds = {7, 11, 15, 16};
    TCtiRecording *recording = Recording();
    const bool records = on && Dm && kRecordingKinds.contains(Dm->CtiSettings.device_offset);
    for (QWidget *w : {static_cast<QWidget *>(recording->sbRecord), static_cast<QWidget *>(recording->sbStop),
                       static_cast<QWidget *>(recording->labRec)})
        w->setVisible(records);
    if (records)
        recording->ShowRecordState(kRecordStopped);
    ArrangePhonePanel();
}

void TTelephonySubsystem::LoadPhoneList()
{
    Front()->LoadPhoneList();
}

void TTelephonySubsystem::SetCtiState(const QString &text, const QColor &colour)
{
    Front()->SetCtiState(text, colour);
}

void TTelephonySubsystem::LoadCallHistory()
{
    Front()->LoadCallHistory();
}

void TTelephonySubsystem::SaveCallHistory()
{
    if (front_ && CtiFront() == front_)
        front_->SaveCallHistory();
}

TTelephonySubsystem *TelephonySubsystem()
{
    return g_subsystem;
}

TPhoneLink *RunningPhoneLink()
{
    if (TPhoneLink *link = PhoneLink())
        return link;
    return g_subsystem ? g_subsystem->Phone() : nullptr;
}

void RegisterTelephonySubsystem()
{
    RegisterTelephony(std::make_unique<TTelephonySubsystem>());
    RegisterCallLogWindows();
    RegisterCallEditorPage();
    RegisterCtiConfigDialog();
}

// ---------------------------------------------------------------- the IP phone

TPhoneLink *TTelephonySubsystem::Phone()
{
    if (!phone_) {
        auto clock = SystemPhoneClock();
        phone_ = new TPhoneLink(clock, QCoreApplication::instance());
        phone_->Events = &CtiEngine();
        phone_->States = new TPhoneStates(clock, phone_);
        phone_->restartConnect = [this] {
            if (timeCtiConnecting)
                timeCtiConnecting->start();
        };
        SetPhoneLink(phone_);
    }
    return phone_;
}

void TTelephonySubsystem::OpenPhonesWindow()
{
    if (!phones_)
        phones_ = new TfrmPhones(Phone()->States);
}

void TTelephonySubsystem::FreePhonesWindow()
{
    delete phones_.data();
}

void TTelephonySubsystem::ShowPhonesWindow()
{
    OpenPhonesWindow();
    phones_->show();
    phones_->raise();
}

TfrmPhones *TTelephonySubsystem::PhonesWindow() const
{
    return phones_;
}

void TTelephonySubsystem::QueuePendingRecordings()
{
    if (Dm && Dm->CtiSettings.device_offset == 13)
        Phone()->QueuePendingRecordings();
}

void TTelephonySubsystem::ArrangePhonePanel()
{
    const bool show = Dm && Dm->CtiSettings.autorun == 1 && Dm->CtiSettings.device_offset == 13
                      && Dm->CtiSettings.cti_phone_view > 0;
    if (!show) {
        if (phonePanel_)
            phonePanel_->hide();
        return;
    }
    if (!phonePanel_) {
        QWidget *host = frmAddrmain ? frmAddrmain->pnPhone : nullptr;
        phonePanel_ = new TPhonePanel(Phone(), host);
        if (host && host->layout())
            host->layout()->addWidget(phonePanel_);
    }
    phonePanel_->show();
    if (TCtiFront *front = CtiFront()) {
        front->showInPhonePanel = [panel = QPointer<TPhonePanel>(phonePanel_)](const CurrentCallRecord &record) {
            if (panel)
                panel->ShowCaller(record);
        };
    }
    if (frmAddrmain && frmAddrmain->pnPhone)
        frmAddrmain->pnPhone->show();
}

// ---------------------------------------------------------------- the running devices

void TTelephonySubsystem::HangUpPhone()
{
    if (TPhoneLink *link = RunningPhoneLink())
        link->PhoneHangUp();
}

bool TTelephonySubsystem::SendSerialCommand(bool outgoing, char line, const QString &data, char letter)
{
    return Serial()->SendSerialCommand(outgoing, line, data, letter);
}

TCtiRecording *TTelephonySubsystem::RecordingControls()
{
    return Recording();
}

TPhoneLink *TTelephonySubsystem::RunningPhone()
{
    return RunningPhoneLink();
}
