#pragma once
// A watch over TCP sockets that a thread waits on for an answer: a socket that has sent a
// request and received nothing for longer than its bound is shut down, so that the library
// blocked in a read on it returns an error instead of waiting for good. A server that stalls
// (a stopped process, a machine gone from the network) leaves a client library in a read
// with no time-out of its own; this is the time-out. The watch reads the kernel's own
// account of each socket (when data last went out and last came in), so it needs no hook in
// the library that owns the socket. Linux only; elsewhere nothing is watched.
#include <QtGlobal>

#include <set>

namespace platform {

// The TCP sockets this process holds now, by their inode.
std::set<quint64> TcpSocketsOfProcess();

class SocketWatch
{
public:
    // Puts the socket with that inode under watch (its descriptor is looked up now); a
    // request left unanswered for boundMs cuts it. Returns the watch's id, 0 when the socket
    // is no longer there.
    static quint64 Watch(quint64 inode, int boundMs);
    // Puts under watch the socket to that port that the process opens next and that is not
    // among `before` (the sockets it held before the open began): for an open that waits on
    // the server inside the client library, before any socket can be named. Found at the
    // watch's next look; a socket that closes under it makes way for the next one.
    static quint64 WatchNext(quint16 peerPort, const std::set<quint64> &before, int boundMs);
    // Makes the watch now, so that it outlives whatever is made after it.
    static void Prepare();
    // A new bound for a watched socket (a connection about to close waits less).
    static void SetBound(quint64 id, int boundMs);
    // Ends the watch (before the socket is closed).
    static void Unwatch(quint64 id);
    // True once the watch has cut that socket.
    static bool WasCut(quint64 id);
    // The program ends (a quit signal, the main window closed): every watched socket that
    // waits for an answer longer than kQuitBoundMs is cut at once, and so is any that waits
    // that long later. Only an atomic store: safe inside a signal handler.
    static void QuitAsked();
    static bool QuitWasAsked();

    static constexpr int kQuitBoundMs = 500;
    static constexpr int kTickMs = 200;
};

} // namespace platform
