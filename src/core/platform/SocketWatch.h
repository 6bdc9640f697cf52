#pragma once
// A watch over the TCP sockets this process waits on for a server's answer. A client library
// blocked in a read (or a connect) to a server that stalls (a stopped process, a machine gone
// from the network) has no time-out of its own; this is the time-out, and it is judged by the
// server, not by the silence of one socket: a long statement keeps its socket silent too.
//
// A read is known to wait by what the kernel says of the threads of the process: a thread
// blocked in poll, select, a receive, a send or a connect on a socket to a watched server's port
// waits on that socket; the wait goes on while the socket has received no data and the server
// has taken none of ours since (a send waits once a server that stopped reading has filled the
// buffers on the way). Once a wait
// has lasted kAskAfterMs, the watch asks the same server on a connection of its own (its
// greeting written, any byte back within kAnswerMs is an answer). A server that answers is
// busy: the wait is left alone, and asked about again while it lasts. A server that does not
// answer, or refuses, is gone: the waiting socket is shut down, so the library returns its
// network error into the caller's lost-connection path. Linux only; elsewhere nothing is
// watched.
#include <QByteArray>
#include <QtGlobal>

#include <map>
#include <set>

namespace platform {

// The TCP sockets this process holds now, by their inode.
std::set<quint64> TcpSocketsOfProcess();

// Of those sockets of the process still there: the port each is connected to, and what has moved
// on it so far (the segments the peer sent, and the bytes of ours it took).
struct TcpSocketState
{
    quint16 peerPort = 0;
    quint64 progress = 0;
};
std::map<quint64, TcpSocketState> TcpSocketStates(const std::set<quint64> &inodes);

class SocketWatch
{
public:
    // Every TCP socket of the process to `port` (on whatever host) is watched from now on; a
    // server there is asked with `greeting` (the first bytes of its protocol, which it answers).
    static void WatchServerPort(quint16 port, const QByteArray &greeting);

    // Names one socket, so that the caller can tell later whether the watch cut it. Returns
    // its id, 0 when the socket is no longer there.
    static quint64 Watch(quint64 inode);
    static void Unwatch(quint64 id);
    // True once the watch has cut that socket.
    static bool WasCut(quint64 id);
    // Cuts that named socket now, as the watch cuts a wait on a silent server: for a socket to a
    // server its owner already counts as lost, so that nothing it asks next waits on it again.
    static void Cut(quint64 id);

    // How many waits of the calling thread the watch has cut so far. A call into the client
    // library that fails after this grew failed because its socket was cut, whatever words the
    // library found for it: an open cut in its handshake says "connection rejected".
    static quint64 CutsOfThisThread();

    // While it lives, a read or connect by the calling thread waits at most boundMs, whatever
    // the server: a connection about to be closed is not worth the question.
    class ThreadBound
    {
    public:
        explicit ThreadBound(int boundMs);
        ~ThreadBound();
        ThreadBound(const ThreadBound &) = delete;
        ThreadBound &operator=(const ThreadBound &) = delete;

    private:
        long thread_ = 0;
    };

    // While it lives, the calling thread opens a connection: the first bytes it sends on a new
    // socket are the protocol's greeting, the very question the watch puts to the server. A
    // socket of that thread which has had no byte back while the server answers the question
    // on a connection of its own lost its greeting on the way (a connect taken by something
    // that no longer forwards it, such as a link that came back with the old path dead): it is
    // cut then, as a busy server never leaves a greeting unanswered.
    class Opening
    {
    public:
        Opening();
        ~Opening();
        Opening(const Opening &) = delete;
        Opening &operator=(const Opening &) = delete;

    private:
        long thread_ = 0;
    };

    // Makes the watch now, so that it outlives whatever is made after it.
    static void Prepare();
    // The program ends (a quit signal, the main window closed): every wait longer than
    // kQuitBoundMs is cut at once, and so is any that lasts that long later, without asking
    // the server. Only an atomic store: safe inside a signal handler.
    static void QuitAsked();
    static bool QuitWasAsked();
    // When it was first asked, on the steady clock in ms (-1: not yet).
    static qint64 QuitAskedAtMs();
    static qint64 SteadyNowMs();

    // What the watch has done so far, for those who report it.
    struct Counts
    {
        quint64 asked = 0;    // questions put to a server
        quint64 answered = 0; // answered: the wait was left to go on
        quint64 silent = 0;   // not answered or refused
        quint64 cut = 0;      // sockets shut down
    };
    static Counts Seen();
    // True while some thread waits on a server that answered the watch's question (busy).
    static bool ServerBusy();

    static constexpr int kAskAfterMs = 3000;
    static constexpr int kAnswerMs = 5000;
    static constexpr int kAskAgainMs = 5000;
    static constexpr int kQuitBoundMs = 500;
    static constexpr int kTickMs = 200;
};

} // namespace platform
