#pragma once
// What the core and the contact book use of the telephony subsystem. The subsystem
// registers its implementation at start; until then (and in programs without it) the
// stand-in below answers: empty routines, zeroed records, loaders that fill defaults.
#include "core/settings/Unsubsystemsettings.h"
#include "core/data/Unrecords.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <memory>

class QWidget;
struct SqlCondition;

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
    // Deletes the call rows the condition selects, for the broken-record clean-up; the call
    // log has one writer, so without the subsystem nothing is deleted (false).
    virtual bool DeleteCallRows(const SqlCondition &) { return false; }
    // The sound hooks of the clock's alarm.
    virtual void PlaySoundFile(const QString &) {}
    virtual void StopSound() {}
};

TelephonyService &Telephony();
void RegisterTelephony(std::unique_ptr<TelephonyService> service);
