#include "core/platform/SocketWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <ctime>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
// The kernel's own header: the C library's tcp_info lacks the segment counts.
#include <linux/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<bool> g_quit{false};
std::atomic<qint64> g_quitAt{-1};
std::atomic<quint64> g_asked{0}, g_answered{0}, g_silent{0}, g_cut{0};
std::atomic<bool> g_busy{false};

#ifdef Q_OS_LINUX

qint64 NowMs()
{
    return SocketWatch::SteadyNowMs();
}

long ThisThread()
{
    return long(::syscall(SYS_gettid));
}

bool IsTcp(int fd)
{
    int domain = 0, type = 0;
    socklen_t length = sizeof domain;
    if (::getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0 || (domain != AF_INET && domain != AF_INET6))
        return false;
    length = sizeof type;
    return ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM;
}

quint64 SocketInode(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
        return 0;
    return quint64(st.st_ino);
}

// Calls found(fd, inode) for every TCP socket of the process.
template<class Found>
void ForEachTcpSocket(Found found)
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir)
        return;
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        const quint64 inode = SocketInode(int(fd));
        if (inode != 0 && IsTcp(int(fd)))
            found(int(fd), inode);
    }
    ::closedir(dir);
}

// A peer's address as the watch keeps it (and connects to when it asks).
struct Peer
{
    sockaddr_storage address {};
    socklen_t length = 0;

    quint16 Port() const
    {
        if (address.ss_family == AF_INET)
            return ntohs(reinterpret_cast<const sockaddr_in *>(&address)->sin_port);
        if (address.ss_family == AF_INET6)
            return ntohs(reinterpret_cast<const sockaddr_in6 *>(&address)->sin6_port);
        return 0;
    }
    // The address and port alone: what a connect was handed may carry other bytes beside them.
    std::string Key() const
    {
        std::string key(1, char(address.ss_family));
        if (address.ss_family == AF_INET) {
            const auto *a = reinterpret_cast<const sockaddr_in *>(&address);
            key.append(reinterpret_cast<const char *>(&a->sin_addr), sizeof a->sin_addr);
        } else if (address.ss_family == AF_INET6) {
            const auto *a = reinterpret_cast<const sockaddr_in6 *>(&address);
            key.append(reinterpret_cast<const char *>(&a->sin6_addr), sizeof a->sin6_addr);
        }
        const quint16 port = Port();
        key.append(reinterpret_cast<const char *>(&port), sizeof port);
        return key;
    }
};

bool PeerOf(int fd, Peer &peer)
{
    peer.length = sizeof peer.address;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer.address), &peer.length) != 0)
        return false;
    return peer.address.ss_family == AF_INET || peer.address.ss_family == AF_INET6;
}

// Reads from this process's own memory without faulting: what a blocked call points at may
// be gone by the time it is read, and then the read just fails.
bool ReadOwn(quint64 address, void *into, size_t length)
{
    if (address == 0 || length == 0)
        return false;
    iovec local{into, length};
    iovec remote{reinterpret_cast<void *>(address), length};
    const ssize_t n = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0);
    if (n == ssize_t(length))
        return true;
    if (n >= 0 || (errno != ENOSYS && errno != EPERM))
        return false;
    // Where the call is filtered away (a sandbox), the process's memory file reads the same.
    static const int memory = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    return memory >= 0 && ::pread(memory, into, length, off_t(address)) == ssize_t(length);
}

// One thread's wait on a socket, as the kernel shows it now.
struct Blocked
{
    long thread = 0;
    int fd = -1;
    bool connecting = false;
    Peer peer; // for a connect: the address it connects to
};

// The calls a client library waits for a server's answer in, with the socket they wait on.
void BlockedCallsOf(long thread, const char *statPath, std::vector<Blocked> &out)
{
    const int file = ::open(statPath, O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return;
    char text[256];
    const ssize_t n = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (n <= 0)
        return;
    text[n] = '\0';
    char *p = text;
    char *end = nullptr;
    const long number = std::strtol(p, &end, 10);
    if (end == p || number < 0)
        return; // running, or not in a call
    unsigned long long args[6] = {};
    p = end;
    for (auto &arg : args) {
        arg = std::strtoull(p, &end, 16);
        if (end == p)
            return;
        p = end;
    }
    auto add = [&](int fd) {
        Blocked b;
        b.thread = thread;
        b.fd = fd;
        out.push_back(b);
    };
    switch (number) {
#ifdef SYS_poll
    case SYS_poll:
#endif
    case SYS_ppoll: {
        const size_t count = std::min<unsigned long long>(args[1], 64);
        pollfd fds[64];
        if (count == 0 || !ReadOwn(args[0], fds, count * sizeof(pollfd)))
            return;
        for (size_t i = 0; i < count; ++i) {
            // Waiting to send counts as much as waiting for an answer: a server that stopped
            // reading leaves a long request (a large text) stuck with its buffers full.
            if (fds[i].fd >= 0 && (fds[i].events & (POLLIN | POLLOUT)))
                add(fds[i].fd);
        }
        return;
    }
#ifdef SYS_select
    case SYS_select:
#endif
    case SYS_pselect6: {
        const int count = int(std::min<unsigned long long>(args[0], FD_SETSIZE));
        if (count <= 0)
            return;
        // The sockets read from, and those written to.
        for (const unsigned long long set : {args[1], args[2]}) {
            fd_set fds;
            if (set == 0 || !ReadOwn(set, &fds, sizeof fds))
                continue;
            for (int fd = 0; fd < count; ++fd) {
                if (FD_ISSET(fd, &fds))
                    add(fd);
            }
        }
        return;
    }
    case SYS_read:
    case SYS_recvfrom:
    case SYS_recvmsg:
    case SYS_write:
    case SYS_writev:
    case SYS_sendto:
    case SYS_sendmsg:
        add(int(args[0]));
        return;
    case SYS_connect: {
        Blocked b;
        b.thread = thread;
        b.fd = int(args[0]);
        b.connecting = true;
        const size_t length = std::min<unsigned long long>(args[2], sizeof b.peer.address);
        if (!ReadOwn(args[1], &b.peer.address, length))
            return;
        b.peer.length = socklen_t(length);
        if (b.peer.address.ss_family == AF_INET || b.peer.address.ss_family == AF_INET6)
            out.push_back(b);
        return;
    }
    default:
        return;
    }
}

// The threads of the process that sit in one of those calls now.
std::vector<Blocked> BlockedCalls(long self)
{
    std::vector<Blocked> out;
    DIR *dir = ::opendir("/proc/self/task");
    if (!dir)
        return out;
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long thread = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || thread == self)
            continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/syscall", thread);
        BlockedCallsOf(thread, path, out);
    }
    ::closedir(dir);
    return out;
}

// What has moved on the socket so far: the data segments the server sent, and the bytes of
// ours it took. A wait that sees neither grow is a wait on the server, whichever way it waits.
quint64 ProgressOf(int fd)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return 0;
    return quint64(info.tcpi_data_segs_in) + quint64(info.tcpi_bytes_acked);
}

// True when bytes sent on the socket have waited kAskAfterMs or longer for the server to take
// them: the network lost this connection (a router that forgot it, a laptop moved to another
// network), whatever a fresh connection to the same server finds there.
bool Undelivered(int fd)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_unacked > 0
           && info.tcpi_last_ack_recv >= quint32(SocketWatch::kAskAfterMs);
}

// True when the server has sent nothing at all on the socket since its connect: not even the
// answer to the greeting, which a server that answers at all gives at once.
bool NothingReceived(int fd)
{
    tcp_info info {};
    socklen_t length = sizeof info;
    return ::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_data_segs_in == 0;
}

// A socket some thread waits on.
struct Wait
{
    int fd = -1;
    long thread = 0;
    Peer peer;
    quint64 progress = 0;
    qint64 since = 0;
    bool seen = false;
    bool opening = false; // its thread opens a connection: the wait may be the greeting's
};

// A question put to a server, and what it last said.
struct Ask
{
    enum class Verdict { None, Answered, Silent };
    Peer peer;
    int fd = -1;
    bool sent = false;
    qint64 started = 0;
    Verdict verdict = Verdict::None;
    qint64 verdictAsked = 0; // when the question that gave the verdict was put
    qint64 verdictAt = 0;
};

struct Named
{
    quint64 id = 0;
    quint64 inode = 0;
    bool cut = false;
};

class Watcher
{
public:
    ~Watcher()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable())
            thread_.join();
        for (auto &[key, ask] : asks_) {
            if (ask.fd >= 0)
                ::close(ask.fd);
        }
    }

    void AddPort(quint16 port, const QByteArray &greeting)
    {
        IgnorePipe();
        std::lock_guard lock(mutex_);
        greetings_[port] = greeting;
        StartLocked();
    }

    quint64 Name(quint64 inode)
    {
        bool there = false;
        ForEachTcpSocket([&](int, quint64 i) { there = there || i == inode; });
        if (!there)
            return 0;
        std::lock_guard lock(mutex_);
        named_.push_back({++lastId_, inode, false});
        StartLocked();
        return lastId_;
    }

    void Unname(quint64 id)
    {
        std::lock_guard lock(mutex_);
        named_.erase(std::remove_if(named_.begin(), named_.end(), [id](const Named &n) { return n.id == id; }),
                     named_.end());
    }

    bool WasCut(quint64 id)
    {
        std::lock_guard lock(mutex_);
        for (const Named &n : named_) {
            if (n.id == id)
                return n.cut;
        }
        return false;
    }

    void CutNamed(quint64 id)
    {
        std::lock_guard lock(mutex_);
        const auto named = std::find_if(named_.begin(), named_.end(), [id](const Named &n) { return n.id == id; });
        if (named == named_.end() || named->cut)
            return;
        int fd = -1;
        const quint64 inode = named->inode;
        ForEachTcpSocket([&](int f, quint64 i) {
            if (i == inode)
                fd = f;
        });
        if (fd < 0)
            return;
        ::shutdown(fd, SHUT_RDWR);
        ++g_cut;
        named->cut = true;
        waits_.erase(inode);
    }

    quint64 CutsOf(long thread)
    {
        std::lock_guard lock(mutex_);
        const auto it = cutsByThread_.find(thread);
        return it == cutsByThread_.end() ? 0 : it->second;
    }

    void BoundThread(long thread, int boundMs)
    {
        std::lock_guard lock(mutex_);
        if (boundMs < 0)
            threadBounds_.erase(thread);
        else
            threadBounds_[thread] = boundMs;
    }

    void MarkOpening(long thread, bool opening)
    {
        std::lock_guard lock(mutex_);
        if (opening) {
            ++openingThreads_[thread];
        } else if (const auto it = openingThreads_.find(thread); it != openingThreads_.end() && --it->second <= 0) {
            openingThreads_.erase(it);
        }
    }

    void Wake() { wake_.notify_all(); }

private:
    static void IgnorePipe()
    {
        // The library writes on a socket the watch has cut (its detach, its next request);
        // that must be an error it reports, not a SIGPIPE that ends the program.
        static std::once_flag pipeIgnored;
        std::call_once(pipeIgnored, [] {
            struct sigaction current {};
            if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
                ::signal(SIGPIPE, SIG_IGN);
        });
    }

    void StartLocked()
    {
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
    }

    void Run()
    {
        const long self = ThisThread();
        std::unique_lock lock(mutex_);
        while (!stop_) {
            // Answers to a question are looked for more often than waits.
            const bool asking = std::any_of(asks_.cbegin(), asks_.cend(), [](const auto &a) { return a.second.fd >= 0; });
            wake_.wait_for(lock, std::chrono::milliseconds(asking ? SocketWatch::kTickMs / 4 : SocketWatch::kTickMs));
            if (stop_)
                break;
            if (greetings_.empty() && named_.empty())
                continue;
            lock.unlock();
            const std::vector<Blocked> blocked = BlockedCalls(self);
            lock.lock();
            Look(blocked, NowMs());
        }
    }

    void Look(const std::vector<Blocked> &blocked, qint64 now)
    {
        for (auto &[inode, wait] : waits_)
            wait.seen = false;
        for (const Blocked &b : blocked) {
            const quint64 inode = SocketInode(b.fd);
            if (inode == 0 || !IsTcp(b.fd))
                continue;
            Peer peer = b.peer;
            if (!b.connecting && !PeerOf(b.fd, peer))
                continue;
            const bool namedOne = std::any_of(named_.cbegin(), named_.cend(), [inode](const Named &n) { return n.inode == inode; });
            if (!namedOne && !greetings_.count(peer.Port()))
                continue;
            const quint64 progress = b.connecting ? 0 : ProgressOf(b.fd);
            auto it = waits_.find(inode);
            if (it == waits_.end() || it->second.progress != progress || it->second.fd != b.fd) {
                Wait w;
                w.fd = b.fd;
                w.thread = b.thread;
                w.peer = peer;
                w.progress = progress;
                w.since = now;
                it = waits_.insert_or_assign(inode, w).first;
            }
            it->second.seen = true;
            it->second.thread = b.thread;
            it->second.opening = openingThreads_.count(b.thread) > 0;
        }
        for (auto it = waits_.begin(); it != waits_.end();)
            it = it->second.seen ? std::next(it) : waits_.erase(it);

        Advance(now);

        bool busy = false;
        std::vector<quint64> cut;
        for (auto &[inode, wait] : waits_) {
            const qint64 waited = now - wait.since;
            int hard = -1;
            if (const auto bound = threadBounds_.find(wait.thread); bound != threadBounds_.end())
                hard = bound->second;
            if (g_quit.load())
                hard = hard < 0 ? SocketWatch::kQuitBoundMs : std::min(hard, int(SocketWatch::kQuitBoundMs));
            if (hard >= 0 && waited >= hard) {
                cut.push_back(inode);
                continue;
            }
            if (waited < SocketWatch::kAskAfterMs)
                continue;
            Ask &ask = asks_[wait.peer.Key()];
            const bool fresh = ask.verdict != Ask::Verdict::None && ask.verdictAsked >= wait.since;
            if (fresh && ask.verdict == Ask::Verdict::Silent) {
                cut.push_back(inode);
                continue;
            }
            if (fresh && ask.verdict == Ask::Verdict::Answered) {
                // An answer on a fresh connection says nothing of this one when the server never
                // took what was sent on it.
                // Nor of one whose greeting, the question's own first bytes, it never answered.
                if (Undelivered(wait.fd) || (wait.opening && NothingReceived(wait.fd))) {
                    cut.push_back(inode);
                    continue;
                }
                busy = true;
                if (now - ask.verdictAt < SocketWatch::kAskAgainMs)
                    continue;
            }
            if (ask.fd < 0)
                Put(ask, wait.peer, now);
        }
        g_busy.store(busy);
        for (const quint64 inode : cut)
            Cut(inode);
    }

    // Puts the question: a connection of its own to the same address, the greeting written
    // once it stands.
    void Put(Ask &ask, const Peer &peer, qint64 now)
    {
        const int fd = ::socket(peer.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return; // no socket to ask with: no verdict, asked again next time
        ask.fd = fd;
        ask.peer = peer;
        ask.sent = false;
        ask.started = now;
        ++g_asked;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&peer.address), peer.length) != 0 && errno != EINPROGRESS)
            Decide(ask, Ask::Verdict::Silent, now);
    }

    void Advance(qint64 now)
    {
        for (auto &entry : asks_) {
            Ask &ask = entry.second;
            if (ask.fd < 0)
                continue;
            pollfd p{ask.fd, short(ask.sent ? POLLIN : POLLOUT), 0};
            if (::poll(&p, 1, 0) > 0) {
                if (!ask.sent) {
                    int error = 0;
                    socklen_t length = sizeof error;
                    if (::getsockopt(ask.fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0
                        || (p.revents & (POLLERR | POLLHUP))) {
                        Decide(ask, Ask::Verdict::Silent, now);
                        continue;
                    }
                    const QByteArray &greeting = greetings_[ask.peer.Port()];
                    if (greeting.isEmpty() || ::send(ask.fd, greeting.constData(), size_t(greeting.size()), MSG_NOSIGNAL)
                                                  != ssize_t(greeting.size())) {
                        Decide(ask, Ask::Verdict::Silent, now);
                        continue;
                    }
                    ask.sent = true;
                } else {
                    char byte[64];
                    const ssize_t n = ::recv(ask.fd, byte, sizeof byte, MSG_DONTWAIT);
                    if (n > 0) {
                        Decide(ask, Ask::Verdict::Answered, now);
                        continue;
                    }
                    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
                        Decide(ask, Ask::Verdict::Silent, now);
                        continue;
                    }
                }
            }
            if (now - ask.started >= SocketWatch::kAnswerMs)
                Decide(ask, Ask::Verdict::Silent, now);
        }
    }

    static void Decide(Ask &ask, Ask::Verdict verdict, qint64 now)
    {
        ::close(ask.fd);
        ask.fd = -1;
        ask.verdict = verdict;
        ask.verdictAsked = ask.started;
        ask.verdictAt = now;
        ++(verdict == Ask::Verdict::Answered ? g_answered : g_silent);
    }

    void Cut(quint64 inode)
    {
        auto it = waits_.find(inode);
        if (it == waits_.end())
            return;
        // The descriptor may have been closed and given to another socket since it was seen.
        if (SocketInode(it->second.fd) == inode) {
            ::shutdown(it->second.fd, SHUT_RDWR);
            ++g_cut;
            ++cutsByThread_[it->second.thread];
            for (Named &n : named_) {
                if (n.inode == inode)
                    n.cut = true;
            }
        }
        waits_.erase(it);
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::map<quint16, QByteArray> greetings_;
    std::map<quint64, Wait> waits_;
    std::map<std::string, Ask> asks_;
    std::vector<Named> named_;
    std::map<long, int> threadBounds_;
    std::map<long, quint64> cutsByThread_;
    std::map<long, int> openingThreads_; // threads inside an open, and how deep
    quint64 lastId_ = 0;
    bool stop_ = false;
};

Watcher &TheWatcher()
{
    static Watcher watcher;
    return watcher;
}

#endif

} // namespace

std::set<quint64> TcpSocketsOfProcess()
{
    std::set<quint64> out;
#ifdef Q_OS_LINUX
    ForEachTcpSocket([&out](int, quint64 inode) { out.insert(inode); });
#endif
    return out;
}

std::map<quint64, TcpSocketState> TcpSocketStates(const std::set<quint64> &inodes)
{
    std::map<quint64, TcpSocketState> out;
#ifdef Q_OS_LINUX
    ForEachTcpSocket([&](int fd, quint64 inode) {
        if (!inodes.count(inode))
            return;
        TcpSocketState state;
        Peer peer;
        if (PeerOf(fd, peer))
            state.peerPort = peer.Port();
        state.progress = ProgressOf(fd);
        out[inode] = state;
    });
#else
    Q_UNUSED(inodes);
#endif
    return out;
}

void SocketWatch::WatchServerPort(quint16 port, const QByteArray &greeting)
{
#ifdef Q_OS_LINUX
    TheWatcher().AddPort(port, greeting);
#else
    Q_UNUSED(port);
    Q_UNUSED(greeting);
#endif
}

quint64 SocketWatch::Watch(quint64 inode)
{
#ifdef Q_OS_LINUX
    return TheWatcher().Name(inode);
#else
    Q_UNUSED(inode);
    return 0;
#endif
}

void SocketWatch::Unwatch(quint64 id)
{
#ifdef Q_OS_LINUX
    if (id != 0)
        TheWatcher().Unname(id);
#else
    Q_UNUSED(id);
#endif
}

bool SocketWatch::WasCut(quint64 id)
{
#ifdef Q_OS_LINUX
    return id != 0 && TheWatcher().WasCut(id);
#else
    Q_UNUSED(id);
    return false;
#endif
}

void SocketWatch::Cut(quint64 id)
{
#ifdef Q_OS_LINUX
    if (id != 0)
        TheWatcher().CutNamed(id);
#else
    Q_UNUSED(id);
#endif
}

quint64 SocketWatch::CutsOfThisThread()
{
#ifdef Q_OS_LINUX
    return TheWatcher().CutsOf(ThisThread());
#else
    return 0;
#endif
}

SocketWatch::ThreadBound::ThreadBound(int boundMs)
{
#ifdef Q_OS_LINUX
    thread_ = ThisThread();
    TheWatcher().BoundThread(thread_, boundMs);
#else
    Q_UNUSED(boundMs);
#endif
}

SocketWatch::ThreadBound::~ThreadBound()
{
#ifdef Q_OS_LINUX
    TheWatcher().BoundThread(thread_, -1);
#endif
}

SocketWatch::Opening::Opening()
{
#ifdef Q_OS_LINUX
    thread_ = ThisThread();
    TheWatcher().MarkOpening(thread_, true);
#endif
}

SocketWatch::Opening::~Opening()
{
#ifdef Q_OS_LINUX
    TheWatcher().MarkOpening(thread_, false);
#endif
}

void SocketWatch::Prepare()
{
#ifdef Q_OS_LINUX
    TheWatcher();
#endif
}

void SocketWatch::QuitAsked()
{
    // The first moment counts: the end's one deadline runs from it.
    qint64 none = -1;
    g_quitAt.compare_exchange_strong(none, SteadyNowMs());
    g_quit.store(true);
}

qint64 SocketWatch::QuitAskedAtMs()
{
    return g_quitAt.load();
}

qint64 SocketWatch::SteadyNowMs()
{
    // clock_gettime: safe inside a signal handler.
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool SocketWatch::QuitWasAsked()
{
    return g_quit.load();
}

SocketWatch::Counts SocketWatch::Seen()
{
    Counts c;
    c.asked = g_asked.load();
    c.answered = g_answered.load();
    c.silent = g_silent.load();
    c.cut = g_cut.load();
    return c;
}

bool SocketWatch::ServerBusy()
{
    return g_busy.load();
}

} // namespace platform
