#pragma once
// The devices of the running program as the windows reach them: the dial pad dials and
// hangs up through them, the handset prompt sends its box commands, the phone panel opens
// the extension states, the call editor and the settings dialog use the recording controls
// and the IP phone's link. The telephony subsystem implements this and registers itself
// when it is made, so that no window has to know the subsystem; until then there is none.
#include <QString>

class TCtiRecording;
class TPhoneLink;

class CtiDevices
{
public:
    virtual ~CtiDevices() = default;

    // Dials through the configured device; false when none dials.
    virtual bool Dial(const QString &number) = 0;
    // Ends the IP phone's current call.
    virtual void HangUpPhone() = 0;
    // A command frame to a serial box (`outgoing`: the dialling box, else the incoming box);
    // false when the port is not open.
    virtual bool SendSerialCommand(bool outgoing, char line, const QString &data, char letter) = 0;
    // The extension states window "내선 정보", shown non-modal.
    virtual void ShowPhonesWindow() = 0;
    // The record and stop buttons of the caller panel, made on first use.
    virtual TCtiRecording *RecordingControls() = 0;
    // The IP phone's link of the run (made on first use); nullptr without one.
    virtual TPhoneLink *RunningPhone() = 0;
};

// The registered devices, or nullptr.
CtiDevices *RunningDevices();
void SetRunningDevices(CtiDevices *devices);
