#pragma once
// Linking earlier calls to a contact: when a contact is saved, the call rows of the call log
// that belong to no contact yet and whose number contains one of the contact's numbers are
// given the contact's OID, name and company, so the contact's call history shows them.
#include "core/services/Telephony.h"

#include <QPointer>
#include <QSqlDatabase>
#include <QTimer>
#include <QString>
#include <QStringList>
#include <QVariantList>

// The statement that links the calls: "UPDATE CTI SET ADDROID = ?, NAME = ?, OFFICE = ?
// WHERE ADDROID = '' AND ( TELNO LIKE ? OR ... )" and its values. Of the numbers (at most
// the first five, each cut to 19 characters) only those longer than 7 characters once
// trimmed take part, each on its own: an empty or short number never widens the match.
// `sql` is empty when no number takes part.
struct CallLinkStatement
{
    QString sql;
    QVariantList values;
};
CallLinkStatement BuildCallLinkStatement(const QString &oid, const QString &name, const QString &office,
                                         const QStringList &numbers);

// Runs the link on the update connection, committed on its own. Returns the count of call
// rows linked, or -1 when the statement failed; a failure other than a lost connection is
// written to the program's log (the save of the contact goes on either way).
int LinkCallsOn(const QSqlDatabase &updateDb, const QString &oid, const QString &name, const QString &office,
                const QStringList &numbers);

class TAmiLink;
class TCtiFront;
class TCtiRecording;
class TCtiSerial;
class TCtiServerLink;
class TCtiShareServer;
class TPhoneLink;
class TPhonePanel;
class TfrmPhones;

// The telephony service as far as this subsystem provides it; everything else stays the
// core's stand-in.
class TTelephonySubsystem : public TelephonyService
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

    // The connect timer's step: the link of the configured device kind.
    void timeCtiConnectingTimer();
    // Dials through the configured device; false when none dials.
    bool Dial(const QString &number);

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
    void ShowPhonesWindow();
    TfrmPhones *PhonesWindow() const;
    void QueuePendingRecordings() override;
    void ArrangePhonePanel();

private:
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
};

// Registers the subsystem's telephony service with the core.
void RegisterTelephonySubsystem();
// The registered subsystem, or nullptr.
TTelephonySubsystem *TelephonySubsystem();
// The IP phone link of the running program: the one set up, else the subsystem's, made on
// first use; nullptr without either.
TPhoneLink *RunningPhoneLink();
