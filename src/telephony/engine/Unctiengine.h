#pragma once
// The incoming-call engine: every ring, whatever device reported it, arrives as one call
// event; the engine decides whether the user sees it, looks the number up in the contact
// book, makes it the current call, fills the caller panel and the caller list, writes the
// call row and opens the right pop-up. Outgoing calls that the IP-PBX reports start their
// call row here too. What it shows goes to the registered screen (Unctiscreen).
#include "core/data/Unrecords.h"
#include "core/data/Unsubdatabase.h"
#include "telephony/engine/Uncallerlookup.h"
#include "telephony/engine/Uncallevents.h"
#include "telephony/engine/Unctirecords.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// The contacts whose HPHONE, TEL1, TEL2, TEL3 or FAX2 contain the number: the number is a
// bound value and its LIKE wildcards are escaped, so it only ever matches itself.
SqlCondition CallerLookupCondition(const QString &number);
// The same rows, found faster where the contact book keeps its phone search keys (table
// ADDRSEEK, kind 'T': every suffix of the digits of each phone column, at most 16 of them):
// a contact whose phone contains the number has the number's digits at the start of one of
// those keys, so the keys only narrow the candidates and the condition above still decides.
SqlCondition CallerLookupConditionOn(const QSqlDatabase &db, const QString &number);
// The contacts a call's number names, the one match of every look-up by number (the ring, an
// outgoing call, a recording's row, the caller panel's and the phone panel's search): the
// rows above, and the contacts one of whose numbers has the number's digits exactly (at least
// 7 of them, compared as GetPhoneDigits gives them), whatever either layout.
SqlCondition CallerMatchCondition(const QSqlDatabase &db, const QString &number);
// The contacts a search by number lists (the caller panel's and the phone panel's "검색"): the
// caller's match above, and every contact one of whose numbers holds the digits typed,
// whatever the layout either is written in ("1234-5678" finds "010)1234-5678" and
// "02 1234 5678"), by the digit keys where the contact book keeps them.
SqlCondition PhoneSearchCondition(const QSqlDatabase &db, const QString &number);
// A LIKE pattern "%number%" with '%', '_' and '\' escaped by '\'.
QString ContainsPattern(const QString &number);

// The entry of every ring (the IP-PBX passes the sides of the call, the other links none).
void OnCtiRing(const CallSides *sides, CtiEventRecord event);
// Full handling while the contact list is open; reduced handling otherwise.
void HandleIncomingCall(const CtiEventRecord &event, const CallSides *sides);
void HandleIncomingCallNoList(const CtiEventRecord &event, const CallSides *sides);
// Fills the record and the summary of the first matching contact; returns the further
// matches (nothing when the number matched no contact or was not looked up).
// The look-up runs on the look-up thread (Uncallerlookup) and is waited for kRingWaitMs at
// most: when it has not answered by then, the record holds the number alone and `late` (when
// given) receives the look-up, whose answer TakeCallerAnswer takes in later.
std::optional<QStringList> LookupCaller(const CtiEventRecord &event, const CallSides *sides,
                                        CurrentCallRecord &record, CustomerSummary &summary,
                                        std::shared_ptr<CallerLookupJob> *late = nullptr);
// The look-up's answer into the caller list, the record and the summary, as LookupCaller.
std::optional<QStringList> TakeCallerAnswer(const QString &number, const CallerAnswer &answer,
                                            CurrentCallRecord &record, CustomerSummary &summary);
// Starts the caller's look-up of `number` on the look-up thread, ahead of the counts queued there.
std::shared_ptr<CallerLookupJob> StartCallerLookup(const QString &number);
// Opens the look-up's connection ahead of the first ring (the telephone link's start), and
// runs on it the look-ups of a known caller and of an unknown number.
void PrepareCallerLookup();
// The statements of the look-up on a connection (any thread's). `reached` (when given) tells
// whether the database answered them.
std::optional<QStringList> FindCaller(const QSqlDatabase &db, const QString &number, CustomerSummary &summary,
                                      bool *reached = nullptr);
// "FOUND" when the number was seen at least twice before (seekMode 0: in ADDR; other: in
// CTI, within the last seekDays days when above 0), else "NOTFOUND".
QString CheckEarlierCalls(const QString &number, int seekMode, int seekDays);
// The same count on a connection (any thread's), leaving out the row of key `ownRowOid`: the
// count of rows found, -1 when a statement failed.
int CountEarlierCalls(const QSqlDatabase &db, const QString &number, int seekMode, int seekDays,
                      const QString &ownRowOid);
// The automatic message on ring for a looked-up caller: runs the earlier-call search when an
// automatic message is on, keeps its word for the end of the call (FirstCallWord) and asks
// messaging for the ring message unless the first-call rule holds it back.
void SendRingMessage(const QString &number, int waitMs = kRingWaitMs);
// "FOUND" / "NOTFOUND" of the last ring's earlier-call search; empty when none ran.
const QString &FirstCallWord();
// The contact's NAME, OFFICE, DDNAME, CONCERN1, CONCERN2 and OID into the call record.
void TakeContact(CurrentCallRecord &record, const CustomerSummary &summary);
// The end of a call dialled from the system: closes its row and clears both call records.
void EndCurrentCall();
// The contact of a dialled number, looked up on the look-up thread as a ring's caller and
// waited for as long as a ring waits (by the contact's key `knownOid` when the call was
// dialled from the contact): `summary` is the contact (NAME "미확인" when none, or not yet),
// `late` the look-up still running.
struct DialledContact
{
    CustomerSummary summary;
    std::shared_ptr<CallerLookupJob> late;
};
DialledContact LookUpDialledContact(const QString &telno, const QString &knownOid = QString());
// When a dialled call's late look-up answers: the caller list's line for the call (stamped
// `stamp`), and for a contact found, the call's row (`rowOid`, when written), and the current
// call and the caller panel while the call is the current one.
void LinkDialledCallLate(const std::shared_ptr<CallerLookupJob> &job, const QString &rowOid, const QString &telno,
                         const QString &stamp);
// When a late look-up finds a contact: the contact into the call row `rowOid` (a row that is
// not, or no longer, in the table takes nothing). A look-up the server did not answer is asked
// again for `number` once the server is back.
void LinkCallRowWhenFound(const std::shared_ptr<CallerLookupJob> &job, const QString &rowOid, const QString &number);
// The own extension dialled `number` (the IP-PBX reported it): the "걸기" call row.
bool RecordOutgoingCall(const QString &number, const CallSides &sides);
// The number without the outside-line prefix: the whole prefix when the number begins with
// it, else its first character when the number begins with that.
QString StripOutsidePrefix(const QString &number, const QString &prefix);

// The engine as the device links report to it: calls go to the functions above, what the
// user should see to the registered screen, the recording buttons and the panel's layout to
// the telephony service.
class TCtiEngine : public CallEventSink
{
public:
    void Ring(const CtiEventRecord &event, const CallSides *sides) override;
    void IncomingCall(const CtiEventRecord &event) override;
    QString EarlierCallWord() const override;
    QString RingRowOid() const override;
    bool OutgoingCall(const QString &number, const CallSides &sides) override;
    void CallEnded() override;
    void RingingStopped() override;
    void HandsetTakenUp() override;
    void ShowState(const QString &text, const QColor &colour) override;
    void ShowSubState(const QString &sub, const QString &text, const QColor &colour) override;
    void ShowDialState(const QString &text) override;
    void ShowRecordState(int state) override;
    void ShowCaller(const QString &direction, const CurrentCallRecord &record) override;
    void AddCallerLine(int kind, const QString &text, const QString &time) override;
    void DeviceKindChanged() override;
    QString TrunkOfChannel(const QString &channel) override;
    void NoteTrunkChannel(const QString &trunk, const QString &channel, const QString &uniqueid,
                          const QString &caller) override;
    void FreeTrunkChannel(const QString &channel) override;
};

// The engine of the run.
TCtiEngine &CtiEngine();
