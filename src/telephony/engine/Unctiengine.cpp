#include "core/services/OpenWindows.h"
#include "core/text/Untext.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/engine/Unctiengine.h"

#include "core/data/Undm.h"
#include "core/data/Unkeptread.h"
#include "core/data/Unrowwriter.h"
#include "core/services/Messaging.h"
#include "core/services/Telephony.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctiscreen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>


#include <algorithm>
#include <functional>

namespace {

bool ListOpen()
{
    return Dm && Forms()->frmListdata;
}

bool CallerPopupOpen()
{
    return Dm && (!Forms()->frmCtiNew.isNull() || !Forms()->frmCtiViewManinfo.isNull() || !Forms()->frmCtiViewNoManinfo.isNull());
}

void ClearPanel()
{
    if (CtiScreen *screen = CallScreen())
        screen->ClearCallerPanel();
}

void ShowInPanel(const QString &direction, const CurrentCallRecord &record)
{
    if (CtiScreen *screen = CallScreen())
        screen->ShowCallerInPanel(direction, record);
}

void AddLine(int kind, const QString &text, const QString &time = QString())
{
    if (CtiScreen *screen = CallScreen())
        screen->AddCallerListLine(kind, text, time);
}

bool InTray()
{
    CtiScreen *screen = CallScreen();
    return screen && screen->InTray();
}

void CloseHandsetPrompt()
{
    if (CtiScreen *screen = CallScreen())
        screen->CloseHandsetPrompt();
}

void CloseCallerPopups()
{
    if (CtiScreen *screen = CallScreen())
        screen->CloseCallerPopups();
}

void OpenCallNotice(int mode, const CurrentCallRecord &record, const CustomerSummary &summary)
{
    if (CtiScreen *screen = CallScreen())
        screen->OpenCallNotice(mode, record, summary);
}

void PlaySound(const QString &file)
{
    Telephony().PlaySoundFile(file);
}

int Autoform()
{
    return Dm ? Dm->UserSettings.is_tel_autoform : 0;
}

// "dd hh:mm" of a "yyyy-MM-dd HH:mm:ss" time.
QString ListStamp(const QString &time)
{
    return time.mid(8, 8);
}

// The customer summary's defaults for a number that matched no contact: the number waits in
// HPHONE (a mobile number) or TEL3 for a new contact.
void KeepNumberForNewContact(CustomerSummary &summary, const QString &number)
{
    summary = CustomerSummary();
    summary.NAME = U("미확인");
    if (number.startsWith(QLatin1String("01")))
        summary.HPHONE = number;
    else
        summary.TEL3 = number;
}

} // namespace

void TakeContact(CurrentCallRecord &record, const CustomerSummary &summary)
{
    record.NAME = summary.NAME;
    record.OFFICE = summary.OFFICE;
    record.DDNAME = summary.DDNAME;
    record.CONCERN1 = summary.CONCERN1;
    record.CONCERN2 = summary.CONCERN2;
    record.ADDROID = summary.OID;
}

constexpr int kMaxLookupCandidates = 400;
const QString kSeekTable = QStringLiteral("ADDRSEEK");

SqlCondition CallerLookupCondition(const QString &number)
{
    return PhoneContainsCondition(number);
}

namespace {

// The fewest digits a number must have to be matched by its digits alone: an extension or a
// short code would name too many contacts.
constexpr int kMinDigitsToMatch = 7;

// The contacts whose phone search keys hold a number's digits, read by the keys' index:
// `containing` those with a key that starts with the number's digits (their first 16): a
// contact whose phone contains the number is among them; `whole` those with a key equal to
// its domestic digits (GetPhoneDigits, at least kMinDigitsToMatch): a contact with a number
// that ends in them. Nothing where the keys are not there or a statement fails, or where more
// contacts share the digits than a look-up reads one by one.
struct PhoneKeyCandidates
{
    std::optional<QVariantList> containing;
    std::optional<QVariantList> whole;
};

// The owners of the keys equal to `key` (`whole`) or starting with it; `equalOut` (when
// given) also receives the owners of the key `equalKey` among them. The keys' table is the
// contact book's and may be absent from an older database (checked before), so its name is
// put in here rather than written into a fixed statement.
std::optional<QVariantList> ReadKeyOwners(const QSqlDatabase &db, const QString &key, bool whole,
                                          const QString &equalKey = QString(), QVariantList *equalOut = nullptr)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString op = whole ? QStringLiteral("=") : QStringLiteral("STARTING WITH");
    if (!q.prepare(QStringLiteral("SELECT ADDROID, SEEKKEY FROM %1 WHERE KIND = 'T' AND SEEKKEY %2 ?").arg(kSeekTable, op)))
        return std::nullopt;
    q.addBindValue(key);
    if (!q.exec())
        return std::nullopt;
    QVariantList oids;
    QSet<QString> seen;
    QVariantList equalOids;
    QSet<QString> equalSeen;
    while (q.next()) {
        const QString oid = q.value(0).toString();
        if (!seen.contains(oid)) {
            seen.insert(oid);
            oids << oid;
            if (oids.size() > kMaxLookupCandidates)
                return std::nullopt;
        }
        if (equalOut && q.value(1).toString() == equalKey && !equalSeen.contains(oid)) {
            equalSeen.insert(oid);
            equalOids << oid;
        }
    }
    if (equalOut)
        *equalOut = equalOids;
    return oids;
}

// One look at the schema and, for a number as rings bring it (the same digits either way), one
// statement on the keys: a look-up is a handful of statements, and on a busy PC each of them
// is a wait of its own.
PhoneKeyCandidates ReadPhoneKeyCandidates(const QSqlDatabase &db, const QString &number, bool wantWhole)
{
    PhoneKeyCandidates c;
    const QString containingKey = GetDigits(number.trimmed()).left(16);
    const QString phoneDigits = GetPhoneDigits(number.trimmed());
    wantWhole = wantWhole && phoneDigits.size() >= kMinDigitsToMatch;
    const QString wholeKey = phoneDigits.left(16);
    if ((containingKey.isEmpty() && !wantWhole) || !ContactSeekKeysReady(db))
        return c;
    bool wholeRead = false;
    if (!containingKey.isEmpty()) {
        // The rows of the equal key are among those that start with the number's digits when
        // the one key starts with the other.
        QVariantList equal;
        const bool within = wantWhole && wholeKey.startsWith(containingKey);
        c.containing = ReadKeyOwners(db, containingKey, false, wholeKey, within ? &equal : nullptr);
        if (within && c.containing) {
            c.whole = equal;
            wholeRead = true;
        }
    }
    if (wantWhole && !wholeRead)
        c.whole = ReadKeyOwners(db, wholeKey, true);
    return c;
}

// A condition on the contacts' phone columns narrowed to the contacts whose search keys
// hold the number's digits, so the server reads the candidates by the keys' index instead of
// every contact. `c` must be whole in itself (in parentheses): it is joined with AND.
SqlCondition NarrowedByPhoneKeys(const std::optional<QVariantList> &oids, SqlCondition c)
{
    // A number that many contacts share keeps the plain condition: the scan is as good.
    if (!oids)
        return c;
    if (oids->isEmpty()) {
        // No contact has the digits: a condition no row meets. The server would test a
        // constant one on every contact; this one it answers from the key's index.
        c.where = QStringLiteral(" OID IS NULL AND ") + c.where;
        return c;
    }
    c.where = OidInCondition(oids->size()) + QStringLiteral("AND ") + c.where;
    c.values = *oids + c.values;
    return c;
}

SqlCondition NarrowedByPhoneKeys(const QSqlDatabase &db, const QString &number, SqlCondition c)
{
    return NarrowedByPhoneKeys(ReadPhoneKeyCandidates(db, number, false).containing, std::move(c));
}

// The contacts one of whose numbers has exactly the number's digits, whatever its layout
// ("010-1234-5678", "01012345678", "010 1234 5678", "+82 10-1234-5678", written by another
// program or typed with the automatic layout off), as domestic digits. The digit keys hold
// every suffix of every number's digits, so the key equal to the digits (their first 16)
// names exactly the contacts with a number ending in them; each candidate's numbers are then
// compared digit for digit. A number that only contains the digits, or holds a part of them,
// is someone else's. Nothing is found without the keys, or when too many contacts share the
// digits: the contact book is never read row by row while the phone rings.
std::optional<QVariantList> ContactsByDigits(const QSqlDatabase &db, const QString &number,
                                             const std::optional<QVariantList> &candidates)
{
    const QString digits = GetPhoneDigits(number.trimmed());
    if (digits.size() < kMinDigitsToMatch || !candidates || candidates->isEmpty())
        return std::nullopt;
    QSqlQuery phones(db);
    phones.setForwardOnly(true);
    if (!phones.prepare(QStringLiteral("SELECT OID, HPHONE, TEL1, TEL2, TEL3, FAX2 FROM ADDR WHERE ") + OidInCondition(candidates->size())))
        return std::nullopt;
    for (const QVariant &oid : *candidates)
        phones.addBindValue(oid);
    if (!phones.exec())
        return std::nullopt;
    QVariantList matched;
    while (phones.next()) {
        for (int column = 1; column <= 5; ++column) {
            if (GetPhoneDigits(phones.value(column).toString()) == digits) {
                matched << phones.value(0);
                break;
            }
        }
    }
    if (matched.isEmpty())
        return std::nullopt;
    return matched;
}

} // namespace

SqlCondition CallerLookupConditionOn(const QSqlDatabase &db, const QString &number)
{
    return NarrowedByPhoneKeys(db, number, CallerLookupCondition(number));
}

SqlCondition PhoneSearchCondition(const QSqlDatabase &db, const QString &number)
{
    SqlCondition c = CallerMatchCondition(db, number);
    const QString digits = GetPhoneDigits(number.trimmed());
    if (digits.isEmpty() || !ContactSeekKeysReady(db))
        return c;
    // A number holds the digits exactly when they begin one of its digits' suffixes, which are
    // the keys (their first 16 characters): the server finds them by the keys' index.
    c.where = QStringLiteral(" ( ( ") + c.where
        + QStringLiteral(" ) OR OID IN (SELECT ADDROID FROM %1 WHERE KIND = 'T' AND SEEKKEY STARTING WITH ?) ) ").arg(kSeekTable);
    c.values << digits.left(16);
    return c;
}

SqlCondition CallerMatchCondition(const QSqlDatabase &db, const QString &number)
{
    const PhoneKeyCandidates keys = ReadPhoneKeyCandidates(db, number, true);
    SqlCondition c = NarrowedByPhoneKeys(keys.containing, CallerLookupCondition(number));
    const std::optional<QVariantList> byDigits = ContactsByDigits(db, number, keys.whole);
    if (!byDigits)
        return c;
    c.where = QStringLiteral(" ( ( ") + c.where + QStringLiteral(" ) OR ") + OidInCondition(byDigits->size()) + QStringLiteral(") ");
    c.values += *byDigits;
    return c;
}

void OnCtiRing(const CallSides *sides, CtiEventRecord event)
{
    TraceCallEvent(event);
    const CtiSettings &cti = CurrentCtiSettings();
    if (cti.cti_keyphone_cid_mode == 0) {
        // Digits against digits: an extension typed with separators still matches.
        const QString callee = GetDigits(event.Text(CtiField::callee));
        if (!callee.isEmpty() && callee != GetDigits(cti.cti_keyphoneno))
            return;
    }
    ClearPanel();
    if (!ListOpen() || CallerPopupOpen())
        HandleIncomingCallNoList(event, sides);
    else
        HandleIncomingCall(event, sides);
}

namespace {
QString firstCallWord;
QString ringRowOid; // the key of the row the last ring handed to the writer
quint64 ringSerial = 0; // counts the rings: a late answer is shown only while its ring is the last
// The ring whose sound is the unknown caller's only because its look-up had not answered yet;
// 0 once that sound has stopped.
quint64 unknownSoundRing = 0;

// What late answers are delivered to: lives on the window's thread for the run.
QObject *LateAnswers()
{
    static QObject *context = new QObject(QCoreApplication::instance());
    return context;
}

void ShowLookupLate(const QString &text)
{
    if (CtiScreen *screen = CallScreen())
        screen->ShowCallerLookupLate(text);
}

const char *const kLookupWaiting = "고객 정보를 찾는 중입니다.";
const char *const kLookupFailed = "서버에 연결할 수 없어 고객 정보를 찾지 못했습니다.";
const char *const kLookupLate = "서버의 응답이 늦어 고객 정보를 아직 찾지 못했습니다. 응답이 오면 표시합니다.";

// The pop-up of a ring while the contact list is open, as the settings ask.
void OpenListRingPopup(bool known, const CustomerSummary &summary, const QStringList &others)
{
    const CtiSettings &cti = CurrentCtiSettings();
    if (cti.cti_popup_mode <= 0 || !Dm)
        return;
    if (InTray() && !ListOpen()) {
        OpenCallNotice(known ? 1 : 2, Dm->CurrentCallRecord, summary);
    } else if (ListOpen() && Forms()->frmEditdata.isNull() && Forms()->frmCtiNew.isNull() && cti.cti_popup_mode != 2) {
        CtiScreen *screen = CallScreen();
        if (known) {
            if (cti.maninfo_mode == 0) {
                if (screen)
                    screen->OpenKnownCallerPopup(Dm->CurrentCallRecord, summary, others);
            } else if (cti.maninfo_mode == 1) {
                if (Forms()->frmListdata)
                    Forms()->frmListdata->ShowCustomerByOid(summary.OID);
            }
        } else if (screen) {
            screen->OpenUnregisteredCallerPopup(Dm->CurrentCallRecord, summary);
        }
    }
}

// A call's look-up that the server did not answer (held, cut, refused) is asked again once the
// server is back, so that the call's row names its contact rather than 미확인 for good. "Back"
// is when the call rows queued meanwhile are written (the writer tries on until the server
// takes them), or a while later when none was queued; a few tries, then the row stays as it is.
constexpr int kLookUpAgainTries = 5;
constexpr int kLookUpAgainMs = 10000;

void LookUpAgainWhenBack(std::function<std::shared_ptr<CallerLookupJob>()> start,
                         std::function<void(const CallerAnswer &)> take, int triesLeft = kLookUpAgainTries)
{
    if (triesLeft <= 0 || !Dm || !Dm->IsDatabaseConnected())
        return;
    auto again = [start, take, triesLeft] {
        if (!Dm || !Dm->IsDatabaseConnected())
            return;
        WhenCallerAnswered(start(), LateAnswers(), [start, take, triesLeft](const CallerAnswer &answer) {
            if (answer.reached || answer.others)
                take(answer);
            else
                LookUpAgainWhenBack(start, take, triesLeft - 1);
        });
    };
    if (Dm->RowWriter().Pending() > 0)
        Dm->RowWriter().WhenWritten(LateAnswers(), again);
    else
        QTimer::singleShot(kLookUpAgainMs, LateAnswers(), again);
}

// The late answer of a ring's look-up: the caller list, the row (when the ring wrote one), the
// current call while it is still the ring's, and the pop-up while it still shows this ring.
void TakeLateAnswer(quint64 serial, bool listHandling, const QString &number, const QString &rowOid,
                    const QString &callOid, const CallerAnswer &answer)
{
    if (!Dm)
        return;
    if (!answer.reached && !answer.others && !rowOid.isEmpty()) {
        LookUpAgainWhenBack([number] { return StartCallerLookup(number); },
                            [serial, listHandling, number, rowOid, callOid](const CallerAnswer &again) {
                                TakeLateAnswer(serial, listHandling, number, rowOid, callOid, again);
                            });
    }
    CurrentCallRecord found;
    CustomerSummary summary;
    const std::optional<QStringList> others = TakeCallerAnswer(number, answer, found, summary);
    const bool known = others.has_value();
    if (known && !rowOid.isEmpty())
        SetCallRowContact(rowOid, found);
    const bool current = !callOid.isEmpty() && Dm->CurrentCallRecord.OID == callOid;
    if (known && current) {
        TakeContact(Dm->CurrentCallRecord, summary);
        ShowInPanel(U("수신"), Dm->CurrentCallRecord);
    }
    if (serial != ringSerial)
        return;
    if (!known) {
        // No contact has the number, or the server could not be asked: the pop-up says which.
        ShowLookupLate(answer.reached ? QString() : U(kLookupFailed));
        return;
    }
    // Still ringing: the office hears the known caller's sound, as with an answer in time.
    if (unknownSoundRing == serial) {
        unknownSoundRing = 0;
        PlaySound(CurrentCtiSettings().cti_connect_sound_file);
    }
    // The number's pop-up gives way to the caller's; a notice takes the caller in. Where it
    // has closed by now (its time ran out before the answer came), the caller's comes anyway:
    // the name is what the user waits for.
    const CurrentCallRecord &call = current ? Dm->CurrentCallRecord : found;
    CtiScreen *screen = CallScreen();
    if (listHandling && !Forms()->frmCtiViewNoManinfo.isNull()) {
        CloseCallerPopups();
        OpenListRingPopup(true, summary, *others);
    } else if (screen && screen->ShowCallerInNotice(call)) {
        // The notice of the ring took the caller in.
    } else if (listHandling) {
        OpenListRingPopup(true, summary, *others);
    } else if (CurrentCtiSettings().cti_popup_mode > 0) {
        OpenCallNotice(1, call, summary);
    }
}

// A ring whose look-up has not answered: the pop-up says so, and takes the answer in when it
// comes.
void AwaitLateAnswer(const std::shared_ptr<CallerLookupJob> &job, bool listHandling, const QString &number,
                     const QString &rowOid, const QString &callOid)
{
    const quint64 serial = ringSerial;
    ShowLookupLate(U(kLookupWaiting));
    WhenCallerAnswered(job, LateAnswers(), [serial, listHandling, number, rowOid, callOid](const CallerAnswer &answer) {
        TakeLateAnswer(serial, listHandling, number, rowOid, callOid, answer);
    });
    QTimer::singleShot(kRingLateNoticeMs, LateAnswers(), [serial, job] {
        CallerAnswer answer;
        if (serial == ringSerial && !WaitForCaller(job, 0, answer))
            ShowLookupLate(U(kLookupLate));
    });
}

// The count's word for the ring: kept for the end of the call, and the ring message.
void TakeEarlierCallCount(quint64 serial, const QString &number, int count)
{
    if (!Dm)
        return;
    const QString word = count >= 2 ? QStringLiteral("FOUND") : QStringLiteral("NOTFOUND");
    if (serial == ringSerial)
        firstCallWord = word;
    const SmsSettings &sms = Dm->SmsSettings;
    if (sms.autosend_callring.flag != 1)
        return;
    if (word == QLatin1String("NOTFOUND") || sms.autosend_firstcall != 1)
        Messaging().SendAutoSmsOnRing(number);
}

} // namespace

const QString &FirstCallWord()
{
    return firstCallWord;
}

void SendRingMessage(const QString &number, int waitMs)
{
    if (!Dm)
        return;
    const SmsSettings &sms = Dm->SmsSettings;
    // The earlier-call search costs a query on every ring; it only matters to the automatic
    // messages, so it is skipped while none of them is on.
    if (sms.autosend_callring.flag != 1 && sms.autosend_callafter.flag != 1 && sms.autosend_ringafter.flag != 1)
        return;
    // Counted on the look-up thread. The ring's own row is on its way to the table or already
    // in it: it is left out of the count and counted here, so the count never waits for the
    // writer.
    const int mode = sms.autosend_already_seek_mode;
    const int days = sms.autosend_already_seek_days.trimmed().toInt();
    const QString own = mode != 0 ? ringRowOid : QString();
    const int ownRows = own.isEmpty() ? 0 : 1;
    const std::shared_ptr<CallerLookupJob> job =
        StartOnLookupThread([number, mode, days, own](const QSqlDatabase &db, CallerAnswer &answer) {
            if (!db.isValid() || !db.isOpen())
                return;
            answer.count = CountEarlierCalls(db, number, mode, days, own);
            answer.reached = answer.count >= 0;
        });
    const quint64 serial = ringSerial;
    auto take = [serial, number, ownRows](const CallerAnswer &answer) {
        TakeEarlierCallCount(serial, number, std::max(0, answer.count) + ownRows);
    };
    CallerAnswer answer;
    if (WaitForCaller(job, waitMs, answer))
        take(answer);
    else
        WhenCallerAnswered(job, LateAnswers(), take);
}

namespace {

// An inside call (extension to extension): a short number, unless the exchange said the caller
// came in from outside, where a short or missing caller id is still an outside caller's.
bool IsInsideCall(const QString &number, const CallSides *sides)
{
    return number.trimmed().size() < 7 && !(sides && sides->outside);
}

} // namespace

void HandleIncomingCall(const CtiEventRecord &event, const CallSides *sides)
{
    const CtiSettings &cti = CurrentCtiSettings();
    firstCallWord.clear();
    ringRowOid.clear();
    ++ringSerial;
    WriteCallTrace(QStringLiteral("get_cti_tel_reform( ... ) before"), QString());
    const QString number = GetEventNumber(event);
    WriteCallTrace(QStringLiteral("get_cti_tel_reform( ... ) after"), number);

    if (IsInsideCall(number, sides)) {
        // Extension to extension.
        CloseCallerPopups();
        CurrentCallRecord record;
        NewCallRecord(record, U("수신"));
        record.NAME = U("내선");
        record.TELNO = number.trimmed();
        record.LINE = QString(QLatin1Char(event.Line()));
        if (Dm)
            Dm->CurrentCallRecord = record;
        ShowInPanel(U("수신"), record);
        if ((cti.is_autoip != 1 || cti.is_info_save != 0) && cti.cti_is_in2in_skip != 1 && Dm)
            WriteCallLog(Dm->CurrentCallRecord, kCallLogInsert);
        if (cti.cti_connect_sound == 1)
            PlaySound(cti.cti_connect_sound_file);
        return;
    }

    WriteCallTrace(QStringLiteral("phone_ring_popup_seek_info(...)"), QString());
    CurrentCallRecord record;
    CustomerSummary summary;
    std::shared_ptr<CallerLookupJob> late;
    const std::optional<QStringList> others = LookupCaller(event, sides, record, summary, &late);
    WriteCallTrace(QStringLiteral("phone_ring_popup_seek_info(...) out"), QString());
    if (!Dm)
        return;
    Dm->CurrentCallRecord = record;
    // The row goes to the call rows' writer (the pop-up does not wait for the disk); it
    // stamps the start time into the current call, which the pop-up keeps a copy of.
    if (event.LogFlag() != 'N' && cti.is_info_save == 1
        && WriteCallLog(Dm->CurrentCallRecord, kCallLogInsert, event.Bytes()))
        ringRowOid = Dm->CurrentCallRecord.OID;
    const bool known = !record.ADDROID.isEmpty();
    if (cti.cti_connect_sound == 1) {
        PlaySound(known ? cti.cti_connect_sound_file : cti.cti_connect_sound_file2);
        if (late)
            unknownSoundRing = ringSerial;
    }
    CloseCallerPopups();
    OpenListRingPopup(known, summary, others.value_or(QStringList()));
    if (late)
        AwaitLateAnswer(late, true, number.trimmed(), ringRowOid, Dm->CurrentCallRecord.OID);
    // The caller panel of the main window after the pop-up: the pop-up is what the user waits for.
    ShowInPanel(U("수신"), Dm->CurrentCallRecord);
    // The count shares the look-up's thread: behind a look-up that is late it is not waited for.
    SendRingMessage(number.trimmed(), late ? 0 : kRingWaitMs);
}

void HandleIncomingCallNoList(const CtiEventRecord &event, const CallSides *sides)
{
    const CtiSettings &cti = CurrentCtiSettings();
    ringRowOid.clear();
    ++ringSerial;
    const QString number = GetEventNumber(event);
    if (IsInsideCall(number, sides) || !Dm)
        return;
    CurrentCallRecord record;
    CustomerSummary summary;
    std::shared_ptr<CallerLookupJob> late;
    LookupCaller(event, sides, record, summary, &late);
    if ((cti.is_autoip != 1 || cti.is_info_save != 0) && WriteCallLog(record, kCallLogInsert, event.Bytes()))
        ringRowOid = record.OID;
    if (Dm->CurrentCallRecord.OID.isEmpty())
        Dm->CurrentCallRecord = record;
    if (cti.cti_popup_mode > 0)
        OpenCallNotice(record.ADDROID.isEmpty() ? 2 : 1, record, summary);
    if (late)
        AwaitLateAnswer(late, false, number.trimmed(), ringRowOid, record.OID);
    if (cti.cti_connect_sound == 1)
        PlaySound(cti.cti_connect_sound_file);
}

std::optional<QStringList> LookupCaller(const CtiEventRecord &event, const CallSides *sides,
                                        CurrentCallRecord &record, CustomerSummary &summary,
                                        std::shared_ptr<CallerLookupJob> *late)
{
    summary = CustomerSummary();
    NewCallRecord(record, U("수신"));
    record.LINE = QString(QLatin1Char(event.Line())).trimmed();
    record.TELNO = GetEventNumber(event);
    record.CALLER = record.TELNO;
    record.CALLEE = GetEventCallee(event);
    record.CALLERSID = event.Text(CtiField::caller_sid);
    record.CALLEESID = event.Text(CtiField::callee_sid);
    if (sides) {
        record.CALLERCHANNEL = CopyTrimmed(sides->callerChannel, 41);
        record.CALLEECHANNEL = CopyTrimmed(sides->calleeChannel, 41);
    } else {
        record.CALLERCHANNEL = event.Text(CtiField::caller_channel).trimmed();
        record.CALLEECHANNEL = event.Text(CtiField::callee_channel).trimmed();
    }
    record.RECFILE = event.Text(CtiField::recfile);
    record.TRUNKNUM = FormatPhoneNumber(event.Text(CtiField::trunk_num), Autoform()).trimmed();
    if (CtiScreen *screen = CallScreen())
        record.TRUNKTITLE = screen->GetTrunkTitle(record.TRUNKNUM);

    const QString number = record.TELNO.trimmed();
    if (number.size() <= 6) {
        // A short number from outside (a service number) is not looked up: it names too many
        // contacts. It is an unknown caller's.
        if (sides && sides->outside) {
            AddLine(kCallerUnknown, FormatCallerListText(number));
            KeepNumberForNewContact(summary, number);
        }
        return std::nullopt;
    }
    WriteCallTrace(QStringLiteral("\n\r where string : "), number);
    if (number == WithheldNumber(Autoform())) {
        AddLine(kCallerUnknown, FormatCallerListText(number));
        KeepNumberForNewContact(summary, number);
        return std::nullopt;
    }
    // The look-up runs on its own thread and connection; the ring waits for it a moment only.
    CallerAnswer answer;
    const int waitMs = CallerWaitMs();
    const std::shared_ptr<CallerLookupJob> job = StartCallerLookup(number);
    // A server that could not be asked is treated as a late answer: the pop-up says so, and the
    // caller is looked for again once the server is back.
    if (!WaitForCaller(job, waitMs, answer) || (!answer.reached && !answer.others && late)) {
        if (late)
            *late = job;
        KeepNumberForNewContact(summary, number);
        return std::nullopt;
    }
    return TakeCallerAnswer(number, answer, record, summary);
}

std::optional<QStringList> TakeCallerAnswer(const QString &number, const CallerAnswer &answer,
                                            CurrentCallRecord &record, CustomerSummary &summary)
{
    if (answer.others) {
        summary = answer.summary;
        AddLine(kCallerIncoming, FormatCallerListText(number, summary.NAME, summary.OFFICE));
        TakeContact(record, summary);
        return answer.others;
    }
    AddLine(kCallerUnknown, FormatCallerListText(number));
    KeepNumberForNewContact(summary, number);
    return std::nullopt;
}

std::shared_ptr<CallerLookupJob> StartCallerLookup(const QString &number)
{
    return StartOnLookupThread(
        [number](const QSqlDatabase &db, CallerAnswer &found) {
            if (db.isValid() && db.isOpen())
                found.others = FindCaller(db, number, found.summary, &found.reached);
        },
        true);
}

namespace {

// A number of a contact of the book, as stored, or an empty text when no contact has one.
QString SomeContactNumber(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT FIRST 1 HPHONE, TEL1, TEL2, TEL3 FROM ADDR WHERE "
                                  "CHAR_LENGTH(TRIM(HPHONE)) > 6 OR CHAR_LENGTH(TRIM(TEL1)) > 6 OR "
                                  "CHAR_LENGTH(TRIM(TEL2)) > 6 OR CHAR_LENGTH(TRIM(TEL3)) > 6"))
        || !q.exec() || !q.next())
        return {};
    for (int column = 0; column < 4; ++column) {
        const QString number = q.value(column).toString().trimmed();
        if (number.size() > 6)
            return number;
    }
    return {};
}

} // namespace

void PrepareCallerLookup()
{
    StartOnLookupThread([](const QSqlDatabase &db, CallerAnswer &answer) {
        answer.reached = db.isOpen();
        // A connection's first statements read the tables' descriptions, their indexes and the
        // first pages: the look-ups a ring runs are run now, not at the first ring. A known
        // caller's ring reads the keys, the candidates' numbers and the contact's row; a number
        // no contact has stops at the keys.
        if (answer.reached) {
            CustomerSummary unused;
            const QString known = SomeContactNumber(db);
            if (!known.isEmpty())
                FindCaller(db, known, unused);
            FindCaller(db, QStringLiteral("000)0000-0000"), unused);
        }
    });
}

namespace {

// The look-up of a ring in one statement: the contacts with a phone search key that starts
// with the number's digits, read by the keys' index together with what the caller's match and
// the pop-up need of them (not their memos). The match itself is decided here, as the caller
// condition decides it: a phone that contains the number as written, or, for a contact that
// has a key equal to the number's domestic digits, a phone whose digits are those digits.
const QString kCallerByKeys = QStringLiteral(
    "SELECT S.SEEKKEY, A.OID, A.DDNAME, A.NAME, A.OFFICE, A.HPHONE, A.TEL1, A.TEL2, A.TEL3, A.FAX2, A.EMAIL, "
    "A.CONCERN1, A.CONCERN2, A.PICTURE FROM ADDRSEEK S JOIN ADDR A ON A.OID = S.ADDROID "
    "WHERE S.KIND = 'T' AND S.SEEKKEY STARTING WITH ?");

struct KeyedContact
{
    QSqlRecord row;
    bool wholeKey = false;
};

// The rows of the statement above for `key`: through the look-up thread's kept read when
// `kept` is given, else by a statement of its own on `db`. False on a failure.
bool ReadKeyedRows(const QSqlDatabase &db, KeptRead *kept, const QString &key, std::vector<QSqlRecord> &rows)
{
    if (kept)
        return kept->Run({key}, rows);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(kCallerByKeys))
        return false;
    q.bindValue(0, key);
    if (!q.exec())
        return false;
    while (q.next())
        rows.push_back(q.record());
    const bool failed = q.lastError().isValid();
    q.finish();
    return !failed;
}

// The caller by the statement above, or nothing when it cannot tell (no keys in this database,
// a number whose two keys differ, more candidates than a look-up reads one by one, a failed
// statement): the general way answers then.
std::optional<std::optional<QStringList>> FindCallerByKeys(const QSqlDatabase &db, KeptRead *kept, const QString &number,
                                                           CustomerSummary &summary, bool *readFailed = nullptr)
{
    const QString trimmed = number.trimmed();
    const QString containingKey = GetDigits(trimmed).left(16);
    const QString digits = GetPhoneDigits(trimmed);
    const bool wantWhole = digits.size() >= kMinDigitsToMatch;
    const QString wholeKey = digits.left(16);
    if (containingKey.isEmpty() || (wantWhole && !wholeKey.startsWith(containingKey)))
        return std::nullopt;
    if (kept && !kept->checked)
        kept->checked = ContactSeekKeysReady(db);
    if (kept ? !kept->checked : !ContactSeekKeysReady(db))
        return std::nullopt;
    std::vector<QSqlRecord> rows;
    if (!ReadKeyedRows(db, kept, containingKey, rows)) {
        if (readFailed)
            *readFailed = true;
        return std::nullopt;
    }
    std::vector<KeyedContact> candidates;
    QHash<QString, size_t> at;
    for (QSqlRecord &row : rows) {
        const QString oid = row.value(1).toString();
        auto it = at.constFind(oid);
        if (it == at.cend()) {
            if (candidates.size() >= size_t(kMaxLookupCandidates))
                return std::nullopt;
            it = at.insert(oid, candidates.size());
            candidates.push_back({row, false});
        }
        if (row.value(0).toString() == wholeKey)
            candidates[*it].wholeKey = true;
    }
    static const char *const kPhones[] = {"HPHONE", "TEL1", "TEL2", "TEL3", "FAX2"};
    std::vector<const QSqlRecord *> matched;
    for (const KeyedContact &c : candidates) {
        bool match = false;
        for (const char *column : kPhones) {
            const QString phone = c.row.value(QLatin1String(column)).toString();
            if (phone.contains(trimmed) || (wantWhole && c.wholeKey && GetPhoneDigits(phone) == digits)) {
                match = true;
                break;
            }
        }
        if (match)
            matched.push_back(&c.row);
    }
    summary = CustomerSummary();
    summary.NAME = U("미확인");
    if (matched.empty())
        return std::optional<QStringList>();
    FillCustomerSummary(*matched.front(), summary);
    QStringList others;
    for (size_t i = 1; i < matched.size(); ++i)
        others << OtherCustomerLine(*matched[i]);
    return std::optional<QStringList>(others);
}

} // namespace

std::optional<QStringList> FindCaller(const QSqlDatabase &connection, const QString &number,
                                      CustomerSummary &summary, bool *reached)
{
    // The search keys' check, the candidates and the contact rows are read in one
    // transaction: on a file with forced writes every transaction of its own costs two
    // synchronous page writes (its start and its end), and the pop-up waits for them.
    // A transaction someone else holds open on the connection is left to its owner.
    QSqlDatabase db = connection;
    // On the look-up thread the keyed statement stays prepared, in a read-only transaction
    // kept open: a ring pays neither a prepare nor a transaction's synchronous writes.
    // Only a kept read that failed is tried again the other way: one the keys cannot decide goes
    // to the general way at once, not through the same keyed statement a second time.
    bool keyedAgain = true;
    if (KeptRead *kept = KeptReadOnLookupThread(db, kCallerByKeys)) {
        bool failed = false;
        if (std::optional<std::optional<QStringList>> keyed = FindCallerByKeys(db, kept, number, summary, &failed)) {
            if (reached)
                *reached = true;
            return *keyed;
        }
        keyedAgain = failed;
    }
    const bool own = db.transaction();
    std::optional<std::optional<QStringList>> keyed =
        keyedAgain ? FindCallerByKeys(db, nullptr, number, summary) : std::nullopt;
    std::optional<QStringList> others =
        keyed ? *keyed : FindCustomer(db, QStringLiteral("ADDR"), CallerMatchCondition(db, number), summary);
    bool ok = own;
    if (own && !db.commit()) {
        db.rollback();
        ok = false;
    }
    if (reached)
        *reached = ok;
    return others;
}

namespace {

// The table and the condition of the earlier-call search.
std::pair<QString, SqlCondition> EarlierCallsCondition(const QSqlDatabase &db, const QString &number, int seekMode,
                                                       int seekDays)
{
    const QString p = LikeContainsPattern(number.trimmed());
    if (seekMode == 0) {
        const SqlCondition phones(QStringLiteral(" ( HPHONE LIKE ? ESCAPE '\\' OR TEL1 LIKE ? ESCAPE '\\' OR "
                                                 "TEL2 LIKE ? ESCAPE '\\' OR TEL3 LIKE ? ESCAPE '\\' ) "),
                                  {p, p, p, p});
        return {QStringLiteral("ADDR"), db.isValid() ? NarrowedByPhoneKeys(db, number, phones) : phones};
    }
    if (seekDays > 0) {
        const QString since = QDateTime::currentDateTime().addDays(-seekDays).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
        return {QStringLiteral("CTI"), SqlCondition(QStringLiteral("TELNO LIKE ? ESCAPE '\\' AND CSTIME > ?"), {p, since})};
    }
    return {QStringLiteral("CTI"), SqlCondition(QStringLiteral("TELNO LIKE ? ESCAPE '\\'"), {p})};
}

} // namespace

QString CheckEarlierCalls(const QString &number, int seekMode, int seekDays)
{
    const auto [table, condition] = EarlierCallsCondition(Dm ? Dm->fdbAddr : QSqlDatabase(), number, seekMode, seekDays);
    return CountRows(table, condition) >= 2 ? QStringLiteral("FOUND") : QStringLiteral("NOTFOUND");
}

int CountEarlierCalls(const QSqlDatabase &db, const QString &number, int seekMode, int seekDays,
                      const QString &ownRowOid)
{
    auto [table, condition] = EarlierCallsCondition(db, number, seekMode, seekDays);
    if (!ownRowOid.isEmpty() && table == QLatin1String("CTI")) {
        condition.where = QStringLiteral("( ") + condition.where + QStringLiteral(" ) AND OID <> ?");
        condition.values << ownRowOid;
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The table is one of the two constants above.
    if (!q.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition.where)))
        return -1;
    for (const QVariant &v : condition.values)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return -1;
    return q.value(0).toInt();
}

void EndCurrentCall()
{
    if (!Dm)
        return;
    CloseHandsetPrompt();
    if (Dm->OutgoingCallRecord.CSTIME.size() >= 10) {
        WriteCallLog(Dm->CurrentCallRecord, kCallLogClose);
        Dm->OutgoingCallRecord = CurrentCallRecord();
        Dm->CurrentCallRecord = CurrentCallRecord();
    }
}

QString StripOutsidePrefix(const QString &number, const QString &prefix)
{
    if (prefix.isEmpty() || number.isEmpty())
        return number;
    if (number.startsWith(prefix))
        return number.mid(prefix.size());
    if (number.at(0) == prefix.at(0))
        return number.mid(1);
    return number;
}

DialledContact LookUpDialledContact(const QString &telno, const QString &knownOid)
{
    DialledContact found;
    found.summary.NAME = U("미확인");
    if (!Dm || !Dm->IsDatabaseConnected() || telno.isEmpty())
        return found;
    // On the look-up thread, as a ring's caller: the window never waits on the server for it
    // longer than a ring does.
    const std::shared_ptr<CallerLookupJob> job = StartOnLookupThread(
        [telno, knownOid](const QSqlDatabase &db, CallerAnswer &answer) {
            if (!db.isValid() || !db.isOpen())
                return;
            if (knownOid.isEmpty()) {
                answer.others = FindCaller(db, telno, answer.summary, &answer.reached);
                return;
            }
            answer.others = FindCustomer(db, QStringLiteral("ADDR"), SqlCondition(QStringLiteral("OID = ?"), {knownOid}),
                                         answer.summary);
            answer.reached = answer.others.has_value() || !answer.summary.NAME.isEmpty();
        },
        true);
    CallerAnswer answer;
    // Not answered in time, or the server could not be asked: the row is linked later.
    if (!WaitForCaller(job, CallerWaitMs(), answer) || (!answer.reached && !answer.others)) {
        found.late = job;
        return found;
    }
    if (answer.others)
        found.summary = answer.summary;
    return found;
}

namespace {

// Names the row's contact once its look-up found one.
std::function<void(const CallerAnswer &)> LinkCallRow(const QString &rowOid)
{
    return [rowOid](const CallerAnswer &answer) {
        if (!Dm || !answer.others)
            return;
        CurrentCallRecord contact;
        TakeContact(contact, answer.summary);
        SetCallRowContact(rowOid, contact);
    };
}

} // namespace

void LinkDialledCallLate(const std::shared_ptr<CallerLookupJob> &job, const QString &rowOid, const QString &telno,
                         const QString &stamp)
{
    WhenCallerAnswered(job, LateAnswers(), [rowOid, telno, stamp](const CallerAnswer &answer) {
        if (!Dm)
            return;
        CustomerSummary summary;
        summary.NAME = U("미확인");
        if (answer.others)
            summary = answer.summary;
        // The caller list's line waited for the name, so that the call has one line.
        AddLine(kCallerOutgoing, FormatCallerListText(telno, summary.NAME, summary.OFFICE), stamp);
        if (!answer.others) {
            if (!answer.reached && !rowOid.isEmpty())
                LookUpAgainWhenBack([telno] { return StartCallerLookup(telno); }, LinkCallRow(rowOid));
            return;
        }
        CurrentCallRecord contact;
        TakeContact(contact, summary);
        if (!rowOid.isEmpty())
            SetCallRowContact(rowOid, contact);
        if (!rowOid.isEmpty() && Dm->CurrentCallRecord.OID == rowOid) {
            TakeContact(Dm->CurrentCallRecord, summary);
            ShowInPanel(U("걸기"), Dm->CurrentCallRecord);
        }
    });
}

void LinkCallRowWhenFound(const std::shared_ptr<CallerLookupJob> &job, const QString &rowOid, const QString &number)
{
    if (rowOid.isEmpty())
        return;
    WhenCallerAnswered(job, LateAnswers(), [rowOid, number](const CallerAnswer &answer) {
        if (!answer.reached && !answer.others && !number.isEmpty())
            LookUpAgainWhenBack([number] { return StartCallerLookup(number); }, LinkCallRow(rowOid));
        else
            LinkCallRow(rowOid)(answer);
    });
}

bool RecordOutgoingCall(const QString &number, const CallSides &sides)
{
    if (!Dm)
        return true;
    CurrentCallRecord record;
    NewCallRecord(record, U("걸기"));
    record.CALLER = ReformPhoneNumber(sides.callerId);
    record.CALLEE = ReformPhoneNumber(sides.calleeId);
    record.CALLERSID = sides.callerSid;
    record.CALLEESID = sides.calleeSid;
    record.CALLERCHANNEL = sides.callerChannel;
    record.CALLEECHANNEL = sides.calleeChannel;
    record.TRUNKNUM = record.CALLER;
    std::shared_ptr<CallerLookupJob> late;
    if (number.size() < 7) {
        record.TELNO = ReformPhoneNumber(number);
        record.NAME = U("내선");
        AddLine(kCallerOutgoing, FormatCallerListText(record.TELNO, U("내선"), QString()), ListStamp(record.CSTIME));
    } else {
        record.TELNO = ReformPhoneNumber(StripOutsidePrefix(number, Dm->CtiSettings.cti_prenum)).trimmed();
        const DialledContact found = LookUpDialledContact(record.TELNO);
        late = found.late;
        if (!late)
            AddLine(kCallerOutgoing, FormatCallerListText(record.TELNO, found.summary.NAME, found.summary.OFFICE),
                    ListStamp(record.CSTIME));
        TakeContact(record, found.summary);
    }
    Dm->CurrentCallRecord = record;
    const bool written = WriteCallLog(Dm->CurrentCallRecord, kCallLogInsert);
    ShowInPanel(U("걸기"), Dm->CurrentCallRecord);
    if (late)
        LinkDialledCallLate(late, written ? Dm->CurrentCallRecord.OID : QString(), record.TELNO,
                            ListStamp(record.CSTIME));
    return written;
}

// ---------------------------------------------------------------- the links' sink

void TCtiEngine::Ring(const CtiEventRecord &event, const CallSides *sides)
{
    OnCtiRing(sides, event);
}

void TCtiEngine::IncomingCall(const CtiEventRecord &event)
{
    HandleIncomingCall(event, nullptr);
}

QString TCtiEngine::EarlierCallWord() const
{
    return FirstCallWord();
}

QString TCtiEngine::RingRowOid() const
{
    return ringRowOid;
}

bool TCtiEngine::OutgoingCall(const QString &number, const CallSides &sides)
{
    return RecordOutgoingCall(number, sides);
}

void TCtiEngine::CallEnded()
{
    unknownSoundRing = 0;
    Telephony().StopSound();
    EndCurrentCall();
}

void TCtiEngine::RingingStopped()
{
    unknownSoundRing = 0;
    Telephony().StopSound();
}

void TCtiEngine::HandsetTakenUp()
{
    CloseHandsetPrompt();
}

void TCtiEngine::ShowState(const QString &text, const QColor &colour)
{
    if (CtiScreen *screen = CallScreen())
        screen->SetCtiState(text, colour);
}

void TCtiEngine::ShowSubState(const QString &sub, const QString &text, const QColor &colour)
{
    if (CtiScreen *screen = CallScreen())
        screen->SetCtiSubState(sub, text, colour);
}

void TCtiEngine::ShowDialState(const QString &text)
{
    if (CtiScreen *screen = CallScreen())
        screen->ShowDialState(text);
}

void TCtiEngine::ShowRecordState(int state)
{
    // The buttons belong to the running subsystem (the caller panel and the call editor
    // show them alike).
    Telephony().ShowRecordState(state);
}

void TCtiEngine::ShowCaller(const QString &direction, const CurrentCallRecord &record)
{
    ShowInPanel(direction, record);
}

void TCtiEngine::AddCallerLine(int kind, const QString &text, const QString &time)
{
    AddLine(kind, text, time);
}

void TCtiEngine::DeviceKindChanged()
{
    Telephony().ArrangeCtiPanel();
}

QString TCtiEngine::TrunkOfChannel(const QString &channel)
{
    CtiScreen *screen = CallScreen();
    return screen ? screen->TrunkOfChannel(channel) : QString();
}

void TCtiEngine::NoteTrunkChannel(const QString &trunk, const QString &channel, const QString &uniqueid,
                                  const QString &caller)
{
    if (CtiScreen *screen = CallScreen())
        screen->NoteTrunkChannel(trunk, channel, uniqueid, caller);
}

void TCtiEngine::FreeTrunkChannel(const QString &channel)
{
    if (CtiScreen *screen = CallScreen())
        screen->FreeTrunkChannel(channel);
}

TCtiEngine &CtiEngine()
{
    static TCtiEngine engine;
    return engine;
}
