#pragma once
// What the core and the contact book use of the telephony subsystem. The subsystem
// registers its implementation at start; until then (and in programs without it) the
// stand-in below answers: empty routines, zeroed records, loaders that fill defaults.
#include "core/data/Unrecords.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

// ".\system\cti.ini" as the core reads it.
struct CtiSettings
{
    int autorun = 0;       // 1: the telephony link is set to run
    int device_offset = 0; // 0 none, 13 IP phone, 15 CTI-server client, 16 IP-PBX, others serial
    QString rec_path;      // recording folder
    int top_show = 0;      // 1: raise the record editor to the top when shown
    int maninfo_mode = 0;  // 1: a known caller jumps into the contact list
};

class TelephonyService
{
public:
    virtual ~TelephonyService() = default;

    virtual void LoadCtiSettings(CtiSettings &settings);
    virtual void StartCti() {}
    virtual void StopCti() {}
    // Starts a new call in the record ("수신", "걸기", ...).
    virtual void NewCallRecord(CurrentCallRecord &record, const QString &direction);
    // Links earlier call rows without a contact whose number contains one of the numbers.
    virtual void LinkCallsToCustomer(const QString &oid, const QString &name, const QString &office,
                                     const QStringList &numbers);
    // The dial pad with the contact's numbers (the items of its number box, `selected` the
    // one chosen at first) and the prepared outgoing call (its ADDROID, NAME and OFFICE name
    // the contact on the pad); returns when it closes.
    virtual void OpenDialPad(QWidget *owner, const QStringList &numbers, int selected,
                             const CurrentCallRecord &prepared);

    // What the main window calls at construction, show and close. The telephony code reaches
    // the main window's caller panel, IP-phone panel, trace memos and status labels through
    // the global frmAddrmain.
    virtual void OpenPhonesWindow() {} // the extension state window "내선 정보", one instance
    virtual void FreePhonesWindow() {}
    virtual void CtiCreateHook() {}
    virtual void LoadPhoneList() {} // refills the main window's trunk table
    // Empties labSubcmd and shows the text in labState in the colour.
    virtual void SetCtiState(const QString &, const QColor &) {}
    virtual void ShowRecordState(int) {} // 22: idle
    virtual void ClearPhonePanel(bool /*keepDial*/) {}
    virtual void LoadCallHistory() {}
    virtual void SaveCallHistory() {}
    virtual void ArrangeCtiPanel() {}
    virtual void CtiStartedHook() {}
    virtual void CtiShowHook() {}
    virtual void QueuePendingRecordings() {}
    virtual void CancelLocalRecording() {}
    virtual void StopLocalRecording() {}
    // The sound hooks of the clock's alarm.
    virtual void PlaySoundFile(const QString &) {}
    virtual void StopSound() {}
};

TelephonyService &Telephony();
void RegisterTelephony(std::unique_ptr<TelephonyService> service);
