#include "core/platform/SocketWatch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#ifdef Q_OS_LINUX
#include <csignal>
#include <dirent.h>
#include <netinet/in.h>
// The kernel's own header: the C library's tcp_info lacks the segment counts.
#include <linux/tcp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

std::atomic<bool> g_quit{false};

#ifdef Q_OS_LINUX

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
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

struct Entry
{
    quint64 id = 0;
    quint64 inode = 0;
    int fd = -1;
    int boundMs = 0;
    bool cut = false;
    // Since when the socket has waited for an answer (-1: it does not), and when it last
    // received anything as seen then; both in NowMs().
    qint64 waitingSince = -1;
    qint64 lastReceived = -1;
    // A watch of the next socket to this port (0: the socket was named at once), and the
    // sockets that are not it.
    quint16 peerPort = 0;
    std::set<quint64> notIt;
};

quint16 PeerPort(int fd)
{
    sockaddr_storage peer {};
    socklen_t length = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return 0;
    if (peer.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&peer)->sin_port);
    if (peer.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6 *>(&peer)->sin6_port);
    return 0;
}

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
    }

    quint64 Add(quint64 inode, int boundMs)
    {
        int fd = -1;
        ForEachTcpSocket([&](int f, quint64 i) {
            if (i == inode)
                fd = f;
        });
        if (fd < 0)
            return 0;
        Entry e;
        e.inode = inode;
        e.fd = fd;
        e.boundMs = boundMs;
        return Insert(std::move(e));
    }

    quint64 AddNext(quint16 peerPort, const std::set<quint64> &before, int boundMs)
    {
        Entry e;
        e.peerPort = peerPort;
        e.notIt = before;
        e.boundMs = boundMs;
        return Insert(std::move(e));
    }

    quint64 Insert(Entry e)
    {
        // The library writes on a socket the watch has cut (its detach, its next request);
        // that must be an error it reports, not a SIGPIPE that ends the program.
        static std::once_flag pipeIgnored;
        std::call_once(pipeIgnored, [] {
            struct sigaction current {};
            if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
                ::signal(SIGPIPE, SIG_IGN);
        });
        std::lock_guard lock(mutex_);
        e.id = ++lastId_;
        entries_.push_back(std::move(e));
        if (!thread_.joinable())
            thread_ = std::thread([this] { Run(); });
        return entries_.back().id;
    }

    template<class Change>
    bool With(quint64 id, Change change)
    {
        std::lock_guard lock(mutex_);
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->id == id)
                return change(entries_, it);
        }
        return false;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            wake_.wait_for(lock, std::chrono::milliseconds(SocketWatch::kTickMs));
            if (stop_)
                break;
            const qint64 now = NowMs();
            for (Entry &e : entries_)
                Look(e, now);
        }
    }

    static void Look(Entry &e, qint64 now)
    {
        if (e.peerPort != 0 && !e.cut && (e.fd < 0 || SocketInode(e.fd) != e.inode)) {
            if (e.fd >= 0)
                e.notIt.insert(e.inode);
            e.fd = -1;
            e.waitingSince = -1;
            ForEachTcpSocket([&e](int fd, quint64 inode) {
                if (e.fd < 0 && !e.notIt.count(inode) && PeerPort(fd) == e.peerPort) {
                    e.fd = fd;
                    e.inode = inode;
                }
            });
            if (e.fd < 0)
                return;
        }
        if (e.cut || e.fd < 0 || SocketInode(e.fd) != e.inode)
            return; // cut already, or closed under the watch: its descriptor is somebody else's
        tcp_info info {};
        socklen_t length = sizeof info;
        if (::getsockopt(e.fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
            return;
        const qint64 received = now - qint64(info.tcpi_last_data_recv);
        const qint64 sent = now - qint64(info.tcpi_last_data_sent);
        // Waiting: something went out after the last thing that came in. Retransmissions of
        // an unanswered request move the last send on, never the last receive, so the wait
        // is counted from the first time it is seen.
        // A request that went out within the tick of the connect's answer looks answered by
        // the times alone; a socket that sent data and never received any still waits.
        const bool neverAnswered = info.tcpi_data_segs_in == 0 && info.tcpi_data_segs_out > 0;
        if (received >= sent && !neverAnswered) {
            e.waitingSince = -1;
            return;
        }
        // The kernel counts in ticks of a few milliseconds: a receive "later" by less than
        // that is the same receive.
        constexpr qint64 kSameMs = 20;
        if (e.waitingSince < 0 || received > e.lastReceived + kSameMs) {
            e.waitingSince = sent;
            e.lastReceived = received;
        }
        const int bound = g_quit.load() ? std::min(e.boundMs, SocketWatch::kQuitBoundMs) : e.boundMs;
        if (now - e.waitingSince >= bound) {
            ::shutdown(e.fd, SHUT_RDWR);
            e.cut = true;
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
    std::vector<Entry> entries_;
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

quint64 SocketWatch::Watch(quint64 inode, int boundMs)
{
#ifdef Q_OS_LINUX
    return TheWatcher().Add(inode, boundMs);
#else
    Q_UNUSED(inode);
    Q_UNUSED(boundMs);
    return 0;
#endif
}

quint64 SocketWatch::WatchNext(quint16 peerPort, const std::set<quint64> &before, int boundMs)
{
#ifdef Q_OS_LINUX
    return TheWatcher().AddNext(peerPort, before, boundMs);
#else
    Q_UNUSED(peerPort);
    Q_UNUSED(before);
    Q_UNUSED(boundMs);
    return 0;
#endif
}

void SocketWatch::Prepare()
{
#ifdef Q_OS_LINUX
    TheWatcher();
#endif
}

void SocketWatch::SetBound(quint64 id, int boundMs)
{
#ifdef Q_OS_LINUX
    TheWatcher().With(id, [boundMs](auto &, auto it) {
        it->boundMs = boundMs;
        return true;
    });
#else
    Q_UNUSED(id);
    Q_UNUSED(boundMs);
#endif
}

void SocketWatch::Unwatch(quint64 id)
{
#ifdef Q_OS_LINUX
    if (id != 0)
        TheWatcher().With(id, [](auto &entries, auto it) {
            entries.erase(it);
            return true;
        });
#else
    Q_UNUSED(id);
#endif
}

bool SocketWatch::WasCut(quint64 id)
{
#ifdef Q_OS_LINUX
    return id != 0 && TheWatcher().With(id, [](auto &, auto it) { return it->cut; });
#else
    Q_UNUSED(id);
    return false;
#endif
}

void SocketWatch::QuitAsked()
{
    g_quit.store(true);
}

bool SocketWatch::QuitWasAsked()
{
    return g_quit.load();
}

} // namespace platform
