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
"""
import argparse
import asyncio
import hashlib
import itertools
import time

counter = itertools.count(1)


def event(name, headers):
    lines = [f"Event: {name}", "Privilege: call,all"] + [f"{k}: {v}" for k, v in headers]
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def headers_of(args, name, pairs, uid):
    """The newer exchanges name the call's first channel on every channel event."""
    if args.vocabulary == 2:
        pairs = pairs + [("Linkedid", uid + ".1")]
    return event(name, pairs)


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
    writer.write(b"Asterisk Call Manager/2.10.4\r\n" if args.vocabulary == 2 else b"Asterisk Call Manager/1.1\r\n")
    challenge = "840415273"
    logged_in = False
    buffer = b""
    ringer = None
    try:
        while True:
            data = await reader.read(4096)
            if not data:
                break
            buffer += data
            while b"\r\n\r\n" in buffer:
                block, buffer = buffer.split(b"\r\n\r\n", 1)
                headers = {}
                for line in block.decode("utf-8", "replace").split("\r\n"):
                    if ":" in line:
                        k, v = line.split(":", 1)
                        headers[k.strip().lower()] = v.strip()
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
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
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
    args = p.parse_args()
    server = await asyncio.start_server(lambda r, w: serve(r, w, args), "127.0.0.1", args.port)
    print(f"manager peer on 127.0.0.1:{args.port}", flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
