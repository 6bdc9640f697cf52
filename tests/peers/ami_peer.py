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

It also reports "connect <n>", "login <n>" and "action <json>" lines as they happen. With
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

    def __init__(self, vocabulary, ext="201", uid="900"):
        self.v = vocabulary
        self.ext = ext
        self.uid = uid
        self.tech = "SIP" if vocabulary == 1 else "PJSIP"

    def ch(self, name, seq):
        return f"{self.tech}/{name}-0000{seq}"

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

    def link(self, bridge, c1, id1, cid1, c2, id2, cid2, linked=None):
        if self.v == 1:
            return [event("Bridge", [("Bridgestate", "Link"), ("Bridgetype", "core"), ("Channel1", c1), ("Channel2", c2),
                                     ("Uniqueid1", id1), ("Uniqueid2", id2), ("CallerID1", cid1), ("CallerID2", cid2)])]
        linked = linked or id1
        base = [("BridgeUniqueid", bridge), ("BridgeType", "basic"), ("BridgeTechnology", "simple_bridge"),
                ("BridgeCreator", "<unknown>"), ("BridgeName", "<unknown>")]
        return [event("BridgeCreate", base + [("BridgeNumChannels", "0"), ("BridgeVideoSourceMode", "none")]),
                event("BridgeEnter", base + [("BridgeNumChannels", "1")] + self.chan_fields("", c2, id2, cid2, linked)),
                event("BridgeEnter", base + [("BridgeNumChannels", "2")] + self.chan_fields("", c1, id1, cid1, linked))]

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

    CAUSES = {"16": "Normal Clearing", "17": "User busy", "26": "Answered elsewhere"}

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
                "freepbx": f"{ext}/sip:{ext}@192.168.0.21:5060"}[form]

    # -- shapes: each returns the events of one call

    def answered(self, caller="01012345678", form=None, drop=False):
        """A trunk call to the own extension, answered; `drop` ends the script between the answer
        and the hang-up (the link is cut there)."""
        trunk, own = self.ch("trunk1", "1a"), self.ch(self.ext, "1b")
        a, b = self.id(1), self.id(2)
        s = [self.newchannel(trunk, a, "from-trunk", "025880000", caller),
             self.dial_begin(trunk, a, caller, own, b, self.dialstring(self.ext, form), self.ext),
             self.newstate(own, b, "Ringing", self.ext, a)]
        if self.v == 2:
            s += [self.dial_state(trunk, a, caller, own, b, self.ext),
                  self.dial_end(trunk, a, caller, own, b, "ANSWER", self.ext)]
        s += [self.newstate(own, b, "Up", self.ext, a)] + self.link("br-" + self.uid, trunk, a, caller, own, b, self.ext)
        if drop:
            return s
        s += self.unlink("br-" + self.uid, trunk, a, caller, own, b, self.ext) + [self.hangup(own, b, self.ext, a)]
        if self.v == 1:
            s.append(self.dial_end(trunk, a, caller, own, b, "ANSWER"))
        s.append(self.hangup(trunk, a, caller))
        return s

    def not_taken(self, caller="01012345678", status="NOANSWER", form=None):
        """A trunk call rings the own extension and ends before anyone takes it: nobody answers
        (NOANSWER), the phone is busy (BUSY), or the caller gives up (CANCEL)."""
        trunk, own = self.ch("trunk1", "1a"), self.ch(self.ext, "1b")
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

    def local_queue(self, caller="01012345678"):
        """A FreePBX queue rings its members through local channels, 202 first; each local
        channel's second half dials the phone; the own extension answers."""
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
        s += self.link("br-q" + self.uid, m2, mi2, caller, mphone, mip, self.ext, a)
        s += self.link("br-t" + self.uid, trunk, a, caller, m1, mi1, self.ext)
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

    def attended_transfer(self, caller="01012345678", by=None, to="202", merge="first", unlink="yes"):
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
        s += [self.hangup(x2, c, by), self.hangup(x1, b, by, a)]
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

    def trunk_out(self, number="01077778888"):
        """The own extension dials out through a PJSIP trunk ("number@trunk"); the callee answers."""
        own, out = self.ch(self.ext, "4a"), self.ch("kt-trunk", "4b")
        a, b = self.id(1), self.id(2)
        dialstring = f"{number}@kt-trunk" if self.v == 2 else f"kt-trunk/{number}"
        s = [self.newchannel(own, a, "from-internal", number, self.ext),
             self.dial_begin(own, a, self.ext, out, b, dialstring, "<unknown>")]
        if self.v == 2:
            s.append(self.dial_end(own, a, self.ext, out, b, "ANSWER"))
        s += self.link("br-" + self.uid, own, a, self.ext, out, b, number)
        s += self.unlink("br-" + self.uid, own, a, self.ext, out, b, number) + [self.hangup(out, b), self.hangup(own, a, self.ext)]
        if self.v == 1:
            s.append(self.dial_end(own, a, self.ext, out, b, "ANSWER"))
        return s


def caller(kw):
    return kw.get("caller", "01012345678")


# play <shape> <vocabulary> [key=value ...]; every shape also takes ext= (the own extension) and
# uid= (the call's unique ids, uid.1 for the caller's side).
SHAPES = {
    # the own extension rung from a trunk and answered; form=plain|sip|pjsip|freepbx
    "answered": lambda x, kw: x.answered(caller(kw), kw.get("form")),
    "answered-then-cut": lambda x, kw: x.answered(caller(kw), kw.get("form"), drop=True),
    # rung and not taken
    "unanswered": lambda x, kw: x.not_taken(caller(kw), "NOANSWER", kw.get("form")),
    "busy": lambda x, kw: x.not_taken(caller(kw), "BUSY", kw.get("form")),
    "caller-hangs-up": lambda x, kw: x.not_taken(caller(kw), "CANCEL", kw.get("form")),
    # several extensions rung at once; cancel=before|after (the others' DialEnd against the answer)
    "other-first": lambda x, kw: x.ring_group(caller(kw), kw.get("form", "plain"), ("202",), (),
                                              kw.get("cancel", "after")),
    "queue": lambda x, kw: x.ring_group(caller(kw), kw.get("form"), ("202",), ("203",), kw.get("cancel", "after")),
    "local-queue": lambda x, kw: x.local_queue(caller(kw)),
    # attended transfers: made by the own extension, or by 202 to the own one; merge=first|second
    # unlink=yes|no (whether the older exchanges tell the joined pair's Unlink)
    "consult-transfer": lambda x, kw: x.attended_transfer(caller(kw), None, "202", kw.get("merge", "first"),
                                                          kw.get("unlink", "yes")),
    "transfer-to-own": lambda x, kw: x.attended_transfer(caller(kw), "202", x.ext, kw.get("merge", "first"),
                                                         kw.get("unlink", "yes")),
    # calls out: the dial pad's (the last Originate's channel and ActionID), and one dialled on the phone
    "originate": lambda x, kw: x.originate(kw.get("number", "01099998888"), kw.get("channel"), kw.get("actionid")),
    "trunk-out": lambda x, kw: x.trunk_out(kw.get("number", "01077778888")),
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
                writer.write(x.newchannel(f"{channel}-0000f001", "1765700000.901", headers.get("context", ""), "s",
                                          "<unknown>"))
        elif action == "ping":
            writer.write(f"Response: Success\r\n{aid}Ping: Pong\r\nTimestamp: 1765700000.000000\r\n\r\n".encode())
        else:
            writer.write(f"Response: Success\r\n{aid}Message: {action} accepted\r\n\r\n".encode())

    async def command(self, line):
        words = line.split()
        if not words:
            return
        verb = words[0]
        if verb == "play":
            shape, vocabulary = words[1], int(words[2])
            kw = dict(w.split("=", 1) for w in words[3:])
            x = Exchange(vocabulary, kw.pop("ext", self.args.ext), kw.pop("uid", "900"))
            if shape == "originate" and self.last_originate:
                # The call the last Originate asked for, unless the command says otherwise.
                o = self.last_originate
                kw = {"number": o.get("exten", ""), "channel": o.get("channel", ""), "actionid": o.get("actionid", ""),
                      **kw}
            for block in SHAPES[shape](x, kw):
                if self.writer:
                    self.writer.write(block)
                    await self.writer.drain()
                    await asyncio.sleep(0.003)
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
