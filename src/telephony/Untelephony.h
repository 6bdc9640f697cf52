#pragma once
// The telephony subsystem as one object: it makes the device links, the front of the main
// window, the recording controls and the IP phone's panel and windows, wires the links to
// the engine (their call event sink) and the engine to the front (its screen), and starts
// the link of the configured device. It is the core's telephony service and the windows'
// running devices.
#include "core/services/Telephony.h"
#include "telephony/engine/Unctidevices.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

class TAmiLink;
class TCtiFront;
class TCtiRecording;
class TCtiSerial;
class TCtiServerLink;
class TCtiShareServer;
class TPhoneLink;
class TPhonePanel;
class TSoundPlayer;
class TfrmPhones;

class TTelephonySubsystem : public TelephonyService, public CtiDevices
{
public:
    TTelephonySubsystem();
    ~TTelephonySubsystem() override;

    void LoadCtiSettings(CtiSettings &settings) override;
    void NewCallRecord(CurrentCallRecord &record, const QString &direction) override;
    // Only when the telephony link is set to run (`autorun` 1) and the main database is
    // connected.
    void LinkCallsToCustomer(const QString &oid, const QString &name, const QString &office,
                             const QStringList &numbers) override;
    void OpenDialPad(QWidget *owner, const QStringList &numbers, int selected,
                     const CurrentCallRecord &prepared) override;
    void CtiCreateHook() override;
    void StartCti() override;
    void StopCti() override;
    void ArrangeCtiPanel() override;
    void LoadPhoneList() override;
    void SetCtiState(const QString &text, const QColor &colour) override;
    void LoadCallHistory() override;
    void SaveCallHistory() override;
    void ShowRecordState(int state) override;
    bool DeleteCallRows(const SqlCondition &condition) override;
    // The main window's sound: ring sounds, the handset prompt's chime, the alarm.
    void PlaySoundFile(const QString &file) override;
    void StopSound() override;
    TSoundPlayer *Sound();

    // The connect timer's step: the link of the configured device kind.
    void timeCtiConnectingTimer();
    // Dials through the configured device; false when none dials.
    bool Dial(const QString &number) override;

    TCtiFront *Front();
    TAmiLink *Ami();
    TCtiRecording *Recording();
    TCtiSerial *Serial();
    TCtiServerLink *CtiServer();
    TCtiShareServer *ShareServer();
    QPointer<QTimer> timeCtiConnecting;

    // The IP phone (device kind 13): its link, its panel in the main window's pnPhone and
    // the extension states window, made hidden at start and shown on request.
    TPhoneLink *Phone();
    void OpenPhonesWindow() override;
    void FreePhonesWindow() override;
    void ShowPhonesWindow() override;
    TfrmPhones *PhonesWindow() const;
    void QueuePendingRecordings() override;
    void ArrangePhonePanel();

    // The running devices as the windows reach them.
    void HangUpPhone() override;
    bool SendSerialCommand(bool outgoing, char line, const QString &data, char letter) override;
    TCtiRecording *RecordingControls() override;
    TPhoneLink *RunningPhone() override;

private:
    // Tells the user of the call rows kept out of the table since last told (count and file).
    void TellUnwrittenCallRows();
    void Ensure();
    QPointer<TCtiFront> front_;
    QPointer<TAmiLink> ami_;
    QPointer<TCtiRecording> recording_;
    QPointer<TCtiSerial> serial_;
    QPointer<TCtiServerLink> ctiServer_;
    QPointer<TCtiShareServer> share_;
    QPointer<TPhoneLink> phone_;
    QPointer<TPhonePanel> phonePanel_;
    QPointer<TfrmPhones> phones_;
    QPointer<TSoundPlayer> sound_;
};

// Registers the subsystem's telephony service with the core, and its call log windows and
// settings dialog with the main window.
void RegisterTelephonySubsystem();
// The registered subsystem, or nullptr.
TTelephonySubsystem *TelephonySubsystem();
// The IP phone link of the running program: the one set up, else the subsystem's, made on
// first use; nullptr without either.
TPhoneLink *RunningPhoneLink();
