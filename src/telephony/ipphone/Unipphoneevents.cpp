// The IP phone's rings and notices turned into calls, the events part of TPhoneLink: the
// ring for the telephony engine, the rows of dialled calls, the updates of a call's row when
// it is answered and ends, the panel indicators, automatic recording and the automatic
// messages after a call.
#include "core/text/Untext.h"
#include "telephony/ipphone/Unipphonelink.h"

#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/services/Messaging.h"
#include "core/text/Uncodec.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctiscreen.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unphonestates.h"


namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

int Autoform()
{
    return Dm ? Dm->UserSettings.is_tel_autoform : 0;
}

// The text blank-padded to the field, as the device links fill their events.
void SetPadded(CtiEventRecord &event, CtiField field, const QString &text)
{
    // Appending a full field width of blanks makes the text at least as long as the field, and
    // SetText then cuts it back. An 11-digit number for the 18-byte str field becomes 29
    // characters and is stored as 18, so the NUL fill of the event does not show behind it.
    event.SetText(field, text + QString(CtiFieldSpanOf(field).width, QLatin1Char(' ')));
}

bool Is(const QString &word, const char *what)
{
    return word == QLatin1String(what);
}

} // namespace

// Only -1 selects the dialled line. Both 1 (a received call) and 0 (set by IDLE) give the received
// line, so a row update that arrives after IDLE is applied to the last received call.
PhoneLine &TPhoneLink::CurrentLine()
{
    return State.currentLine == -1 ? State.dialled : State.received;
}

QString TPhoneLink::GeneratedId()
{
    // The counter keeps two ids made within the same second apart; a counter of 7 ends the id in
    // "_000007".
    ++idCounter_;
    return QStringLiteral("%1_%2").arg(Now().toString(kTimeFormat)).arg(idCounter_, 6, 10, QLatin1Char('0'));
}

// A key found in the queue is stored in the line, so the later updates of the same call reach the
// same row without another search. The line's sid must therefore equal the one written with the
// row.
CallRowRef TPhoneLink::CallRowOf(PhoneLine &line)
{
    // A row still on its way to the table is found in the writer's queue. A row the link never
    // handed over (a call id met again, a row of an earlier run) is left to the writer to pick
    // when it runs the update: the window never reads the table for the key.
    if (line.rowOid.isEmpty())
        line.rowOid = QueuedCallRowOid(line.sid);
    if (!line.rowOid.isEmpty())
        return {line.rowOid, {}, {}};
    // A phone may use a call id again (after a restart its counters begin anew): only the
    // newest row of the id written today belongs to this call.
    return {{}, line.sid, Now().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))};
}

// ---------------------------------------------------------------- ring

void TPhoneLink::HandlePhoneRing()
{
    PhonePacket &p = State.receive;
    const QString dial = p.Text(PhoneField::DIAL);
    // The line is replaced as a whole before it is filled, so the sid and row key of the call
    // before cannot be used for this one.
    State.currentLine = 1;
    State.received = PhoneLine();
    State.received.number = CutToBytes(dial, 21);
    State.received.callId = CutToBytes(p.Text(PhoneField::CALLID), 71);
    State.received.startTime = Now().toString(kTimeFormat);
    QString peer;
    if (dial.toLower() == QLatin1String("anonymous"))
        peer = States ? States->TakeAnonymousCaller(dial) : dial;
    else
        peer = States ? States->TakeTransferredCaller(dial, State.ownExtension) : GetDigits(dial);
    State.received.peer = CutToBytes(peer, 21);
    // The resolved caller goes back into the packet because the status text below reads DIAL
    // again. For a transferred call it then judges the number found by States, not the one the
    // phone sent.
    p.Set(PhoneField::DIAL, State.received.peer);
    State.phoneState = QStringLiteral("RECEIVE");
    PostPhoneRing();
    const QString shown = p.Text(PhoneField::DIAL);
    ShowPhoneStatus(QStringLiteral("Ring ..."), !shown.isEmpty() && shown.at(0).isLetter()
                                                    ? U("발신번호 확인 불가.")
                                                    : U("전화가 걸려 왔습니다."));
    if (CurrentCtiSettings().voip_moimstone_model == 0)
        timeReregist_->Start();
}

void TPhoneLink::PostPhoneRing()
{
    const PhonePacket &p = State.receive;
    // Filled with NUL rather than blanks, so a field that is not set here reads as empty text,
    // since Raw stops at the first NUL.
    CtiEventRecord event('\0');
    event.SetLine('1');
    event.SetCommand('I');
    event.SetTime(Now());
    SetPadded(event, CtiField::str, State.received.peer);
    SetPadded(event, CtiField::trunk_num, State.ownExtension);
    const QString callId = p.Text(PhoneField::CALLID);
    const QString generated = GeneratedId();
    // A call id shorter than 6 characters is replaced by a generated one. The same id goes into
    // both sides of the event and into the line, where later updates of the row look for it.
    const QString sid = callId.size() >= 6 ? callId : generated;
    SetPadded(event, CtiField::caller_sid, sid);
    SetPadded(event, CtiField::callee_sid, sid);
    State.received.sid = CopyTrimmed(sid, 72);
    State.received.rowOid.clear();
    // More than a log call: it trims and NUL-terminates the event's text fields even when tracing
    // is off, so it has to run before the engine receives the event.
    TraceCallEvent(event);
    if (Events)
        Events->IncomingCall(event);
    // The row is still on its way to the database: its key comes from the engine.
    State.received.rowOid = Events ? Events->RingRowOid() : QString();
    // Without an engine, or when it gives no key, the writer's queue is asked by sid. If that is
    // empty too, CallRowOf tries again at the next update.
    if (State.received.rowOid.isEmpty())
        State.received.rowOid = QueuedCallRowOid(State.received.sid);
    // The engine ran the earlier-call search for the ring (when an automatic message is on).
    const QString word = Events ? Events->EarlierCallWord() : QString();
    // NOTFOUND also covers a search that has not answered yet, which is why the DISCONNECT notice
    // asks the engine once more before it decides on an automatic message.
    State.earlierCallWord = word.isEmpty() ? QStringLiteral("NOTFOUND") : word;
}

// ---------------------------------------------------------------- notices

QString TPhoneLink::NotifyText(const PhonePacket &packet) const
{
    static const struct
    {
        const char *word;
        const char *text;
    } texts[] = {
        {"CALLREG", "전화기가 Call 서버에 등록되어 있는 상태"},
        {"CALLUNREG", "전화기가 Call서버에 등록되어 있지 않는 상태"},
        {"UNREGISTERD", "다른 Muc에서 등록 하여 연결이 끊어짐"},
        {"SMSREG", "전화기가 SMS서버에 등록되어 있는 상태"},
        {"SMSUNREG", "전화기가 SMS서버에 등록되어 있지 않는 상태"},
        {"ONHOOK", "수화기 내림"},
        {"OFFHOOK", "수화기 들림"},
        {"DND", "수신거부 설정 알림"},
        {"CFA", "착신전환 상태 알림"},
        {"BUSY", "전화 걸기시 상대방이 Busy 상태"},
        {"IDLE", "어떠한 호의 진행도 없는 상태"},
        {"DIALING", "전화걸기를 시도중인 상태"},
        {"RINGING", "전화걸기가 성공한 Ringing 상태"},
        {"TALK", "통화 상태"},
        {"EARLYMEDIA", "통화전 미디어 전달(컬러링 등)"},
        {"LHOLD", "통화중 자신에 의해 보류된 상태"},
        {"RHOLD", "통화중 상대에 의해 보류된 상태"},
        {"THOLD", "통화중 TRANSFER를 위해 보류된 상태"},
        {"MUTE", "음소거"},
        {"UNMUTE", "음소거 해제 상태"},
        {"3WAY", "3자 통화 상태"},
        {"DISCONNECT", "전화가(를) 끊긴(은) 상태"},
        {"RECEIVE", "외부에서 전화가 걸려온 상태"},
        {"2NDRECEIVE", "통화중 두 번째 전화가 걸려온 상태"},
        {"MWI", "음성 사서함에 메시지가 있음을 알림"},
        {"MSGOK", "SMS 메시지 전송이 성공 되었음을 알림"},
        {"MSGEROR", "SMS 메시지 전송이 실패 되었음을 알림"},
        {"RECEIVE_CALL", "외부에서 전화가 걸려온 상태"},
        {"CALL_WAITING", "외부에서 전화가 걸려온 상태"},
        {"RECORD_ABORT", "녹취 전송 중지"},
        {"SYSBOOTUP", "전화기 부팅 완료"},
        {"SYSREBOOT", "전화기 재 부팅 시작"},
        {"WMI", "WMI"},
        {"RESTRICTDIAL", "발신 거부"},
    };
    const QString word = packet.SubCommand();
    const QString dial = packet.Text(PhoneField::DIAL);
    // The forwarding mode travels in the DIAL field as a number that indexes the list: "2" gives
    // the third text. A value outside 0 to 3, or one that is no number, falls back to the general
    // text, so the index never leaves the array.
    if (Is(word, "CFA_SET")) {
        static const char *const modes[] = {"착신 않음", "항상 전환", "통화중 착신", "무응답시 착신"};
        bool ok = false;
        const int mode = dial.toInt(&ok);
        if (ok && mode >= 0 && mode <= 3)
            return U("착신전환 상태 : %1").arg(U(modes[mode]));
        return U("착신전환 상태 알림");
    }
    if (Is(word, "AUTO_ANSWER")) {
        if (dial == QLatin1String("1"))
            return U("착신 전환");
        if (dial == QLatin1String("2"))
            return U("착신 거부");
        return U("착신(전환/거부) 해제");
    }
    for (const auto &t : texts)
        if (word == QLatin1String(t.word))
            return U(t.text);
    return U("알수 없는 명령어 ....");
}

void TPhoneLink::HandlePhoneNotify(const PhonePacket &packet)
{
    const QString word = packet.SubCommand();
    const QString dial = packet.Text(PhoneField::DIAL);
    const CtiSettings &cti = CurrentCtiSettings();
    // Only these words replace the phone state. Others, such as MUTE or LHOLD, change indicators
    // during a call and leave the state as it was.
    static const QStringList stateWords = {"IDLE", "ONHOOK", "OFFHOOK", "TALK", "DIALING", "RINGING",
                                           "DISCONNECT", "RECEIVE", "BUSY"};
    if (stateWords.contains(word))
        State.phoneState = word;

    if (Is(word, "UNREGISTERD")) {
        PhoneLinkLost();
    } else if (Is(word, "ONHOOK")) {
        ShowHookState(1, true);
    } else if (Is(word, "OFFHOOK")) {
        ShowHookState(1, false);
    } else if (Is(word, "IDLE")) {
        // From here on a DISCONNECT sends no automatic message, because that needs currentLine to
        // be 1. The hook word goes back to ONHOOK so that the next ring counts as missed until a
        // TALK notice arrives.
        State.currentLine = 0;
        State.hookWord = QStringLiteral("ONHOOK");
        SetPanel([](PhonePanelState &p) {
            p.recordpt.clear();
            p.holdLit = p.tranLit = false;
        });
        ShowHookState(1, true);
    } else if (Is(word, "DIALING")) {
        // The direction is set and the dialled line emptied before the row is started, since
        // StartOutgoingPhoneCall puts the sid and row key into that line. A number that begins
        // with '*' gets no row.
        State.currentLine = -1;
        State.dialled = PhoneLine();
        State.dialled.number = CutToBytes(dial, 21);
        State.dialled.startTime = Now().toString(kTimeFormat);
        if (!dial.startsWith(QLatin1Char('*')))
            StartOutgoingPhoneCall();
        ShowHookState(1, false);
    } else if (Is(word, "TALK")) {
        // The hook word records that the call was talked on; the ONHOOK and OFFHOOK notices do not
        // touch it in this method. DISCONNECT uses it to tell an answered call from a missed one.
        State.hookWord = QStringLiteral("OFFHOOK");
        ShowTalkControls(true);
        if (dial.startsWith(QLatin1Char('*'))) {
            State.currentLine = 1;
            const QString caller = States ? States->TakePickedUpCaller(QString()) : QString();
            // A '*' number in a TALK notice is handled as a call picked up from another phone.
            // When States knows a caller with at least 7 digits, the ring this phone never had is
            // posted now, so the engine treats it like any received call. With fewer digits the
            // received line stays as it was.
            if (GetDigits(caller).size() >= 7) {
                State.received = PhoneLine();
                State.received.number = CutToBytes(dial, 21);
                State.received.peer = CutToBytes(caller, 21);
                State.received.callId = CutToBytes(packet.Text(PhoneField::CALLID), 71);
                State.received.startTime = Now().toString(kTimeFormat);
                State.receive.Set(PhoneField::DIAL, caller);
                PostPhoneRing();
            }
        }
        // Has to follow PostPhoneRing: for a picked-up call the row and its key come into being
        // there, and the answer is then noted on that row.
        UpdatePhoneCallRow(U("통화"));
        if (cti.auto_recording == 1) {
            bool ok = false;
            const double seconds = cti.voip_moimstone_auto_recording_skiptime.trimmed().toDouble(&ok);
            // A skip time of 0 or one that is no number leaves automatic recording off,
            // as a stopped timer would.
            if (ok && seconds > 0 && seconds <= 3600) {
                // Seconds become milliseconds, rounded to the nearest: "2.5" gives 2500. A value
                // above 3600 starts no timer either.
                timeAutorecording_->SetInterval(int(seconds * 1000 + 0.5));
                timeAutorecording_->Start();
            }
        }
        // ShowTalkControls lit the hold indicator above, so it is put out here, after that call.
        // An EARLYMEDIA notice has no such step and leaves it lit.
        SetPanel([](PhonePanelState &p) { p.holdLit = p.tranLit = false; });
    } else if (Is(word, "EARLYMEDIA")) {
        ShowTalkControls(true);
    } else if (Is(word, "LHOLD")) {
        SetPanel([](PhonePanelState &p) { p.holdLit = true; });
        if (cti.voip_moimstone_model == 0)
            PhoneRegister();
    } else if (Is(word, "RHOLD")) {
        SetPanel([](PhonePanelState &p) { p.holdLit = true; });
    } else if (Is(word, "THOLD")) {
        SetPanel([](PhonePanelState &p) { p.holdLit = p.tranLit = true; });
    } else if (Is(word, "MUTE")) {
        SetPanel([](PhonePanelState &p) { p.muted = true; });
    } else if (Is(word, "UNMUTE")) {
        SetPanel([](PhonePanelState &p) { p.muted = false; });
    } else if (Is(word, "3WAY")) {
        SetPanel([](PhonePanelState &p) { p.threeWayEnabled = true; });
    } else if (Is(word, "DISCONNECT")) {
        ShowHookState(1, true);
        ShowTalkControls(false);
        // Without a word the row is closed with the end time. It goes to the line currentLine
        // names, so the direction must still be in place here.
        UpdatePhoneCallRow();
        if (State.currentLine == 1 && Dm) {
            const SmsSettings &sms = Dm->SmsSettings;
            const QString peer = State.received.peer;
            // The count of earlier calls runs behind the ring's look-up and may answer after
            // the ring was handled: the engine holds the word of the last ring, this one's.
            if (Events && State.earlierCallWord != QLatin1String("FOUND")) {
                const QString late = Events->EarlierCallWord();
                if (!late.isEmpty())
                    State.earlierCallWord = late;
            }
            // With autosend_firstcall at 1, a caller with an earlier call gets no message at all.
            // Otherwise the hook word picks the kind: OFFHOOK sends the after-call message, ONHOOK
            // the missed-call one, each only when its own flag is 1.
            if (!(sms.autosend_firstcall == 1 && State.earlierCallWord == QLatin1String("FOUND"))) {
                if (sms.autosend_callafter.flag == 1 && State.hookWord == QLatin1String("OFFHOOK"))
                    Messaging().SendAutoSmsAfterCall(peer);
                else if (sms.autosend_ringafter.flag == 1 && State.hookWord == QLatin1String("ONHOOK"))
                    Messaging().SendAutoSmsAfterMissedCall(peer);
            }
        }
    } else if (Is(word, "RECORD_ABORT")) {
        FinishPhoneRecording();
    } else if (Is(word, "SYSBOOTUP")) {
        if (restartConnect)
            restartConnect();
    }
    // Runs for each notice after its handling, also for words no branch knows, which NotifyText
    // answers with its closing text. An ERROR reply adds a second status.
    ShowPhoneStatus(word, NotifyText(packet));
    if (packet.Text(PhoneField::REPLY) == QLatin1String("ERROR"))
        ShowPhoneStatus(QStringLiteral("Reply"), QStringLiteral("ERROR: [%1 - %2] %3")
                                                     .arg(packet.Command(), word, packet.Text(PhoneField::ERROR)));
}

// ---------------------------------------------------------------- dialled calls

void TPhoneLink::StartOutgoingPhoneCall()
{
    CurrentCallRecord record;
    ::NewCallRecord(record, U("걸기"));
    // Number and call id are read from State.receive, not from a parameter, so that packet must
    // still be the DIALING notice when this runs.
    const QString number = GetDialDigits(State.receive.Text(PhoneField::DIAL));
    const QString generated = GeneratedId();
    const QString callId = State.receive.Text(PhoneField::CALLID);
    // The limit is higher than the 6 characters of a ring: an 8-character id is kept there but
    // replaced by a generated one here.
    const QString sid = callId.size() >= 11 ? callId : generated;
    record.CALLERSID = CopyTrimmed(sid, 72);
    record.CALLEESID = record.CALLERSID;
    record.TRUNKNUM = FormatPhoneNumber(CurrentCtiSettings().cti_keyphoneno, Autoform());
    // Must be the same text as the row's CALLERSID, as CallRowOf searches by it when the line has
    // no row key.
    State.dialled.sid = record.CALLERSID;
    State.dialled.callId = CutToBytes(number, 71);
    WriteOutgoingCallRow(number, record);
}

void TPhoneLink::WriteOutgoingCallRow(const QString &number, CurrentCallRecord record)
{
    const QString digits = GetDigits(number);
    record.TELNO = ReformPhoneNumber(digits);
    record.CALLER = record.TELNO;
    const QString telno = record.TELNO.trimmed();
    // Cuts "dd HH:mm" out of "yyyy-MM-dd HH:mm:ss": 8 characters from position 8, the form the
    // caller list shows.
    const QString stamp = record.CSTIME.mid(8, 8);
    std::shared_ptr<CallerLookupJob> late;
    // Seven digits or more are looked up as a contact's number; anything shorter is taken for an
    // extension and named so without a look-up.
    if (digits.size() >= 7) {
        QString knownOid;
        if (Dm) {
            // The contact key prepared for dialling is used only if its number, in the same
            // layout, matches the one dialled. A record left from another call is thereby ignored.
            const CurrentCallRecord &prepared = Dm->OutgoingCallRecord;
            if (prepared.TELNO.trimmed() == telno && prepared.ADDROID.size() > 10)
                knownOid = prepared.ADDROID;
        }
        const DialledContact found = LookUpDialledContact(telno, knownOid);
        late = found.late;
        // When the look-up is late no list line is added here; LinkDialledCallLate receives the
        // number and time stamp at the end instead.
        if (Events && !late)
            Events->AddCallerLine(kCallerOutgoing, FormatCallerListText(telno, found.summary.NAME, found.summary.OFFICE),
                                  stamp);
        TakeContact(record, found.summary);
    } else {
        if (Events)
            Events->AddCallerLine(kCallerOutgoing, FormatCallerListText(telno, U("내선"), QString()), stamp);
        record.NAME = U("내선");
    }
    record.TELNO = telno;
    const bool written = WriteCallLog(record, kCallLogInsert);
    if (Events)
        Events->ShowCaller(U("걸기"), record);
    if (Dm)
        Dm->CurrentCallRecord = record;
    // The key is kept only if the row was accepted and the database is connected. Otherwise it
    // stays empty and CallRowOf falls back to the sid. It must be set before the late look-up is
    // started, which takes it along.
    State.dialled.rowOid = written && Dm && Dm->IsDatabaseConnected() ? record.OID : QString();
    if (late)
        LinkDialledCallLate(late, State.dialled.rowOid, telno, stamp);
}

bool TPhoneLink::UpdatePhoneCallRow(const QString &word)
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return false;
    const CallRowRef row = CallRowOf(CurrentLine());
    const QString now = Now().toString(kTimeFormat);
    // An empty word ends the call, the talk word marks it answered, and any other word is stored
    // as the call's result, all with the same time.
    if (word.isEmpty())
        return EndCallRow(row, now);
    if (word == U("통화"))
        return AnswerCallRow(row, now);
    return SetCallRowResult(row, word, now);
}

void TPhoneLink::HandlePhoneBye(const PhonePacket &packet)
{
    const QString reply = packet.Text(PhoneField::REPLY);
    // An ERROR reply is only displayed and leaves the phone state alone, as the call may still be
    // up. OK sets IDLE and tells the engine; any other reply is ignored.
    if (reply == QLatin1String("ERROR")) {
        ShowPhoneStatus(QStringLiteral("Reply"), QStringLiteral("ERROR: [%1 - %2] %3")
                                                     .arg(packet.Command(), packet.SubCommand(), packet.Text(PhoneField::ERROR)));
    } else if (reply == QLatin1String("OK")) {
        State.phoneState = QStringLiteral("IDLE");
        ShowPhoneState(U("전화가(를) 끊긴(은) 상태"));
        if (Events)
            Events->CallEnded();
    }
}

// ---------------------------------------------------------------- indicators

void TPhoneLink::ShowHookState(int type, bool onHook)
{
    if (type != 1)
        return;
    SetPanel([&](PhonePanelState &p) { p.onHook = onHook; });
    SetEarpieceGlyph(onHook ? 0 : 1);
    if (!Events)
        return;
    // The panel is updated even without an engine. CallEnded can arrive more than once for a call:
    // a DISCONNECT notice gets here directly and again through ShowTalkControls, so the engine has
    // to accept the repeat.
    if (onHook)
        Events->CallEnded();
    else
        Events->RingingStopped(); // the handset is up: the call is taken
}

void TPhoneLink::ShowTalkControls(bool talking)
{
    const int model = CurrentCtiSettings().voip_moimstone_model;
    SetPanel([&](PhonePanelState &p) {
        p.talking = talking;
        if (talking) {
            // The record button is shown at the start of a talk for model 1 only; for other models
            // both buttons keep their state until the talk ends, when they are hidden for every
            // model.
            if (model == 1) {
                p.recordVisible = true;
                p.stopVisible = false;
            }
            p.holdLit = true;
            p.tranLit = false;
            p.muted = false;
            p.threeWayEnabled = true;
        } else {
            p.recordClockRunning = false;
            p.recordVisible = p.stopVisible = false;
            p.holdLit = p.tranLit = false;
            p.muted = true;
            p.threeWayEnabled = false;
        }
    });
    // Talking means off the hook, so this also tells the engine that ringing has stopped or the
    // call has ended.
    ShowHookState(1, !talking);
}
