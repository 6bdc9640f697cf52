#!/usr/bin/env python3
"""A scripted manager-interface peer for trying the IP-PBX link by hand.

It listens on loopback, greets with the banner, checks the login (plain, or the MD5
challenge), answers every action with its ActionID and, every --every seconds, plays an
incoming trunk call to the extension --ext from the number --ring that rings for --ring-for
seconds and is not answered. --vocabulary 2 tells the calls as the exchanges of today do
(manager protocol 2.x and later: DialBegin/DialEnd, Newstate, Linkedid), 1 as the older ones
(Dial with SubEvent). --ring takes a comma-separated list: the calls take its numbers in
turn. --calls N stops after N calls; --log FILE writes one line a call, "ring <n> <number>
<CLOCK_MONOTONIC ns>", taken just before the ringing events go on the socket. Point
system/cti.ini of the program folder at it:

  [CTI_INFO]
  autorun=1
  device_offset=16
  is_info_save=1
  cti_keyphoneno=201
  cti_mypbx_ip=127.0.0.1
  cti_mypbx_port=15038
  cti_mypbx_id=admin
  cti_mypbx_pwd=mirabelt

--control makes it a scripted exchange for the tests: it plays no calls of its own and reads
one command a line on stdin, answering each with "ok <command>" on stdout once done:

  play <shape> <vocabulary> [key=value ...]  the events of one call (the shapes listed
                                             last) to the client
  drop                                       closes the client's connection (the link drops)
  restart                                    stops listening, drops the client, listens again
  originate <ok|queued|fails|error>          how the next Originate actions go: the own phone
                                             rings at once, only queued (the call follows with
                                             "play originate"), a failure event, an error answer
  talk <seconds>                             how long bridged channels talk before the call
                                             goes on (0: at once)
  monitor <ok|mix|none|drop|nomix>           how recordings go: Monitor works; only MixMonitor
                                             works (Asterisk 21 and later, or 18/20 as shipped,
                                             the manager user with the class `system`); neither
                                             (18/20 as shipped, a user without `system`); the
                                             next Monitor is taken and the connection cut before
                                             its answer (then as ok); only Monitor works (13-20
                                             with app_monitor, the manager user without `system`:
                                             nomix)

A recorded channel's recording stops, with its MonitorStop or MixMonitorStop event, when the
channel hangs up (after its Hangup) or on StopMonitor; a recording of a channel that is not up
is refused, as the exchange does.

It also reports "connect <n>", "login <n>", "action <json>", "recording start <channel> <file>"
and "recording stop <channel>" lines as they happen, and "expect <unique id> <word> <number>"
for each row a generated call must leave. With
--port 0 it takes a free port; the first line names it either way.
"""
import argparse
import asyncio
import hashlib
import itertools
import json
import sys
import threading
import time

counter = itertools.count(1)


def event(name, headers):
    lines = [f"Event: {name}", "Privilege: call,all"] + [f"{k}: {v}" for k, v in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def banner(vocabulary):
    return b"Asterisk Call Manager/2.10.4\r\n" if vocabulary == 2 else b"Asterisk Call Manager/1.1\r\n"


async def actions(reader):
    """The actions a client sends, each as its headers (names in lower case), until it goes."""
    buffer = b""
    while True:
        data = await reader.read(4096)
        if not data:
            return
        buffer += data
        while b"\r\n\r\n" in buffer:
            block, buffer = buffer.split(b"\r\n\r\n", 1)
            headers = {}
            for line in block.decode("utf-8", "replace").split("\r\n"):
                if ":" in line:
                    k, v = line.split(":", 1)
                    headers[k.strip().lower()] = v.strip()
            yield headers


def headers_of(args, name, pairs, uid):
    """The newer exchanges name the call's first channel on every channel event."""
    if args.vocabulary == 2:
        pairs = pairs + [("Linkedid", uid + ".1")]
    return event(name, pairs)


# ---------------------------------------------------------------- scripted calls

class Exchange:
    """Call shapes as an exchange tells them: vocabulary 1 (Asterisk up to 11: Dial with
    SubEvent, one Bridge per pair) or 2 (Asterisk 13 and later: DialBegin/DialEnd, one
    BridgeEnter per channel, with the fields an Asterisk 18/20 sends)."""

    def __init__(self, vocabulary, ext="201", uid="900", line="0000"):
        self.v = vocabulary
        self.ext = ext
        self.uid = uid
        self.line = line  # the channels' sequence head: calls played together differ in it
        self.tech = "SIP" if vocabulary == 1 else "PJSIP"
        self.seq = itertools.count(1)
        self.expected = []  # (caller side's unique id, result word, caller's number) of the rows a generated call leaves

    def ch(self, name, seq):
        return f"{self.tech}/{name}-{self.line}{seq}"

    def id(self, n):
        return f"{self.uid}.{n}"

    def chan_fields(self, prefix, ch, uid, cid, linked, context="from-internal", exten="s", state="6"):
        return [(f"{prefix}Channel", ch), (f"{prefix}ChannelState", state),
                (f"{prefix}ChannelStateDesc", {"0": "Down", "4": "Ring", "5": "Ringing", "6": "Up"}.get(state, "Up")),
                (f"{prefix}CallerIDNum", cid), (f"{prefix}CallerIDName", "<unknown>"),
                (f"{prefix}ConnectedLineNum", "<unknown>"), (f"{prefix}ConnectedLineName", "<unknown>"),
                (f"{prefix}Language", "en"), (f"{prefix}AccountCode", ""), (f"{prefix}Context", context),
                (f"{prefix}Exten", exten), (f"{prefix}Priority", "1"), (f"{prefix}Uniqueid", uid),
                (f"{prefix}Linkedid", linked)]

    def newchannel(self, ch, uid, context, exten, cid, linked=None):
        h = [("Channel", ch), ("ChannelState", "0"), ("ChannelStateDesc", "Down"), ("CallerIDNum", cid),
             ("CallerIDName", "<unknown>"), ("AccountCode", ""), ("Context", context), ("Exten", exten), ("Uniqueid", uid)]
        if self.v == 2:
            h = self.chan_fields("", ch, uid, cid, linked or uid, context, exten, "0")
        return event("Newchannel", h)

    def dial_begin(self, src, src_id, cid, dst, dst_id, dialstring, dst_cid, linked=None):
        if self.v == 1:
            return event("Dial", [("SubEvent", "Begin"), ("Channel", src), ("Destination", dst), ("CallerIDNum", cid),
                                  ("CallerIDName", "<unknown>"), ("UniqueID", src_id), ("DestUniqueID", dst_id),
                                  ("Dialstring", dialstring)])
        linked = linked or src_id
        return event("DialBegin", self.chan_fields("", src, src_id, cid, linked, "from-trunk", "s", "4")
                     + self.chan_fields("Dest", dst, dst_id, dst_cid, linked, "from-internal", "s", "0")
                     + [("DialString", dialstring)])

    def dial_end(self, src, src_id, cid, dst, dst_id, status, dst_cid="<unknown>", linked=None):
        if self.v == 1:
            return event("Dial", [("SubEvent", "End"), ("Channel", src), ("UniqueID", src_id), ("DialStatus", status)])
        linked = linked or src_id
        return event("DialEnd", self.chan_fields("", src, src_id, cid, linked)
                     + self.chan_fields("Dest", dst, dst_id, dst_cid, linked)
                     + [("DialStatus", status)])

    # How long two channels talk once bridged before the call goes on (the "talk" command).
    talk = 0.0

    def link(self, bridge, c1, id1, cid1, c2, id2, cid2, linked=None):
        pause = [float(Exchange.talk)] if Exchange.talk else []
        if self.v == 1:
            return [event("Bridge", [("Bridgestate", "Link"), ("Bridgetype", "core"), ("Channel1", c1), ("Channel2", c2),
                                     ("Uniqueid1", id1), ("Uniqueid2", id2), ("CallerID1", cid1), ("CallerID2", cid2)])] + pause
        linked = linked or id1
        base = [("BridgeUniqueid", bridge), ("BridgeType", "basic"), ("BridgeTechnology", "simple_bridge"),
                ("BridgeCreator", "<unknown>"), ("BridgeName", "<unknown>")]
        return [event("BridgeCreate", base + [("BridgeNumChannels", "0"), ("BridgeVideoSourceMode", "none")]),
                event("BridgeEnter", base + [("BridgeNumChannels", "1")] + self.chan_fields("", c2, id2, cid2, linked)),
                event("BridgeEnter", base + [("BridgeNumChannels", "2")] + self.chan_fields("", c1, id1, cid1, linked))] + pause

    def unlink(self, bridge, c1, id1, cid1, c2, id2, cid2, linked=None):
        if self.v == 1:
            return [event("Bridge", [("Bridgestate", "Unlink"), ("Bridgetype", "core"), ("Channel1", c1),
                                     ("Channel2", c2), ("Uniqueid1", id1), ("Uniqueid2", id2), ("CallerID1", cid1),
                                     ("CallerID2", cid2)])]
        linked = linked or id1
        base = [("BridgeUniqueid", bridge), ("BridgeType", "basic"), ("BridgeTechnology", "simple_bridge")]
        return [event("BridgeLeave", base + [("BridgeNumChannels", "1")] + self.chan_fields("", c1, id1, cid1, linked)),
                event("BridgeLeave", base + [("BridgeNumChannels", "0")] + self.chan_fields("", c2, id2, cid2, linked))]

    def newstate(self, ch, uid, state, cid, linked=None):
        code = {"Ringing": "5", "Up": "6"}.get(state, "6")
        if self.v == 1:
            return event("Newstate", [("Channel", ch), ("ChannelState", code), ("ChannelStateDesc", state),
                                      ("CallerIDNum", cid), ("CallerIDName", "<unknown>"), ("Uniqueid", uid)])
        return event("Newstate", self.chan_fields("", ch, uid, cid, linked or uid, state=code))

    def dial_state(self, src, src_id, cid, dst, dst_id, dst_cid, linked=None):
        """The newer exchanges tell the caller's side that the dialled phone rings."""
        linked = linked or src_id
        return event("DialState", self.chan_fields("", src, src_id, cid, linked, "from-trunk", "s", "4")
                     + self.chan_fields("Dest", dst, dst_id, dst_cid, linked, "from-internal", "s", "5")
                     + [("DialStatus", "RINGING")])

    CAUSES = {"16": "Normal Clearing", "17": "User busy", "19": "No user responding", "26": "Answered elsewhere"}

    def hangup(self, ch, uid, cid="<unknown>", linked=None, cause="16"):
        why = [("Cause", cause), ("Cause-txt", self.CAUSES[cause])]
        if self.v == 1:
            return event("Hangup", [("Channel", ch), ("Uniqueid", uid), ("CallerIDNum", cid),
                                    ("CallerIDName", "<unknown>")] + why)
        return event("Hangup", self.chan_fields("", ch, uid, cid, linked or uid) + why)

    def dialstring(self, ext, form=None):
        """How the exchange's dial string names an extension; the older ones dial the bare
        number, the newer ones the PJSIP endpoint unless told otherwise."""
        form = form or ("plain" if self.v == 1 else "pjsip")
        return {"plain": ext, "sip": f"SIP/{ext}", "pjsip": f"PJSIP/{ext}",
                "freepbx": f"{ext}/sip:{ext}@192.168.0.21:5060",
                "softphone": f"{ext}/sip:{ext}@10.8.0.5:5062;transport=udp"}[form]

    # -- shapes: each returns the events of one call

    def answered(self, caller="01012345678", form=None, drop=False, upto=None, after=None, talk=0.0):
        """A trunk call to the own extension, answered; `drop` ends the script between the answer
        and the hang-up (the link is cut there). `upto` plays it only up to a moment ("ring":
        the own phone rings; "talk": the two talk) and `after` only what follows that moment,
        so other calls or a cut of the link can come in between; the two talk for `talk`
        seconds."""
        trunk, own = self.ch("trunk1", "1a"), self.ch(self.ext, "1b")
        a, b = self.id(1), self.id(2)
        s = [self.newchannel(trunk, a, "from-trunk", "025880000", caller),
             self.dial_begin(trunk, a, caller, own, b, self.dialstring(self.ext, form), self.ext),
             self.newstate(own, b, "Ringing", self.ext, a)]
        if self.v == 2:
            s.append(self.dial_state(trunk, a, caller, own, b, self.ext))
        cuts = {"ring": len(s)}
        if self.v == 2:
            s.append(self.dial_end(trunk, a, caller, own, b, "ANSWER", self.ext))
        s += [self.newstate(own, b, "Up", self.ext, a)] + self.link("br-" + self.uid, trunk, a, caller, own, b, self.ext)
        cuts["talk"] = len(s)
        if drop:
            return s
        if talk:
            s.append(float(talk))
        s += self.unlink("br-" + self.uid, trunk, a, caller, own, b, self.ext) + [self.hangup(own, b, self.ext, a)]
        if self.v == 1:
            s.append(self.dial_end(trunk, a, caller, own, b, "ANSWER"))
        s.append(self.hangup(trunk, a, caller))
        return s[cuts[after] if after else 0:cuts[upto] if upto else len(s)]

    def not_taken(self, caller="01012345678", status="NOANSWER", form=None, trunk="trunk1"):
        """A trunk call rings the own extension and ends before anyone takes it: nobody answers
        (NOANSWER), the phone is busy (BUSY), or the caller gives up (CANCEL). `trunk` is the name
        the exchange's admin gave the trunk ("KT_SIP": nothing in it says trunk)."""
        trunk, own = self.ch(trunk, "1a"), self.ch(self.ext, "1b")
        a, b = self.id(1), self.id(2)
        cause = "17" if status == "BUSY" else "16"
        s = [self.newchannel(trunk, a, "from-trunk", "025880000", caller),
             self.dial_begin(trunk, a, caller, own, b, self.dialstring(self.ext, form), self.ext),
             self.newstate(own, b, "Ringing", self.ext, a)]
        if self.v == 2:
            s += [self.dial_state(trunk, a, caller, own, b, self.ext),
                  self.dial_end(trunk, a, caller, own, b, status, self.ext), self.hangup(own, b, self.ext, a, cause)]
        else:
            s += [self.hangup(own, b, self.ext, a, cause), self.dial_end(trunk, a, caller, own, b, status)]
        s.append(self.hangup(trunk, a, caller, cause=cause))
        return s

    def from_extension(self, ext="202", status="NOANSWER"):
        """Another extension of the exchange calls the own one, which does not answer (an inside
        call: its channel and context are the exchange's own, not a trunk's)."""
        src, own = self.ch(ext, "1a"), self.ch(self.ext, "1b")
        a, b = self.id(1), self.id(2)
        s = [self.newchannel(src, a, "from-internal", self.ext, ext)]
        if self.v == 1:
            s += [self.dial_begin(src, a, ext, own, b, self.dialstring(self.ext), self.ext),
                  self.hangup(own, b, self.ext, a, "19"), self.dial_end(src, a, ext, own, b, status)]
        else:
            s += [event("DialBegin", self.chan_fields("", src, a, ext, a, "from-internal", self.ext, "4")
                        + self.chan_fields("Dest", own, b, self.ext, a, "from-internal", "s", "0")
                        + [("DialString", self.dialstring(self.ext))]),
                  event("DialEnd", self.chan_fields("", src, a, ext, a, "from-internal", self.ext)
                        + self.chan_fields("Dest", own, b, self.ext, a) + [("DialStatus", status)]),
                  self.hangup(own, b, self.ext, a, "19")]
        s.append(self.hangup(src, a, ext, cause="19"))
        return s

    def ring_group(self, caller="01012345678", form=None, before=("202",), after=(), cancel="after"):
        """One trunk call rings other extensions beside the own one (two lines at once, a ring
        group, a queue ringing all its members); the own extension answers. The newer exchanges
        tell the answer first and then cancel the others; cancel=before plays them the other
        way round."""
        trunk, own = self.ch("trunk1", "1a"), self.ch(self.ext, "1b")
        a, b = self.id(1), self.id(2)
        others = [(ext, self.ch(ext, f"{n + 1}c"), self.id(n + 3)) for n, ext in enumerate(list(before) + list(after))]
        dial = {ext: self.dial_begin(trunk, a, caller, ch, uid, self.dialstring(ext, form), ext) for ext, ch, uid in others}
        s = [self.newchannel(trunk, a, "from-trunk", "025880000", caller)]
        s += [dial[ext] for ext in before]
        s.append(self.dial_begin(trunk, a, caller, own, b, self.dialstring(self.ext, form), self.ext))
        s += [dial[ext] for ext in after]
        if self.v == 2:
            answer = [self.dial_end(trunk, a, caller, own, b, "ANSWER", self.ext)]
            cancels = [self.dial_end(trunk, a, caller, ch, uid, "CANCEL", ext) for ext, ch, uid in others]
            s += cancels + answer if cancel == "before" else answer + cancels
        s += self.link("br-" + self.uid, trunk, a, caller, own, b, self.ext)
        s += [self.hangup(ch, uid, ext, a, "26") for ext, ch, uid in others]
        s += self.unlink("br-" + self.uid, trunk, a, caller, own, b, self.ext) + [self.hangup(own, b, self.ext, a)]
        if self.v == 1:
            s.append(self.dial_end(trunk, a, caller, own, b, "ANSWER"))
        s.append(self.hangup(trunk, a, caller))
        return s

    def local_queue(self, caller="01012345678", order="phone-first"):
        """A FreePBX queue rings its members through local channels, 202 first; each local
        channel's second half dials the phone; the own extension answers. The bridge of the
        local pair's second half and the phone forms before the trunk's, or (order=trunk-first)
        after it, as it does on a loaded exchange."""
        trunk = self.ch("trunk1", "1a")
        a = self.id(1)
        s = [self.newchannel(trunk, a, "from-trunk", "025880000", caller)]
        legs = {}
        for n, ext in ((3, "202"), (5, "201" if self.ext == "201" else self.ext)):
            l1, l2 = f"Local/{ext}@from-queue-0000{n}e;1", f"Local/{ext}@from-queue-0000{n}e;2"
            phone = self.ch(ext, f"{n}f")
            legs[ext] = (l1, self.id(n), l2, self.id(n) + "1", phone, self.id(n) + "2")
            s.append(self.dial_begin(trunk, a, caller, l1, self.id(n), f"{ext}@from-queue/n", ext))
        for ext, (l1, i1, l2, i2, phone, ip) in legs.items():
            s += [self.newchannel(l2, i2, "from-queue", ext, caller, a),
                  self.dial_begin(l2, i2, caller, phone, ip, self.dialstring(ext, "freepbx" if self.v == 2 else "plain"),
                                  ext, a)]
        o1, oi1, o2, oi2, ophone, oip = legs["202"]
        m1, mi1, m2, mi2, mphone, mip = legs[self.ext]
        if self.v == 2:
            s += [self.dial_end(m2, mi2, caller, mphone, mip, "ANSWER", self.ext, a),
                  self.dial_end(trunk, a, caller, m1, mi1, "ANSWER", self.ext),
                  self.dial_end(trunk, a, caller, o1, oi1, "CANCEL", "202"),
                  self.dial_end(o2, oi2, caller, ophone, oip, "CANCEL", "202", a)]
        s += [self.hangup(ophone, oip, "202", a, "26"), self.hangup(o2, oi2, caller, a, "26"),
              self.hangup(o1, oi1, "202", a, "26")]
        phone_bridge = self.link("br-q" + self.uid, m2, mi2, caller, mphone, mip, self.ext, a)
        trunk_bridge = self.link("br-t" + self.uid, trunk, a, caller, m1, mi1, self.ext)
        s += trunk_bridge + phone_bridge if order == "trunk-first" else phone_bridge + trunk_bridge
        s += self.unlink("br-q" + self.uid, m2, mi2, caller, mphone, mip, self.ext, a) + [self.hangup(mphone, mip, self.ext, a)]
        if self.v == 1:
            s.append(self.dial_end(m2, mi2, caller, mphone, mip, "ANSWER"))
        s += [self.hangup(m2, mi2, caller, a)]
        s += self.unlink("br-t" + self.uid, trunk, a, caller, m1, mi1, self.ext) + [self.hangup(m1, mi1, self.ext, a)]
        if self.v == 1:
            s.append(self.dial_end(trunk, a, caller, m1, mi1, "ANSWER"))
        s.append(self.hangup(trunk, a, caller))
        return s

    def bridge_fields(self, prefix, bridge, count):
        return [(f"{prefix}BridgeUniqueid", bridge), (f"{prefix}BridgeType", "basic"),
                (f"{prefix}BridgeTechnology", "simple_bridge"), (f"{prefix}BridgeCreator", "<unknown>"),
                (f"{prefix}BridgeName", "<unknown>"), (f"{prefix}BridgeNumChannels", str(count)),
                (f"{prefix}BridgeVideoSourceMode", "none")]

    def attended_transfer(self, caller="01012345678", by=None, to="202", merge="first", unlink="yes", upto=None,
                          after=None):
        s = self.attended_transfer_events(caller, by, to, merge, unlink)
        # "moved": the transferer's channels have hung up, the caller talks to the target.
        cut = next((i for i, b in enumerate(s) if isinstance(b, str)), None)
        if cut is not None:
            s.pop(cut)
        if upto == "moved":
            return s[:cut]
        if after == "moved":
            return s[cut:]
        return s

    def attended_transfer_events(self, caller="01012345678", by=None, to="202", merge="first", unlink="yes"):
        """A trunk call answered by `by`, who puts it on hold, consults `to` from a second
        channel and transfers the caller there. The newer exchanges join the two bridges by
        moving the target into the caller's bridge (merge=first) or the caller into the
        consultation's (merge=second); with unlink=no the older ones end the joined pair by
        the hang-ups alone, with no Unlink."""
        by = by or self.ext
        trunk, x1, x2, y = self.ch("trunk1", "1a"), self.ch(by, "1b"), self.ch(by, "2c"), self.ch(to, "2d")
        a, b, c, d = self.id(1), self.id(2), self.id(3), self.id(4)
        br1, br2 = "br-1" + self.uid, "br-2" + self.uid
        s = [self.newchannel(trunk, a, "from-trunk", "025880000", caller),
             self.dial_begin(trunk, a, caller, x1, b, self.dialstring(by), by)]
        if self.v == 2:
            s.append(self.dial_end(trunk, a, caller, x1, b, "ANSWER", by))
        s += self.link(br1, trunk, a, caller, x1, b, by)
        if self.v == 2:
            s.append(event("Hold", self.chan_fields("", x1, b, by, a) + [("MusicClass", "default")]))
        s += [self.newchannel(x2, c, "from-internal", to, by),
              self.dial_begin(x2, c, by, y, d, self.dialstring(to), to)]
        if self.v == 2:
            s.append(self.dial_end(x2, c, by, y, d, "ANSWER", to))
        s += self.link(br2, x2, c, by, y, d, to)
        if self.v == 1:
            s += self.unlink("", x2, c, by, y, d, to) + self.unlink("", trunk, a, caller, x1, b, by)
            s += self.link("", trunk, a, caller, y, d, to)
            if unlink == "no":
                s += [self.hangup(x2, c, by), self.hangup(x1, b, by), self.hangup(y, d, to),
                      self.dial_end(x2, c, by, y, d, "ANSWER"), self.dial_end(trunk, a, caller, x1, b, "ANSWER"),
                      self.hangup(trunk, a, caller)]
                return s
            s += [self.hangup(x2, c, by), self.hangup(x1, b, by), self.dial_end(x2, c, by, y, d, "ANSWER")]
            s += self.unlink("", trunk, a, caller, y, d, to)
            s += [self.hangup(y, d, to), self.dial_end(trunk, a, caller, x1, b, "ANSWER"), self.hangup(trunk, a, caller)]
            return s
        dest = br1 if merge == "first" else br2
        s.append(event("AttendedTransfer", [("Result", "Success")]
                       + self.chan_fields("OrigTransferer", x1, b, by, a) + self.bridge_fields("Orig", br1, 2)
                       + self.chan_fields("SecondTransferer", x2, c, by, c) + self.bridge_fields("Second", br2, 2)
                       + self.chan_fields("Transferee", trunk, a, caller, a, "from-trunk")
                       + self.chan_fields("TransferTarget", y, d, to, c)
                       + [("IsExternal", "No"), ("DestType", "Bridge"), ("DestBridgeUniqueid", dest)]))
        if merge == "first":
            s += [event("BridgeLeave", [("BridgeUniqueid", br1)] + self.chan_fields("", x1, b, by, a)),
                  event("BridgeLeave", [("BridgeUniqueid", br2)] + self.chan_fields("", x2, c, by, c)),
                  event("BridgeLeave", [("BridgeUniqueid", br2)] + self.chan_fields("", y, d, to, c)),
                  event("BridgeEnter", [("BridgeUniqueid", br1)] + self.chan_fields("", y, d, to, a))]
        else:
            s += [event("BridgeLeave", [("BridgeUniqueid", br2)] + self.chan_fields("", x2, c, by, c)),
                  event("BridgeLeave", [("BridgeUniqueid", br1)] + self.chan_fields("", x1, b, by, a)),
                  event("BridgeLeave", [("BridgeUniqueid", br1)] + self.chan_fields("", trunk, a, caller, a)),
                  event("BridgeEnter", [("BridgeUniqueid", br2)] + self.chan_fields("", trunk, a, caller, a))]
        s += [self.hangup(x2, c, by), self.hangup(x1, b, by, a), "moved"]
        s += self.unlink(dest, trunk, a, caller, y, d, to)
        s += [self.hangup(y, d, to, a), self.hangup(trunk, a, caller)]
        return s

    def originate(self, number="01099998888", channel=None, actionid=None):
        """The dial pad's call: the exchange rings the own phone (the action's channel); once it
        is picked up it tells the action's outcome and dials the number out through the trunk."""
        own, out = f"{channel or self.tech + '/' + self.ext}-0000{self.uid}a", self.ch("trunk1", "2b")
        a, b = self.id(1), self.id(2)
        s = [self.newchannel(own, a, f"DLPN_DialPlan{self.ext}", number, self.ext),
             self.newstate(own, a, "Ringing", self.ext), self.newstate(own, a, "Up", self.ext)]
        if actionid:
            s.append(event("OriginateResponse", [("ActionID", actionid), ("Response", "Success"), ("Channel", own),
                                                 ("Context", f"DLPN_DialPlan{self.ext}"), ("Exten", number),
                                                 ("Reason", "4"), ("Uniqueid", a), ("CallerIDNum", "<unknown>"),
                                                 ("CallerIDName", "<unknown>")]))
        s.append(self.dial_begin(own, a, self.ext, out, b, f"trunk1/{number}", number))
        if self.v == 2:
            s.append(self.dial_end(own, a, self.ext, out, b, "ANSWER", number))
        s += self.link("br-" + self.uid, own, a, self.ext, out, b, number)
        s += self.unlink("br-" + self.uid, own, a, self.ext, out, b, number)
        s += [self.hangup(out, b, number, a), self.hangup(own, a, self.ext)]
        if self.v == 1:
            s.append(self.dial_end(own, a, self.ext, out, b, "ANSWER"))
        return s

    def trunk_out(self, number="01077778888", trunk="kt-trunk", form=None, upto=None, after=None):
        """The own extension dials out through a trunk the admin named `trunk`: a PJSIP trunk
        ("number@trunk"), a chan_sip peer ("trunk/number") or a DAHDI group ("g0/number"); or,
        with form=ext, another extension of the exchange (FreePBX's contact dial string).
        `upto` plays it only up to a moment ("talk": the two talk) and `after` only what follows
        it, so that something can happen between the dial and the hang-up."""
        form = form or ("pjsip" if self.v == 2 else "sip")
        own = self.ch(self.ext, "4a")
        out = {"pjsip": f"PJSIP/{trunk}-{self.line}4b", "sip": f"SIP/{trunk}-{self.line}4b", "dahdi": "DAHDI/1-1",
               "ext": f"PJSIP/{number}-{self.line}4b"}[form]
        a, b = self.id(1), self.id(2)
        dialstring = {"pjsip": f"{number}@{trunk}", "sip": f"{trunk}/{number}", "dahdi": f"g0/{number}",
                      "ext": f"{number}/sip:{number}@192.168.0.22:5060"}[form]
        s = [self.newchannel(own, a, "from-internal", number, self.ext),
             self.dial_begin(own, a, self.ext, out, b, dialstring, "<unknown>")]
        if self.v == 2:
            s.append(self.dial_end(own, a, self.ext, out, b, "ANSWER"))
        s += self.link("br-" + self.uid, own, a, self.ext, out, b, number)
        cuts = {"talk": len(s)}
        s += self.unlink("br-" + self.uid, own, a, self.ext, out, b, number) + [self.hangup(out, b), self.hangup(own, a, self.ext)]
        if self.v == 1:
            s.append(self.dial_end(own, a, self.ext, out, b, "ANSWER"))
        return s[cuts[after] if after else 0:cuts[upto] if upto else len(s)]

    # -- shapes of the calls an extension takes beside others (the newer exchanges)

    def leg(self, name):
        """A new channel of the call: (channel, unique id, its number)."""
        n = next(self.seq)
        return self.ch(name, f"{n:x}{n:x}"), self.id(10 + n), name

    def local(self, ext, context="from-queue"):
        """The two halves of a local channel to `ext`: ;1 is dialled, ;2 dials the phone."""
        n = next(self.seq)
        head = f"Local/{ext}@{context}-{self.line}{n:04x}"
        return (head + ";1", self.id(10 + n), ext), (head + ";2", self.id(10 + n) + "1", ext)

    def dial(self, src, dst, dialstring, caller, linked):
        return self.dial_begin(src[0], src[1], caller, dst[0], dst[1], dialstring, dst[2], linked)

    def end(self, src, dst, status, caller, linked):
        return self.dial_end(src[0], src[1], caller, dst[0], dst[1], status, dst[2], linked)

    def bye(self, leg, linked, cause="16"):
        return self.hangup(leg[0], leg[1], leg[2], linked, cause)

    def trunk_call(self, caller):
        trunk = (self.ch("trunk1", "1a"), self.id(1), caller)
        return trunk, [self.newchannel(trunk[0], trunk[1], "from-trunk", "025880000", caller)]

    def offer(self, src, ext, caller, linked, phones=1, via="direct"):
        """`src` rings the extension: its phone (FreePBX rings every contact of the endpoint),
        or a queue's local channel whose second half rings the phones. Returns the events and
        the ringing: (dials as (src, dst) pairs, phones, the legs that go when it ends)."""
        forms = ["freepbx", "softphone"][:phones]
        s, dials, legs = [], [], []
        dialler = src
        if via == "queue":
            l1, l2 = self.local(ext)
            s.append(self.dial(src, l1, f"{ext}@from-queue/n", caller, linked))
            s.append(self.newchannel(l2[0], l2[1], "from-queue", ext, caller, linked))
            dials.append((src, l1))
            legs += [l2, l1]
            dialler = l2
        ring = []
        for form in forms:
            phone = self.leg(ext)
            s.append(self.dial(dialler, phone, self.dialstring(ext, form), caller, linked))
            dials.append((dialler, phone))
            ring.append(phone)
        return s, (dials, ring, legs)

    def unanswered(self, ringing, status, caller, linked, cause):
        dials, phones, legs = ringing
        s = [self.end(a, b, status, caller, linked) for a, b in dials]
        return s + [self.bye(p, linked, cause) for p in phones] + [self.bye(l, linked, cause) for l in legs]

    def answer(self, ringing, phone, caller, linked, bridge):
        """`phone` answers: every other phone of the ringing is cancelled ("answered
        elsewhere"); returns the events and the bridged pairs, innermost first."""
        dials, phones, legs = ringing
        s = [self.end(a, b, "ANSWER", caller, linked) for a, b in dials if b == phone or b in legs or b[0].endswith(";1")]
        s += [self.end(a, b, "CANCEL", caller, linked) for a, b in dials if b in phones and b != phone]
        s += [self.bye(p, linked, "26") for p in phones if p != phone]
        pairs = [(a, b) for a, b in dials if b == phone]
        if legs:
            pairs.append((dials[0][0], dials[0][1]))
        n = 0
        for a, b in pairs:
            n += 1
            s += self.link(f"{bridge}-{n}", a[0], a[1], caller if a[2] != self.ext else a[2], b[0], b[1], b[2], linked)
        return s, [(f"{bridge}-{i + 1}", a, b) for i, (a, b) in enumerate(pairs)]

    def teardown(self, bridged, caller, linked):
        s = []
        for bridge, a, b in bridged:
            s += self.unlink(bridge, a[0], a[1], caller, b[0], b[1], b[2], linked) + [self.bye(b, linked)]
        return s + [self.bye(a, linked) for _, a, _ in bridged]

    def hold(self, leg, linked, word="Hold"):
        """The phone puts the call of its channel `leg` on hold (word=Unhold: takes it back)."""
        return event(word, self.chan_fields("", leg[0], leg[1], leg[2], linked)
                     + ([("MusicClass", "default")] if word == "Hold" else []))

    def talking_trunk_call(self, caller):
        """A trunk call that rings 201 and is answered: its trunk channel, the call's Linkedid,
        201's own channel, the bridge and the events so far."""
        trunk, s = self.trunk_call(caller)
        a = trunk[1]
        ring, ringing = self.offer(trunk, self.ext, caller, a)
        s += ring
        mine = ringing[1][0]
        talk, bridged = self.answer(ringing, mine, caller, a, "br-" + self.uid)
        s += talk
        return trunk, a, mine, bridged, s

    def call_waiting(self, caller="01012345678", second="01012345678", outcome="answer", hold="no", swap="no",
                     upto=None, after=None):
        """201 talks to a caller; a second caller rings 201 on a second channel of the same
        endpoint (a phone with line keys) and is answered, not answered or gives up. With
        hold=yes the phone holds the first call while the second is answered and takes it back
        once the second has hung up; with swap=yes it goes back to the first while the second
        is held. `upto`/`after` cut the call at a moment ("swapped": back on the first, the
        second held; "back": the second gone, 201 on the first again)."""
        trunk, a, mine, bridged, s = self.talking_trunk_call(caller)
        # Its channels are named apart from every other call's, as an exchange's always are.
        other = Exchange(self.v, self.ext, self.uid + "9", "9" + self.line[1:])
        cuts = {}
        if outcome == "answer" and (hold == "yes" or swap == "yes"):
            trunk2, ring2 = other.trunk_call(second)
            a2 = trunk2[1]
            offer2, ringing2 = other.offer(trunk2, other.ext, second, a2)
            s += ring2 + offer2 + [self.hold(mine, a)]
            talk2, bridged2 = other.answer(ringing2, ringing2[1][0], second, a2, "br-" + other.uid)
            s += talk2
            if swap == "yes":
                s += [other.hold(ringing2[1][0], a2), self.hold(mine, a, "Unhold")]
                cuts["swapped"] = len(s)
            s += other.teardown(bridged2, second, a2)
            if swap != "yes":
                s.append(self.hold(mine, a, "Unhold"))
        else:
            s += other.single(second, outcome)
        cuts["back"] = len(s)
        s += self.teardown(bridged, caller, a)
        return s[cuts[after] if after else 0:cuts[upto] if upto else len(s)]

    def single(self, caller, outcome, phones=1, form_phone=0):
        """One trunk call to the own extension: answered (by phone `form_phone`), not answered, or
        given up by the caller."""
        trunk, s = self.trunk_call(caller)
        a = trunk[1]
        ring, ringing = self.offer(trunk, self.ext, caller, a, phones)
        s += ring
        if outcome == "answer":
            talk, bridged = self.answer(ringing, ringing[1][form_phone], caller, a, "br-" + self.uid)
            s += talk + self.teardown(bridged, caller, a)
        else:
            status = {"none": "NOANSWER", "cancel": "CANCEL", "busy": "BUSY"}[outcome]
            s += self.unanswered(ringing, status, caller, a, {"none": "19", "busy": "17"}.get(outcome, "16"))
            s.append(self.bye(trunk, a))
        return s

    def two_phones(self, caller="01012345678", answers="desk"):
        """FreePBX rings both contacts of the endpoint 201 (desk phone and softphone) for one
        call; one answers and the other is cancelled, or nobody answers."""
        if answers == "nobody":
            return self.single(caller, "none", 2)
        return self.single(caller, "answer", 2, 0 if answers == "desk" else 1)

    def follow_me(self, caller="01012345678", answers="desk", fm_cid="201"):
        """FreePBX follow-me: the trunk dials Local/FMPR-201 and the mobile through another
        local channel; app_dial gives the local leg `fm_cid` as its caller id; the ;2 halves dial
        PJSIP/201 and the mobile through the trunk. The desk phone or the mobile answers, or nobody."""
        trunk, s = self.trunk_call(caller)
        a = trunk[1]
        fm1, fm2 = self.local(f"FMPR-{self.ext}", "from-internal")
        mob1, mob2 = self.local("01099990000#", "from-internal")
        fm1, mob1 = (fm1[0], fm1[1], fm_cid), (mob1[0], mob1[1], fm_cid)
        desk = self.leg(self.ext)
        mobile = (self.ch("kt-trunk", "9m"), self.id(90), "01099990000")
        s += [self.dial(trunk, fm1, f"FMPR-{self.ext}@from-internal/n", caller, a),
              self.dial(trunk, mob1, "01099990000#@from-internal/n", caller, a),
              self.newchannel(fm2[0], fm2[1], "from-internal", f"FMPR-{self.ext}", caller, a),
              self.newchannel(mob2[0], mob2[1], "from-internal", "01099990000#", caller, a),
              self.dial(fm2, desk, self.dialstring(self.ext, "freepbx"), caller, a),
              self.dial(mob2, mobile, "01099990000@kt-trunk", caller, a)]
        pairs = {"desk": (fm1, fm2, desk, mob1, mob2, mobile), "mobile": (mob1, mob2, mobile, fm1, fm2, desk)}
        if answers == "nobody":
            s += [self.end(fm2, desk, "NOANSWER", caller, a), self.end(mob2, mobile, "NOANSWER", caller, a),
                  self.end(trunk, fm1, "NOANSWER", caller, a), self.end(trunk, mob1, "NOANSWER", caller, a)]
            s += [self.bye(x, a, "19") for x in (desk, mobile, fm2, mob2, fm1, mob1)] + [self.bye(trunk, a)]
            return s
        w1, w2, wphone, l1, l2, lphone = pairs[answers]
        s += [self.end(w2, wphone, "ANSWER", caller, a), self.end(trunk, w1, "ANSWER", caller, a),
              self.end(trunk, l1, "CANCEL", caller, a), self.end(l2, lphone, "CANCEL", caller, a)]
        s += [self.bye(x, a, "26") for x in (lphone, l2, l1)]
        s += self.link("br-f" + self.uid, w2[0], w2[1], caller, wphone[0], wphone[1], wphone[2], a)
        s += self.link("br-t" + self.uid, trunk[0], trunk[1], caller, w1[0], w1[1], w1[2], a)
        s += self.unlink("br-f" + self.uid, w2[0], w2[1], caller, wphone[0], wphone[1], wphone[2], a)
        s += [self.bye(wphone, a), self.bye(w2, a)]
        s += self.unlink("br-t" + self.uid, trunk[0], trunk[1], caller, w1[0], w1[1], w1[2], a)
        s += [self.bye(w1, a), self.bye(trunk, a)]
        return s

    def park(self, caller="01012345678", ends="caller"):
        """202 answers, parks the caller (blind transfer to 70, slot 71); 201 dials 71 and takes
        the call from the lot, with no Dial towards 201. The caller or 201 hangs up."""
        trunk, s = self.trunk_call(caller)
        a = trunk[1]
        p202 = self.leg("202")
        s += [self.dial(trunk, p202, self.dialstring("202"), caller, a), self.end(trunk, p202, "ANSWER", caller, a)]
        br, lot, take = "br-p" + self.uid, "br-lot" + self.uid, "br-r" + self.uid
        s += self.link(br, trunk[0], a, caller, p202[0], p202[1], "202", a)
        s.append(event("BlindTransfer", [("Result", "Success")] + self.chan_fields("Transferer", p202[0], p202[1], "202", a)
                       + self.bridge_fields("", br, 2) + self.chan_fields("Transferee", trunk[0], a, caller, a, "from-trunk")
                       + [("IsExternal", "No"), ("Context", "from-internal"), ("Extension", "70")]))
        s += [event("BridgeLeave", self.bridge_fields("", br, 1) + self.chan_fields("", p202[0], p202[1], "202", a)),
              event("BridgeLeave", self.bridge_fields("", br, 0) + self.chan_fields("", trunk[0], a, caller, a)),
              self.bye(p202, a),
              event("BridgeCreate", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                     ("BridgeTechnology", "holding_bridge"), ("BridgeCreator", "Parking"),
                                     ("BridgeName", "default"), ("BridgeNumChannels", "0")]),
              event("BridgeEnter", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                    ("BridgeTechnology", "holding_bridge"), ("BridgeNumChannels", "1")]
                    + self.chan_fields("", trunk[0], a, caller, a, "from-trunk")),
              event("ParkedCall", self.parking_fields(trunk, p202, a, 0, parked=True))]
        me = self.leg(self.ext)
        s.append(self.newchannel(me[0], me[1], "from-internal", "71", self.ext))
        s += [event("UnParkedCall", self.parking_fields(trunk, p202, a, 12)
                    + self.chan_fields("Retriever", me[0], me[1], self.ext, me[1])),
              event("BridgeLeave", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                    ("BridgeNumChannels", "0")] + self.chan_fields("", trunk[0], a, caller, a)),
              event("BridgeDestroy", [("BridgeUniqueid", lot), ("BridgeType", "parking"), ("BridgeNumChannels", "0")])]
        # Entering the bridge makes the retriever's channel take the older call's Linkedid.
        s += [event("BridgeEnter", self.bridge_fields("", take, 1) + self.chan_fields("", me[0], me[1], self.ext, me[1])),
              event("BridgeEnter", self.bridge_fields("", take, 2) + self.chan_fields("", trunk[0], a, caller, a))]
        if Exchange.talk:
            s.append(float(Exchange.talk))
        first, second = ((trunk, caller), (me, self.ext)) if ends == "caller" else ((me, self.ext), (trunk, caller))
        s += [event("BridgeLeave", self.bridge_fields("", take, 1) + self.chan_fields("", first[0][0], first[0][1], first[1], a)),
              self.hangup(first[0][0], first[0][1], first[1], a),
              event("BridgeLeave", self.bridge_fields("", take, 0) + self.chan_fields("", second[0][0], second[0][1], second[1], a)),
              self.hangup(second[0][0], second[0][1], second[1], a)]
        return s

    def parking_fields(self, parkee, parker, linked, duration, parked=False):
        """What res_parking tells of a parked call (ParkedCall, UnParkedCall, ParkedCallTimeOut,
        ParkedCallGiveUp): the parked channel, the channel that parked it (not on ParkedCall,
        which names only how to call the parker back), the lot, the space and the times."""
        return (self.chan_fields("Parkee", parkee[0], parkee[1], parkee[2], linked, "from-trunk")
                + ([] if parked else self.chan_fields("Parker", parker[0], parker[1], parker[2], linked))
                + [("ParkerDialString", self.dialstring(parker[2], "pjsip")), ("Parkinglot", "default"),
                   ("ParkingSpace", "71"), ("ParkingTimeout", "45"), ("ParkingDuration", str(duration))])

    def park_own(self, caller="01012345678", upto=None, after=None, ends="retrieved"):
        """201 answers a trunk call, parks it (blind transfer to 70, slot 71: its own channel
        goes) and later takes it back from the lot on a new channel, which talks to the caller
        again (ends=retrieved); or the lot's time runs out and the exchange rings 201 back on a
        new channel, which answers (ends=timeout: res_parking's comebacktoorigin, dialling the
        parker's dial string from the park-dial context); or the caller hangs up in the lot
        (ends=giveup). `upto` plays it only up to a moment and `after` only what follows it, so
        that other calls, a cut of the link or the user come in between: "talk" (201 talks to
        the caller), "parked" (the caller waits in the lot), "back" (201 talks to the caller
        again)."""
        trunk, a, mine, bridged, s = self.talking_trunk_call(caller)
        cuts = {"talk": len(s)}
        br, lot, take = bridged[0][0], "br-lot" + self.uid, "br-r" + self.uid
        s.append(event("BlindTransfer", [("Result", "Success")] + self.chan_fields("Transferer", mine[0], mine[1], self.ext, a)
                       + self.bridge_fields("", br, 2) + self.chan_fields("Transferee", trunk[0], a, caller, a, "from-trunk")
                       + [("IsExternal", "No"), ("Context", "from-internal"), ("Extension", "70")]))
        parker = (mine[0], mine[1], self.ext)
        s += [event("BridgeLeave", self.bridge_fields("", br, 1) + self.chan_fields("", mine[0], mine[1], self.ext, a)),
              event("BridgeLeave", self.bridge_fields("", br, 0) + self.chan_fields("", trunk[0], a, caller, a)),
              self.bye(mine, a),
              event("BridgeCreate", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                     ("BridgeTechnology", "holding_bridge"), ("BridgeCreator", "Parking"),
                                     ("BridgeName", "default"), ("BridgeNumChannels", "0")]),
              event("BridgeEnter", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                    ("BridgeTechnology", "holding_bridge"), ("BridgeNumChannels", "1")]
                    + self.chan_fields("", trunk[0], a, caller, a, "from-trunk")),
              event("ParkedCall", self.parking_fields(trunk, parker, a, 0, parked=True))]
        cuts["parked"] = len(s)
        leave_lot = [event("BridgeLeave", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                           ("BridgeNumChannels", "0")] + self.chan_fields("", trunk[0], a, caller, a)),
                     event("BridgeDestroy", [("BridgeUniqueid", lot), ("BridgeType", "parking"),
                                             ("BridgeNumChannels", "0")])]
        me = self.leg(self.ext)
        if ends == "giveup":
            # The caller hangs up while waiting: the lot says so as the channel leaves it.
            s += [event("ParkedCallGiveUp", self.parking_fields(trunk, parker, a, 20))] + leave_lot
            s.append(self.hangup(trunk[0], a, caller, a))
            return s[cuts[after] if after else 0:cuts[upto] if upto else len(s)]
        if ends == "timeout":
            # The lot gives the call back: the caller's channel dials 201 again from park-dial,
            # so the new phone channel is made by it and belongs to its call.
            s += [event("ParkedCallTimeOut", self.parking_fields(trunk, parker, a, 45))] + leave_lot
            s += [self.newchannel(me[0], me[1], "park-dial", "s", self.ext, a),
                  self.dial_begin(trunk[0], a, caller, me[0], me[1], self.dialstring(self.ext, "pjsip"), self.ext),
                  self.newstate(me[0], me[1], "Ringing", self.ext, a),
                  self.dial_state(trunk[0], a, caller, me[0], me[1], self.ext),
                  self.dial_end(trunk[0], a, caller, me[0], me[1], "ANSWER", self.ext),
                  self.newstate(me[0], me[1], "Up", self.ext, a)]
            s += self.link(take, trunk[0], a, caller, me[0], me[1], self.ext)
            cuts["back"] = len(s)
        else:
            s.append(self.newchannel(me[0], me[1], "from-internal", "71", self.ext))
            s += [event("UnParkedCall", self.parking_fields(trunk, parker, a, 12)
                        + self.chan_fields("Retriever", me[0], me[1], self.ext, me[1]))] + leave_lot
            s += [event("BridgeEnter", self.bridge_fields("", take, 1) + self.chan_fields("", me[0], me[1], self.ext, me[1])),
                  event("BridgeEnter", self.bridge_fields("", take, 2) + self.chan_fields("", trunk[0], a, caller, a))]
            if Exchange.talk:
                s.append(float(Exchange.talk))
            cuts["back"] = len(s)
        s += [event("BridgeLeave", self.bridge_fields("", take, 1) + self.chan_fields("", trunk[0], a, caller, a)),
              self.hangup(trunk[0], a, caller, a),
              event("BridgeLeave", self.bridge_fields("", take, 0) + self.chan_fields("", me[0], me[1], self.ext, a)),
              self.hangup(me[0], me[1], self.ext, a)]
        return s[cuts[after] if after else 0:cuts[upto] if upto else len(s)]

    def combo(self, group=0, via="direct", rounds=1, phones=1, answer="own", transfer="none", second="none",
              caller="01012345678"):
        """One generated call: a ring group of the own extension and `group` others (direct, or a
        queue through local channels), `rounds` rounds (all but the last unanswered), `phones`
        contacts on the own endpoint, who answers (the own extension's first or second phone,
        another extension, nobody, or the caller giving up), what the other extension then does
        (a blind or attended transfer to the own extension), and a second caller ringing the own
        extension meanwhile. `expected` says the rows the call must leave."""
        if answer == "other" and group == 0:
            answer = "none"
        if answer != "other":
            transfer = "none"
        trunk, s = self.trunk_call(caller)
        a = trunk[1]
        members = [self.ext] + ["202", "203"][:group]
        for r in range(rounds):
            ringings = []
            for ext in members:
                ring, ringing = self.offer(trunk, ext, caller, a, phones if ext == self.ext else 1, via)
                s += ring
                ringings.append((ext, ringing))
            last = r == rounds - 1
            if not last or answer in ("none", "cancel"):
                status = "CANCEL" if last and answer == "cancel" else "NOANSWER"
                for _, ringing in ringings:
                    s += self.unanswered(ringing, status, caller, a, "16" if status == "CANCEL" else "19")
                continue
        word = {"own": "answered", "own2": "answered", "none": "missed", "cancel": "cancelled", "other": "cancelled"}[answer]
        bridged = []
        if answer in ("own", "own2", "other"):
            taker = self.ext if answer != "other" else "202"
            ringing = dict(ringings)[taker]
            phone = ringing[1][min(len(ringing[1]) - 1, 1 if answer == "own2" else 0)]
            talk, bridged = self.answer(ringing, phone, caller, a, "br-" + self.uid)
            s += talk
            for ext, other in ringings:
                if ext != taker:
                    s += self.unanswered(other, "CANCEL", caller, a, "26")
        if transfer == "blind":
            # 202 sends the caller on to the own extension: the channel it talked to dials it.
            _, partner, p202 = bridged[0]
            s.append(event("BlindTransfer", [("Result", "Success")]
                           + self.chan_fields("Transferer", p202[0], p202[1], "202", a)
                           + self.chan_fields("Transferee", partner[0], partner[1], caller, a)
                           + [("IsExternal", "No"), ("Context", "from-internal"), ("Extension", self.ext)]))
            s += [event("BridgeLeave", self.bridge_fields("", bridged[0][0], 1) + self.chan_fields("", p202[0], p202[1], "202", a)),
                  event("BridgeLeave", self.bridge_fields("", bridged[0][0], 0) + self.chan_fields("", partner[0], partner[1], caller, a)),
                  self.bye(p202, a)]
            ring, ringing = self.offer(partner, self.ext, caller, a, phones)
            talk, again = self.answer(ringing, ringing[1][0], caller, a, "br-b" + self.uid)
            s += ring + talk
            bridged = again + bridged[1:]
            word = "answered"
        elif transfer == "attended":
            # 202 consults the own extension from a second channel, then joins it to the caller.
            bridge, partner, p202 = bridged[0]
            x2 = self.leg("202")
            c = x2[1]
            s += [event("Hold", self.chan_fields("", p202[0], p202[1], "202", a) + [("MusicClass", "default")]),
                  self.newchannel(x2[0], c, "from-internal", self.ext, "202")]
            ring, ringing = self.offer(x2, self.ext, "202", c, phones)
            talk, consult = self.answer(ringing, ringing[1][0], "202", c, "br-c" + self.uid)
            s += ring + talk
            _, _, mine = consult[0]
            s.append(event("AttendedTransfer", [("Result", "Success")]
                           + self.chan_fields("OrigTransferer", p202[0], p202[1], "202", a)
                           + self.bridge_fields("Orig", bridge, 2)
                           + self.chan_fields("SecondTransferer", x2[0], c, "202", c)
                           + self.bridge_fields("Second", consult[0][0], 2)
                           + self.chan_fields("Transferee", partner[0], partner[1], caller, a)
                           + self.chan_fields("TransferTarget", mine[0], mine[1], self.ext, c)
                           + [("IsExternal", "No"), ("DestType", "Bridge"), ("DestBridgeUniqueid", bridge)]))
            s += [event("BridgeLeave", self.bridge_fields("", bridge, 1) + self.chan_fields("", p202[0], p202[1], "202", a)),
                  event("BridgeLeave", self.bridge_fields("", consult[0][0], 1) + self.chan_fields("", x2[0], c, "202", c)),
                  event("BridgeLeave", self.bridge_fields("", consult[0][0], 0) + self.chan_fields("", mine[0], mine[1], self.ext, c)),
                  event("BridgeEnter", self.bridge_fields("", bridge, 2) + self.chan_fields("", mine[0], mine[1], self.ext, a)),
                  self.bye(x2, c), self.bye(p202, a)]
            bridged = [(bridge, partner, mine)] + bridged[1:]
            self.expected.append((c, "answered", caller))
        if second != "none":
            # Its channels are named apart from the first call's, as an exchange's always are.
            other = Exchange(self.v, self.ext, self.uid + "9", self.line[:-1] + ("8" if self.line.endswith("9") else "9"))
            number = second_caller(caller)
            s += other.single(number, second)
            other.expected.append((other.id(1), {"answer": "answered", "none": "missed", "cancel": "cancelled"}[second],
                                   number))
            self.expected += other.expected
        s += self.teardown(bridged, caller, a)
        # The first legs of a queue's ringing go with the call.
        if not bridged:
            s.append(self.bye(trunk, a))
        elif via == "queue" or transfer != "none":
            s += [self.bye(leg, a) for leg in self.leftover(s)]
        self.expected.insert(0, (a, word, caller))
        return s

    def leftover(self, events):
        """Channels a generated call opened and never hung up (the trunk behind a queue's local
        channels, the halves a transfer left), in the order they came."""
        opened, closed = [], set()
        for block in events:
            if not isinstance(block, bytes):
                continue
            text = block.decode()
            fields = dict(line.split(": ", 1) for line in text.split("\r\n") if ": " in line)
            name = fields.get("Event")
            if name in ("Newchannel", "DialBegin", "BridgeEnter"):
                for prefix in ("", "Dest"):
                    uid = fields.get(prefix + "Uniqueid")
                    if uid and uid not in [o[1] for o in opened]:
                        opened.append((fields[prefix + "Channel"], uid, fields.get(prefix + "CallerIDNum", "")))
            elif name == "Hangup":
                closed.add(fields["Uniqueid"])
        return [o for o in opened if o[1] not in closed]


def caller(kw):
    return kw.get("caller", "01012345678")


def second_caller(first):
    """A caller of a combination other than `first`: the same length, its last digits changed."""
    digits = str((int(first[-4:]) + 4321) % 10000).zfill(4) if first[-4:].isdigit() else "4321"
    return first[:-4] + digits


# play <shape> <vocabulary> [key=value ...]; every shape also takes ext= (the own extension),
# uid= (the call's unique ids, uid.1 for the caller's side) and line= (the head of its channels'
# sequence numbers).
SHAPES = {
    # the own extension rung from a trunk and answered; form=plain|sip|pjsip|freepbx
    # upto=ring|talk plays the call up to that moment, after=ring|talk what follows it; talk=<s>
    "answered": lambda x, kw: x.answered(caller(kw), kw.get("form"), upto=kw.get("upto"), after=kw.get("after"),
                                         talk=float(kw.get("talk", 0))),
    "answered-then-cut": lambda x, kw: x.answered(caller(kw), kw.get("form"), drop=True),
    # rung and not taken
    "unanswered": lambda x, kw: x.not_taken(caller(kw), "NOANSWER", kw.get("form"), kw.get("trunk", "trunk1")),
    "busy": lambda x, kw: x.not_taken(caller(kw), "BUSY", kw.get("form")),
    "caller-hangs-up": lambda x, kw: x.not_taken(caller(kw), "CANCEL", kw.get("form")),
    # another extension (from=, 202 by default) calls the own one, which does not answer
    "from-extension": lambda x, kw: x.from_extension(kw.get("from", "202")),
    # several extensions rung at once; cancel=before|after (the others' DialEnd against the answer)
    "other-first": lambda x, kw: x.ring_group(caller(kw), kw.get("form", "plain"), ("202",), (),
                                              kw.get("cancel", "after")),
    "queue": lambda x, kw: x.ring_group(caller(kw), kw.get("form"), ("202",), ("203",), kw.get("cancel", "after")),
    "local-queue": lambda x, kw: x.local_queue(caller(kw), kw.get("order", "phone-first")),
    # attended transfers: made by the own extension, or by 202 to the own one; merge=first|second
    # unlink=yes|no (whether the older exchanges tell the joined pair's Unlink)
    # (upto=moved / after=moved: up to or after the moment the transferer's channels are gone)
    "consult-transfer": lambda x, kw: x.attended_transfer(caller(kw), None, "202", kw.get("merge", "first"),
                                                          kw.get("unlink", "yes"), kw.get("upto"), kw.get("after")),
    "transfer-to-own": lambda x, kw: x.attended_transfer(caller(kw), "202", x.ext, kw.get("merge", "first"),
                                                         kw.get("unlink", "yes")),
    # calls out: the dial pad's (the last Originate's channel and ActionID), and one dialled on the phone
    # (upto=talk / after=talk: up to or after the moment the two talk)
    "originate": lambda x, kw: x.originate(kw.get("number", "01099998888"), kw.get("channel"), kw.get("actionid")),
    "trunk-out": lambda x, kw: x.trunk_out(kw.get("number", "01077778888"), kw.get("trunk", "kt-trunk"), kw.get("form"),
                                           kw.get("upto"), kw.get("after")),
    # beside other calls (the newer exchanges): a second caller while 201 talks (outcome=answer|none|cancel);
    # both contacts of the endpoint rung (answers=desk|softphone|nobody); FreePBX follow-me
    # (answers=desk|mobile|nobody, fmcid= the local leg's caller id); a call parked by 202 and taken by 201
    # (ends=caller|own)
    # (hold=yes: the first call held while the second is answered; swap=yes: back to the first while the
    # second holds; upto=/after=swapped|back)
    "call-waiting": lambda x, kw: x.call_waiting(caller(kw), kw.get("second", "01012345678"), kw.get("outcome", "answer"),
                                                 kw.get("hold", "no"), kw.get("swap", "no"), kw.get("upto"),
                                                 kw.get("after")),
    "two-phones": lambda x, kw: x.two_phones(caller(kw), kw.get("answers", "desk")),
    "follow-me": lambda x, kw: x.follow_me(caller(kw), kw.get("answers", "desk"), kw.get("fmcid", "201")),
    "park": lambda x, kw: x.park(caller(kw), kw.get("ends", "caller")),
    # the own extension parks the call it answered and takes it back later (upto= / after= talk, parked
    # or back); ends=timeout: the lot rings 201 back; ends=giveup: the caller hangs up in the lot
    "park-own": lambda x, kw: x.park_own(caller(kw), kw.get("upto"), kw.get("after"), kw.get("ends", "retrieved")),
    # a generated call (see Exchange.combo); the peer reports "expect <unique id> <word> <number>" for each row it must leave
    "combo": lambda x, kw: x.combo(int(kw.get("group", 0)), kw.get("via", "direct"), int(kw.get("rounds", 1)),
                                   int(kw.get("phones", 1)), kw.get("answer", "own"), kw.get("transfer", "none"),
                                   kw.get("second", "none"), caller(kw)),
}


class Control:
    """The scripted exchange: one client at a time, driven by the commands on stdin."""

    def __init__(self, args):
        self.args = args
        self.writer = None
        self.server = None
        self.port = args.port
        self.connections = 0
        self.logins = 0
        self.originate = "ok"
        self.last_originate = {}
        # How the exchange takes recordings: "ok" (Monitor, as up to Asterisk 20 with
        # app_monitor), "mix" (no Monitor: Asterisk 21 and later, or 18/20 as shipped, with the
        # manager user's class `system`), "none" (no Monitor and no `system` class either).
        self.monitor = "ok"
        self.channels = {}    # live channels the played calls opened: lower-cased name -> (name, uid, linkedid)
        self.known = {}       # every channel once recorded, for its stop event
        self.recording = {}   # recorded channels: lower-cased name -> the event family ("Monitor" or "MixMonitor")

    def follow(self, block):
        """Keeps the live channels of the calls played, as the exchange knows them."""
        fields = dict(line.split(": ", 1) for line in block.decode().split("\r\n") if ": " in line)
        name = fields.get("Event")
        for prefix in ("", "Dest"):
            channel = fields.get(prefix + "Channel")
            if channel and name in ("Newchannel", "DialBegin", "BridgeEnter", "Dial", "Newstate"):
                uid = fields.get(prefix + "Uniqueid") or fields.get(prefix + "UniqueID") or ""
                # The older exchanges name no Linkedid.
                self.channels.setdefault(channel.lower(), (channel, uid, fields.get(prefix + "Linkedid", "")))
        if name == "Dial" and fields.get("Destination"):
            self.channels.setdefault(fields["Destination"].lower(), (fields["Destination"], fields.get("DestUniqueID", ""),
                                                                     ""))

    def recordings_ended_by(self, block):
        fields = dict(line.split(": ", 1) for line in block.decode().split("\r\n") if ": " in line)
        if fields.get("Event") != "Hangup":
            return []
        channel = fields.get("Channel", "").lower()
        self.channels.pop(channel, None)
        return [channel] if channel in self.recording else []

    def stop_recording(self, channel):
        family = self.recording.pop(channel)
        name, uid, linked = self.known.get(channel, (channel, "", ""))
        if self.writer:
            self.writer.write(event(family + "Stop", [("Channel", name), ("Uniqueid", uid)]
                                    + ([("Linkedid", linked)] if linked else [])))
        self.report(f"recording stop {channel}")

    def report(self, line):
        print(line, flush=True)

    async def listen(self):
        self.server = await asyncio.start_server(self.serve, "127.0.0.1", self.port)
        self.port = self.server.sockets[0].getsockname()[1]

    async def serve(self, reader, writer):
        if self.writer:
            self.writer.close()
        self.writer = writer
        self.connections += 1
        self.report(f"connect {self.connections}")
        writer.write(banner(self.args.vocabulary))
        try:
            async for headers in actions(reader):
                self.answer(writer, headers)
                await writer.drain()
        except (ConnectionError, OSError, asyncio.CancelledError):
            pass  # the client went away, or the peer is told to end (stdin closed)
        finally:
            if self.writer is writer:
                self.writer = None
            writer.close()

    def answer(self, writer, headers):
        self.report("action " + json.dumps(headers))
        action = headers.get("action", "").lower()
        aid = f"ActionID: {headers['actionid']}\r\n" if "actionid" in headers else ""
        if action == "login":
            ok = headers.get("secret") == self.args.secret and headers.get("username") == self.args.user
            word, msg = ("Success", "Authentication accepted") if ok else ("Error", "Authentication failed")
            writer.write(f"Response: {word}\r\n{aid}Message: {msg}\r\n\r\n".encode())
            if ok:
                self.logins += 1
                self.report(f"login {self.logins}")
        elif action == "originate":
            channel = headers.get("channel", "")
            self.last_originate = headers
            if self.originate == "error":
                # Exchanges that check the action at once refuse it in the answer.
                writer.write(f"Response: Error\r\n{aid}Message: Originate failed\r\n\r\n".encode())
                return
            writer.write(f"Response: Success\r\n{aid}Message: Originate successfully queued\r\n\r\n".encode())
            if self.originate == "queued":
                return  # the call follows with "play originate"
            if self.originate == "fails":
                # No such channel on this exchange (chan_sip gone, or a PJSIP-only FreePBX).
                writer.write(event("OriginateResponse", [("ActionID", headers.get("actionid", "")),
                                                         ("Response", "Failure"), ("Channel", channel),
                                                         ("Context", headers.get("context", "")),
                                                         ("Exten", headers.get("exten", "")), ("Application", ""),
                                                         ("Data", ""), ("Reason", "0"), ("Uniqueid", "<null>"),
                                                         ("CallerIDNum", "<unknown>"),
                                                         ("CallerIDName", "<unknown>")]))
            else:
                x = Exchange(self.args.vocabulary)
                block = x.newchannel(f"{channel}-0000f001", "1765700000.901", headers.get("context", ""), "s", "<unknown>")
                self.follow(block)
                writer.write(block)
        elif action in ("monitor", "mixmonitor"):
            self.record(writer, headers, action, aid)
        elif action in ("stopmonitor", "stopmixmonitor"):
            channel = headers.get("channel", "").lower()
            if channel not in self.recording:
                writer.write(f"Response: Error\r\n{aid}Message: No such channel\r\n\r\n".encode())
                return
            writer.write(f"Response: Success\r\n{aid}Message: Stopped monitoring channel\r\n\r\n".encode())
            self.stop_recording(channel)
        elif action == "ping":
            writer.write(f"Response: Success\r\n{aid}Ping: Pong\r\nTimestamp: 1765700000.000000\r\n\r\n".encode())
        else:
            writer.write(f"Response: Success\r\n{aid}Message: {action} accepted\r\n\r\n".encode())

    def record(self, writer, headers, action, aid):
        """Monitor or MixMonitor of a channel, as the exchange's modules and the manager user's
        classes allow it."""
        if action == "monitor" and self.monitor not in ("ok", "drop", "nomix"):
            writer.write(f"Response: Error\r\n{aid}Message: Invalid/unknown command: Monitor. Use Action: "
                         f"ListCommands to show available commands.\r\n\r\n".encode())
            return
        if action == "mixmonitor" and self.monitor in ("none", "nomix"):
            writer.write(f"Response: Error\r\n{aid}Message: Permission denied\r\n\r\n".encode())
            return
        channel = headers.get("channel", "").lower()
        if channel not in self.channels:
            writer.write(f"Response: Error\r\n{aid}Message: No such channel\r\n\r\n".encode())
            return
        if channel in self.recording:
            writer.write(f"Response: Error\r\n{aid}Message: Could not start monitoring channel\r\n\r\n".encode())
            return
        family = "Monitor" if action == "monitor" else "MixMonitor"
        self.recording[channel] = family
        self.known[channel] = self.channels[channel]
        name, uid, linked = self.channels[channel]
        if self.monitor == "drop":
            # The exchange takes the recording, and the link is cut before its answer goes out:
            # the channel is recorded until it hangs up, whoever listens then.
            self.monitor = "ok"
            self.report(f"recording start {channel} {headers.get('file', '')}")
            writer.close()
            if self.writer is writer:
                self.writer = None
            return
        writer.write(f"Response: Success\r\n{aid}Message: Started monitoring channel\r\n\r\n".encode())
        writer.write(event(family + "Start", [("Channel", name), ("Uniqueid", uid)]
                           + ([("Linkedid", linked)] if linked else [])))
        self.report(f"recording start {channel} {headers.get('file', '')}")

    async def command(self, line):
        words = line.split()
        if not words:
            return
        verb = words[0]
        if verb == "play":
            shape, vocabulary = words[1], int(words[2])
            kw = dict(w.split("=", 1) for w in words[3:])
            x = Exchange(vocabulary, kw.pop("ext", self.args.ext), kw.pop("uid", "900"), kw.pop("line", "0000"))
            if shape == "originate" and self.last_originate:
                # The call the last Originate asked for, unless the command says otherwise.
                o = self.last_originate
                kw = {"number": o.get("exten", ""), "channel": o.get("channel", ""), "actionid": o.get("actionid", ""),
                      **kw}
            blocks = SHAPES[shape](x, kw)
            for uid, word, number in x.expected:
                self.report(f"expect {uid} {word} {number}")
            for block in blocks:
                if isinstance(block, float):
                    await asyncio.sleep(block)  # the two talk a while
                    continue
                self.follow(block)
                if self.writer:
                    self.writer.write(block)
                    await self.writer.drain()
                    await asyncio.sleep(0.003)
                # Asterisk stops a channel's recording once the channel is gone, and tells it
                # after the hang-up.
                for channel in self.recordings_ended_by(block):
                    self.stop_recording(channel)
                    if self.writer:
                        await self.writer.drain()
        elif verb == "drop":
            if self.writer:
                self.writer.close()
                self.writer = None
        elif verb == "restart":
            self.server.close()
            if self.writer:
                self.writer.close()
                self.writer = None
            await self.server.wait_closed()
            await self.listen()
        elif verb == "originate":
            self.originate = words[1]
        elif verb == "monitor":
            self.monitor = words[1]
        elif verb == "talk":
            Exchange.talk = float(words[1])
        self.report("ok " + verb)

    async def run(self):
        await self.listen()
        self.report(f"manager peer on 127.0.0.1:{self.port}")
        loop = asyncio.get_running_loop()
        lines = asyncio.Queue()

        def read_stdin():
            for line in sys.stdin:
                loop.call_soon_threadsafe(lines.put_nowait, line)
            loop.call_soon_threadsafe(lines.put_nowait, None)

        threading.Thread(target=read_stdin, daemon=True).start()
        while True:
            line = await lines.get()
            if line is None:
                return
            try:
                await self.command(line.strip())
            except (KeyError, IndexError, ValueError) as e:
                self.report(f"error {line.strip()}: {e!r}")


async def play_call(writer, args):
    n = next(counter)
    numbers = args.ring.split(",")
    number = numbers[(n - 1) % len(numbers)]
    uid = f"1700000{n:03d}"
    tech = "PJSIP" if args.vocabulary == 2 else "SIP"
    trunk, own = f"{tech}/trunk1-{n:08x}", f"{tech}/{args.ext}-{n:08x}"
    ring = [headers_of(args, "Newchannel", [("Channel", trunk), ("ChannelState", "0"), ("ChannelStateDesc", "Down"),
                                           ("CallerIDNum", number), ("Context", "from-trunk"), ("Exten", "025880000"),
                                           ("Uniqueid", uid + ".1")], uid)]
    if args.vocabulary == 2:
        ring.append(headers_of(args, "DialBegin", [("Channel", trunk), ("ChannelState", "4"), ("CallerIDNum", number),
                                                   ("Uniqueid", uid + ".1"), ("DestChannel", own),
                                                   ("DestChannelState", "0"), ("DestCallerIDNum", args.ext),
                                                   ("DestConnectedLineNum", number), ("DestUniqueid", uid + ".2"),
                                                   ("DestLinkedid", uid + ".1"), ("DialString", f"{tech}/{args.ext}")],
                               uid))
        ring.append(headers_of(args, "Newstate", [("Channel", own), ("ChannelStateDesc", "Ringing"),
                                                  ("Uniqueid", uid + ".2")], uid))
    else:
        ring.append(event("Dial", [("SubEvent", "Begin"), ("Channel", trunk), ("Destination", own),
                                   ("CallerIDNum", number), ("UniqueID", uid + ".1"),
                                   ("DestUniqueID", uid + ".2"), ("Dialstring", args.ext)]))
    sent = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
    writer.write(b"".join(ring))
    if args.log:
        args.log.write(f"ring {n} {number} {sent}\n")
        args.log.flush()
    await writer.drain()
    await asyncio.sleep(args.ring_for)
    hangup = [("Cause", "16"), ("Cause-txt", "Normal Clearing")]
    if args.vocabulary == 2:
        end = [headers_of(args, "DialEnd", [("Channel", trunk), ("Uniqueid", uid + ".1"), ("DestChannel", own),
                                            ("DestUniqueid", uid + ".2"), ("DialStatus", "NOANSWER")], uid),
               headers_of(args, "Hangup", [("Channel", own), ("Uniqueid", uid + ".2")] + hangup, uid),
               headers_of(args, "Hangup", [("Channel", trunk), ("Uniqueid", uid + ".1")] + hangup, uid)]
    else:
        end = [event("Hangup", [("Channel", own), ("Uniqueid", uid + ".2"), ("Cause", "16")]),
               event("Dial", [("SubEvent", "End"), ("Channel", trunk), ("UniqueID", uid + ".1"),
                              ("DialStatus", "NOANSWER")]),
               event("Hangup", [("Channel", trunk), ("Uniqueid", uid + ".1"), ("Cause", "16")])]
    writer.write(b"".join(end))
    await writer.drain()
    return n


async def serve(reader, writer, args):
    writer.write(banner(args.vocabulary))
    challenge = "840415273"
    logged_in = False
    ringer = None
    try:
        async for headers in actions(reader):
            action = headers.get("action", "").lower()
            aid = f"ActionID: {headers['actionid']}\r\n" if "actionid" in headers else ""
            if action == "challenge":
                writer.write(f"Response: Success\r\n{aid}Challenge: {challenge}\r\n\r\n".encode())
            elif action == "login":
                if headers.get("authtype", "").lower() == "md5":
                    ok = headers.get("key") == hashlib.md5((challenge + args.secret).encode()).hexdigest()
                else:
                    ok = headers.get("secret") == args.secret
                ok = ok and headers.get("username") == args.user
                word = "Success" if ok else "Error"
                msg = "Authentication accepted" if ok else "Authentication failed"
                writer.write(f"Response: {word}\r\n{aid}Message: {msg}\r\n\r\n".encode())
                if ok and not logged_in:
                    logged_in = True
                    ringer = asyncio.create_task(ring_loop(writer, args))
            else:
                print("action:", headers, flush=True)
                writer.write(f"Response: Success\r\n{aid}Message: {action} accepted\r\n\r\n".encode())
            await writer.drain()
    finally:
        if ringer:
            ringer.cancel()
        writer.close()


async def ring_loop(writer, args):
    await asyncio.sleep(args.first)
    while True:
        n = await play_call(writer, args)
        if args.calls and n >= args.calls:
            print("calls played:", n, flush=True)
            return
        await asyncio.sleep(args.every)


async def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                epilog="shapes for play: " + ", ".join(SHAPES))
    p.add_argument("--port", type=int, default=15038)
    p.add_argument("--user", default="admin")
    p.add_argument("--secret", default="mirabelt")
    p.add_argument("--ext", default="201")
    p.add_argument("--ring", default="01012345678")
    p.add_argument("--first", type=float, default=3)
    p.add_argument("--every", type=float, default=30)
    p.add_argument("--ring-for", type=float, default=8)
    p.add_argument("--vocabulary", type=int, choices=(1, 2), default=1)
    p.add_argument("--calls", type=int, default=0)
    p.add_argument("--log", type=argparse.FileType("w"))
    p.add_argument("--control", action="store_true", help="a scripted exchange driven on stdin")
    args = p.parse_args()
    if args.control:
        await Control(args).run()
        return
    server = await asyncio.start_server(lambda r, w: serve(r, w, args), "127.0.0.1", args.port)
    print(f"manager peer on 127.0.0.1:{server.sockets[0].getsockname()[1]}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
