#!/usr/bin/env python3
"""A loopback TCP proxy to a real server that can vanish, as a server gone from the network
looks from a client in the middle of its work.

    vanishing_proxy.py --target HOST:PORT

Prints "port N" once it listens on 127.0.0.1. Reads commands on stdin:
    vanish   every forwarded connection is cut; from then on a connect is taken and never
             answered (the client's next login waits for good)
    hold [S] nothing is forwarded either way any more, and the connections stay open: a
             server that stalls (a stopped process) or a network that drops every packet;
             a new connect is taken and waits. With S, forwarding goes on by itself after S
             seconds (a stall that ends).
    refuse   every forwarded connection is cut and every new one closed at once, as a
             server that was stopped (its port refuses)
    hold-after N [S]
             forwarding goes on until N more bytes have gone from the clients to the server,
             then holds as "hold" does (S as there): a network that drops in the middle of a
             long request, its client still sending
    resume   forwarding again: what was held goes on, new connections reach the server; a
             hold-after not yet reached is dropped
    count    prints "sent N held H": the bytes the clients sent so far, and 1 when nothing is
             forwarded now (a hold-after reached), else 0
Ends when stdin closes.
"""
import argparse
import asyncio
import sys


class Proxy:
    def __init__(self, host, port):
        self.host = host
        self.port = port
        self.vanished = False
        self.refusing = False
        self.writers = set()
        self.flowing = asyncio.Event()
        self.flowing.set()
        self.hold_after = None  # bytes to the server left before a hold, and its length
        self.sent = 0  # bytes the clients sent, for a hold in the middle of a request

    async def serve(self, reader, writer):
        self.writers.add(writer)
        try:
            if self.refusing:
                return
            if self.vanished:
                await reader.read()  # held, never answered
                return
            await self.flowing.wait()
            up_reader, up_writer = await asyncio.open_connection(self.host, self.port)
            self.writers.add(up_writer)
            await asyncio.gather(self.pipe(reader, up_writer, True), self.pipe(up_reader, writer))
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    async def pipe(self, reader, writer, to_server=False):
        try:
            while data := await reader.read(65536):
                if to_server:
                    self.sent += len(data)
                if to_server and self.hold_after is not None:
                    left, seconds = self.hold_after
                    if len(data) >= left:
                        self.hold_after = None
                        self.hold(seconds)
                    else:
                        self.hold_after = (left - len(data), seconds)
                await self.flowing.wait()
                writer.write(data)
                await writer.drain()
        except (ConnectionError, OSError):
            pass
        finally:
            writer.close()

    def hold(self, seconds):
        self.flowing.clear()
        if seconds:
            asyncio.get_running_loop().call_later(seconds, self.flowing.set)

    def vanish(self):
        self.vanished = True
        for w in list(self.writers):
            transport = w.transport
            if transport and not transport.is_closing():
                transport.abort()
        self.writers.clear()


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--target", required=True)
    args = parser.parse_args()
    host, _, port = args.target.rpartition(":")
    proxy = Proxy(host or "127.0.0.1", int(port))
    server = await asyncio.start_server(proxy.serve, "127.0.0.1", 0)
    print(f"port {server.sockets[0].getsockname()[1]}", flush=True)
    loop = asyncio.get_running_loop()
    stdin = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(stdin), sys.stdin)
    while line := await stdin.readline():
        command = line.strip()
        if command == b"vanish":
            proxy.vanish()
            print("vanished", flush=True)
        elif command.startswith(b"hold-after"):
            words = command.split()
            proxy.hold_after = (int(words[1]), float(words[2]) if len(words) > 2 else 0)
            print("holding after", flush=True)
        elif command.startswith(b"hold"):
            seconds = command[4:].strip()
            proxy.hold(float(seconds) if seconds else 0)
            print("held", flush=True)
        elif command == b"refuse":
            proxy.vanish()
            proxy.vanished = False
            proxy.refusing = True
            print("refusing", flush=True)
        elif command == b"count":
            print(f"sent {proxy.sent} held {0 if proxy.flowing.is_set() else 1}", flush=True)
        elif command == b"resume":
            proxy.vanished = False
            proxy.refusing = False
            proxy.hold_after = None
            proxy.flowing.set()
            print("resumed", flush=True)
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
