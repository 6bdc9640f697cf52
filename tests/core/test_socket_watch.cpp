// The watch over the sockets a client library waits on, against a loopback server of the
// shapes real ones take: one that is busy (its statement runs on, yet it answers a fresh
// connection at once), one that is silent (a stopped process, a network that drops every
// packet: connects are taken and nothing is answered) and one that is gone (its port refuses).
// The client waits as the database client does, blocked in poll or in a receive on its socket,
// and at every moment: right after an answer (the next request leaves within the same kernel
// tick), on its first request, and inside a connect that is never answered.
#include "core/platform/SocketWatch.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

using platform::SocketWatch;
using Clock = std::chrono::steady_clock;

enum class Shape { Busy, Silent, Gone };

// Answers a request that starts with 'A' on the first connection, never one that starts with
// 'H'; the connections after the first are the watch's questions: a busy server answers them.
class LoopbackServer
{
public:
    LoopbackServer(Shape shape, int backlog = 16) : shape_(shape)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        ::listen(listener_, backlog);
        socklen_t length = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &length);
        port_ = ntohs(a.sin_port);
        int pipe[2];
        EXPECT_EQ(::pipe(pipe), 0);
        stopRead_ = pipe[0];
        stopWrite_ = pipe[1];
    }
    ~LoopbackServer()
    {
        Stop();
        ::close(stopRead_);
        ::close(stopWrite_);
    }
    void Serve()
    {
        thread_ = std::thread([this] { Run(); });
    }
    void Stop()
    {
        if (thread_.joinable()) {
            [[maybe_unused]] const auto n = ::write(stopWrite_, "x", 1);
            thread_.join();
        }
        for (const int fd : accepted_)
            ::close(fd);
        accepted_.clear();
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }
    quint16 Port() const { return port_; }
    int Questions() const { return questions_.load(); }

private:
    void Run()
    {
        for (;;) {
            std::vector<pollfd> fds{{stopRead_, POLLIN, 0}};
            if (listener_ >= 0)
                fds.push_back({listener_, POLLIN, 0});
            for (const int fd : accepted_)
                fds.push_back({fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) <= 0)
                continue;
            if (fds[0].revents)
                return;
            for (std::size_t i = 1; i < fds.size(); ++i) {
                if (!fds[i].revents)
                    continue;
                if (fds[i].fd == listener_) {
                    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                    if (fd >= 0)
                        accepted_.push_back(fd);
                    continue;
                }
                char request[256];
                const ssize_t n = ::recv(fds[i].fd, request, sizeof request, 0);
                if (n <= 0) {
                    ::close(fds[i].fd);
                    accepted_.erase(std::find(accepted_.begin(), accepted_.end(), fds[i].fd));
                    continue;
                }
                const bool main = fds[i].fd == accepted_.front();
                if (!main)
                    ++questions_;
                if (main && request[0] == 'A')
                    ::send(fds[i].fd, "answer", 6, MSG_NOSIGNAL);
                if (main && request[0] == 'H' && shape_ == Shape::Gone && listener_ >= 0) {
                    // Stopped with its statement in hand: the port refuses from now on.
                    ::close(listener_);
                    listener_ = -1;
                }
                if (!main && shape_ == Shape::Busy)
                    ::send(fds[i].fd, "accept", 6, MSG_NOSIGNAL);
            }
        }
    }

    Shape shape_;
    int listener_ = -1;
    int stopRead_ = -1, stopWrite_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
    std::vector<int> accepted_;
    std::atomic<int> questions_{0};
};

enum class Moment { AfterAnAnswer, FirstRequest, AtConnect };
enum class Blocking { Poll, Receive };

struct WaitOutcome
{
    bool ended = false; // the wait ended (cut, or answered)
    qint64 ms = 0;
};

int ConnectTo(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The client's wait, on a thread of its own as a database client's statement runs; the clock
// starts when the unanswered request has left (or the connect began).
std::future<WaitOutcome> StartClient(quint16 port, Moment moment, Blocking blocking, int threadBoundMs,
                                     std::atomic<int> *socketOut)
{
    return std::async(std::launch::async, [=] {
        std::unique_ptr<SocketWatch::ThreadBound> bound;
        if (threadBoundMs > 0)
            bound = std::make_unique<SocketWatch::ThreadBound>(threadBoundMs);
        WaitOutcome out;
        Clock::time_point start = Clock::now();
        const int fd = ConnectTo(port);
        if (moment == Moment::AtConnect) {
            out.ended = true;
            out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            if (fd >= 0)
                ::close(fd);
            return out;
        }
        if (fd < 0)
            return out;
        socketOut->store(fd);
        char buffer[64];
        if (moment == Moment::AfterAnAnswer) {
            ::send(fd, "A", 1, MSG_NOSIGNAL);
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                return out;
        }
        ::send(fd, "H", 1, MSG_NOSIGNAL);
        start = Clock::now();
        if (blocking == Blocking::Poll) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, -1);
        }
        ::recv(fd, buffer, sizeof buffer, 0);
        out.ended = true;
        out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        ::close(fd);
        return out;
    });
}

struct WatchCase
{
    const char *what;
    Shape shape;
    Moment moment;
    Blocking blocking;
    int threadBoundMs; // 0: judged by the server alone
    bool cut;          // the wait must end by the watch (else: it must go on)
    int withinMs;      // cut: at most this long; left: at least this long
};

constexpr int kJudged = SocketWatch::kAskAfterMs + SocketWatch::kAnswerMs;

const WatchCase kCases[] = {
    // A busy server's long statement is left to finish, however long the socket is silent.
    {"busy_after_an_answer_in_poll", Shape::Busy, Moment::AfterAnAnswer, Blocking::Poll, 0, false, kJudged + 2000},
    {"busy_first_request_in_receive", Shape::Busy, Moment::FirstRequest, Blocking::Receive, 0, false, kJudged + 2000},
    // A silent server is cut within the window's bound, whatever the moment of the request:
    // right after an answer is the request the kernel's time stamps take for answered.
    {"silent_after_an_answer_in_poll", Shape::Silent, Moment::AfterAnAnswer, Blocking::Poll, 0, true, kJudged + 2500},
    {"silent_first_request_in_receive", Shape::Silent, Moment::FirstRequest, Blocking::Receive, 0, true, kJudged + 2500},
    // A connect the server never takes (its queue full: the handshake is dropped).
    {"silent_at_connect", Shape::Silent, Moment::AtConnect, Blocking::Receive, 0, true, kJudged + 2500},
    // A server whose port refuses is gone: cut once asked.
    {"gone_after_an_answer_in_poll", Shape::Gone, Moment::AfterAnAnswer, Blocking::Poll, 0, true,
     SocketWatch::kAskAfterMs + 2000},
    // A close's own short bound holds whatever the server answers.
    {"busy_but_bounded_thread", Shape::Busy, Moment::FirstRequest, Blocking::Poll, 800, true, 800 + 1500},
};

class SocketWatchJudgesByTheServer : public ::testing::TestWithParam<WatchCase>
{
};

TEST_P(SocketWatchJudgesByTheServer, AWaitIsCutOnlyWhenItsServerNoLongerAnswers)
{
    const WatchCase &c = GetParam();
    // A connect that is never taken: the queue of a listener that accepts nothing is full.
    LoopbackServer server(c.shape, c.moment == Moment::AtConnect ? 0 : 16);
    std::vector<int> fillers;
    if (c.moment == Moment::AtConnect) {
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            sockaddr_in a {};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(server.Port());
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
            fillers.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } else {
        server.Serve();
    }
    SocketWatch::WatchServerPort(server.Port(), QByteArray("hello"));
    std::atomic<int> socket{-1};
    std::future<WaitOutcome> client = StartClient(server.Port(), c.moment, c.blocking, c.threadBoundMs, &socket);
    const auto start = Clock::now();
    if (c.cut) {
        ASSERT_EQ(client.wait_for(std::chrono::milliseconds(c.withinMs + 1000)), std::future_status::ready)
            << "the wait was never cut";
        const WaitOutcome out = client.get();
        EXPECT_TRUE(out.ended);
        EXPECT_LE(out.ms, c.withinMs);
    } else {
        EXPECT_EQ(client.wait_for(std::chrono::milliseconds(c.withinMs)), std::future_status::timeout)
            << "a busy server's statement was cut after "
            << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() << " ms";
        EXPECT_GE(server.Questions(), 1) << "the server was never asked";
        // The statement ends as the server's would: its socket closes.
        server.Stop();
        ASSERT_EQ(client.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    for (const int fd : fillers)
        ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(Shapes, SocketWatchJudgesByTheServer, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return std::string(info.param.what); });

// A named socket tells its owner that the watch cut it; another one stays untold.
TEST(SocketWatchNames, TheOwnerOfACutSocketIsTold)
{
    LoopbackServer server(Shape::Gone);
    server.Serve();
    SocketWatch::WatchServerPort(server.Port(), QByteArray("hello"));
    std::atomic<int> socket{-1};
    std::future<WaitOutcome> client = StartClient(server.Port(), Moment::FirstRequest, Blocking::Poll, 0, &socket);
    ASSERT_TRUE([&] {
        for (int i = 0; i < 100 && socket.load() < 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return socket.load() >= 0;
    }());
    struct stat st {};
    ASSERT_EQ(::fstat(socket.load(), &st), 0);
    const quint64 inode = quint64(st.st_ino);
    const quint64 id = SocketWatch::Watch(inode);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(SocketWatch::WasCut(id));
    ASSERT_EQ(client.wait_for(std::chrono::milliseconds(SocketWatch::kAskAfterMs + 3000)), std::future_status::ready);
    EXPECT_TRUE(SocketWatch::WasCut(id));
    SocketWatch::Unwatch(id);
    EXPECT_FALSE(SocketWatch::WasCut(id));
}

} // namespace
