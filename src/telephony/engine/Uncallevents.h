#pragma once
// What a device link reports: rings, calls dialled from the own extension, calls that end,
// and what the user should see of the link (the state line, the dial pad's progress, the
// recording buttons, the trunk a call came in on). Every link reports through one sink that
// its owner hands it; the engine is the sink of the running program, a test may put one of
// its own in. A link without a sink reports nothing.
#include "core/data/Unrecords.h"
#include "telephony/engine/Unctirecords.h"

#include <QColor>
#include <QString>

// The two sides of a call as an IP-PBX names them in its events.
struct CallSides
{
    QString callerId;      // callerid1
    QString calleeId;      // callerid2
    QString callerSid;     // uniqueid1
    QString calleeSid;     // uniqueid2
    QString callerChannel; // channel1
    QString calleeChannel; // channel2
    // The exchange says the caller came in from outside (a trunk's channel or context): a call
    // from outside, whatever its caller id, is never taken for an inside call.
    bool outside = false;
};

class CallEventSink
{
public:
    virtual ~CallEventSink() = default;

    // --- calls
    // A ring as the device delivered it; `sides` when the exchange named the call's sides
    // (the IP-PBX), else nullptr. Only a ring for this PC's extension is shown when the
    // settings ask for that.
    virtual void Ring(const CtiEventRecord &event, const CallSides *sides) = 0;
    // A ring the link already knows to be this PC's (the IP phone): looked up, written and
    // shown whatever the extension filter says.
    virtual void IncomingCall(const CtiEventRecord &event) = 0;
    // "FOUND" / "NOTFOUND" of the earlier-call search of the last ring; empty when none ran.
    virtual QString EarlierCallWord() const = 0;
    // The key of the call row the last ring handed to the writer; empty when it wrote none.
    // A link's later updates of the call go by this key, behind the insert.
    virtual QString RingRowOid() const { return {}; }
    // The own extension dialled `number`: the "걸기" call row. False when it was not written.
    virtual bool OutgoingCall(const QString &number, const CallSides &sides) = 0;
    // The current call ended (the handset went down, the line turned free).
    virtual void CallEnded() = 0;
    // The own phone stopped ringing: the call was taken, given up by the caller or ended
    // (the ring sound stops). Links whose ring ends with CallEnded need not say it.
    virtual void RingingStopped() {}
    // The line of a dialled call was taken up: its handset prompt has done its work.
    virtual void HandsetTakenUp() {}

    // --- what the user sees
    // The state line: the text in the colour (the sub-title emptied, or set).
    virtual void ShowState(const QString &text, const QColor &colour) = 0;
    virtual void ShowSubState(const QString &sub, const QString &text, const QColor &colour) = 0;
    // The state line of the open dial pad; nothing without one.
    virtual void ShowDialState(const QString &text) = 0;
    // The recording buttons (12 recording, 13 stopped, 22 idle, ...).
    virtual void ShowRecordState(int state) = 0;
    // A call of the link's own (a number the IP phone dialled) in the caller panel and the
    // caller list.
    virtual void ShowCaller(const QString &direction, const CurrentCallRecord &record) = 0;
    virtual void AddCallerLine(int kind, const QString &text, const QString &time) = 0;
    // The CTI server named the device kind it serves: the panel shows it.
    virtual void DeviceKindChanged() = 0;

    // --- the trunk table of the main window
    // The trunk number whose current call runs on the channel; empty when none.
    virtual QString TrunkOfChannel(const QString &channel) = 0;
    // A call came in on the trunk (a number of the office's layout) over the channel.
    virtual void NoteTrunkChannel(const QString &trunk, const QString &channel, const QString &uniqueid,
                                  const QString &caller) = 0;
    // The call on the channel ended: its trunk is free again.
    virtual void FreeTrunkChannel(const QString &channel) = 0;
};
