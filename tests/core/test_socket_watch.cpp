// The watch over the sockets a client library waits on, against a loopback server of the
// shapes real ones take: one that is busy (its statement runs on, yet it answers a fresh
// connection at once), one that is silent (a stopped process, a network that drops every
// packet: connects are taken and nothing is answered) and one that is gone (its port refuses).
// The client waits as the database client does, blocked in poll or in a receive on its socket,
// and at every moment: right after an answer (the next request leaves within the same kernel
// tick), on its first request, inside a connect that is never answered, and in the middle of a
// long request that a server which stopped reading leaves stuck in the send.
#include "core/platform/SocketWatch.h"

#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sched.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

using platform::SocketWatch;
using Clock = std::chrono::steady_clock;

enum class Shape { Busy, Silent, Gone };

// Answers a request that starts with 'A' on the first connection, never one that starts with
// 'H', and stops reading one that starts with 'S'; the connections after the first are the
// watch's questions: a busy server answers them.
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
        unread_.clear();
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
            for (const int fd : accepted_) {
                if (std::find(unread_.begin(), unread_.end(), fd) == unread_.end())
                    fds.push_back({fd, POLLIN, 0});
            }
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
                if (main && request[0] == 'S')
                    unread_.push_back(fds[i].fd);
                if (main && (request[0] == 'H' || request[0] == 'S') && shape_ == Shape::Gone && listener_ >= 0) {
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
    std::vector<int> unread_; // connections no longer read: the server stopped with a request in hand
    std::atomic<int> questions_{0};
};

enum class Moment { AfterAnAnswer, FirstRequest, AtConnect, MidSend };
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
                                     std::atomic<int> *socketOut, bool opening = false)
{
    return std::async(std::launch::async, [=] {
        std::unique_ptr<SocketWatch::ThreadBound> bound;
        if (threadBoundMs > 0)
            bound = std::make_unique<SocketWatch::ThreadBound>(threadBoundMs);
        std::unique_ptr<SocketWatch::Opening> open;
        if (opening)
            open = std::make_unique<SocketWatch::Opening>();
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
        if (moment == Moment::MidSend) {
            // More than the buffers on the way hold: the send waits once the server stops reading.
            std::vector<char> request(std::size_t(64) << 20, 'x');
            request[0] = 'S';
            start = Clock::now();
            std::size_t sent = 0;
            while (sent < request.size()) {
                const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    break;
                sent += std::size_t(n);
            }
            out.ended = true;
            out.ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            ::close(fd);
            return out;
        }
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
    bool opening = false; // the client opens its connection: its first request is the greeting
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
    // A long request the server stopped reading: its client waits in the send, not the receive.
    {"silent_mid_send", Shape::Silent, Moment::MidSend, Blocking::Receive, 0, true, kJudged + 2500},
    {"busy_mid_send", Shape::Busy, Moment::MidSend, Blocking::Receive, 0, false, kJudged + 2000},
    // A connect the server never takes (its queue full: the handshake is dropped).
    {"silent_at_connect", Shape::Silent, Moment::AtConnect, Blocking::Receive, 0, true, kJudged + 2500},
    // A server whose port refuses is gone: cut once asked.
    {"gone_after_an_answer_in_poll", Shape::Gone, Moment::AfterAnAnswer, Blocking::Poll, 0, true,
     SocketWatch::kAskAfterMs + 2000},
    // A close's own short bound holds whatever the server answers.
    {"busy_but_bounded_thread", Shape::Busy, Moment::FirstRequest, Blocking::Poll, 800, true, 800 + 1500},
    // An open whose greeting was taken on the way and never answered, while the server answers
    // the same greeting at once on the watch's connection: lost, not busy (a path that came back
    // dead while the server did not).
    {"greeting_lost_while_the_server_answers", Shape::Busy, Moment::FirstRequest, Blocking::Poll, 0, true,
     SocketWatch::kAskAfterMs + 2000, true},
    // An open whose greeting was answered waits on: a busy server's attach is left to finish.
    {"busy_after_the_greeting_while_opening", Shape::Busy, Moment::AfterAnAnswer, Blocking::Receive, 0, false,
     kJudged + 2000, true},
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
    std::future<WaitOutcome> client = StartClient(server.Port(), c.moment, c.blocking, c.threadBoundMs, &socket, c.opening);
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

// ------------------------------------------------------------------ a connection the network lost

// A connection the network lost while its server stays up: a router that forgot an idle
// connection, a laptop moved to another network. The request never reaches the server, while a
// fresh connection to it is answered at once; the wait is cut as a stalled one, not left as a busy
// server's long statement (the kernel would give up on it after a quarter of an hour).
//
// Played in a network of its own (a namespace with its own loopback), where one connection's
// packets are dropped by the kernel's traffic control: the test program runs that part as a
// process of its own, and skips where it may not make the namespace or has no `tc`.
bool RunTool(const char *tool, const QStringList &arguments)
{
    const QString path =
        QStandardPaths::findExecutable(QString::fromLatin1(tool), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    if (path.isEmpty())
        return false;
    QProcess process;
    process.start(path, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

TEST(SocketWatchLostFlowChild, ARequestTheNetworkDropsInANetworkOfItsOwn)
{
    if (qEnvironmentVariableIsEmpty("TARNWICK_TEST_LOST_FLOW_CHILD"))
        GTEST_SKIP() << "run by SocketWatchLostFlow as a process of its own";
    // Every thread made from here on (the server's, the client's, the watch's) is in the new
    // network; the watch starts with its first port.
    if (::unshare(CLONE_NEWNET) != 0 || !RunTool("ip", {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")})) {
        std::puts("NO NETWORK OF ITS OWN");
        std::fflush(stdout);
        ::_exit(0);
    }
    LoopbackServer server(Shape::Busy);
    server.Serve();
    SocketWatch::WatchServerPort(server.Port(), QByteArray("hello"));
    const int fd = ConnectTo(server.Port());
    ASSERT_GE(fd, 0);
    char buffer[64];
    ASSERT_EQ(::send(fd, "A", 1, MSG_NOSIGNAL), 1);
    ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0) << "the server did not answer before the loss";
    sockaddr_in mine {};
    socklen_t length = sizeof mine;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&mine), &length), 0);
    const QString port = QString::number(ntohs(mine.sin_port));
    if (!RunTool("tc", {QStringLiteral("qdisc"), QStringLiteral("add"), QStringLiteral("dev"), QStringLiteral("lo"),
                        QStringLiteral("root"), QStringLiteral("handle"), QStringLiteral("1:"), QStringLiteral("prio")})
        || !RunTool("tc", {QStringLiteral("filter"), QStringLiteral("add"), QStringLiteral("dev"), QStringLiteral("lo"),
                           QStringLiteral("parent"), QStringLiteral("1:"), QStringLiteral("protocol"), QStringLiteral("ip"),
                           QStringLiteral("prio"), QStringLiteral("1"), QStringLiteral("u32"), QStringLiteral("match"),
                           QStringLiteral("ip"), QStringLiteral("sport"), port, QStringLiteral("0xffff"),
                           QStringLiteral("action"), QStringLiteral("drop")})) {
        std::puts("NO TRAFFIC CONTROL");
        std::fflush(stdout);
        ::_exit(0);
    }
    // The same request again, which this server answers at once: it never arrives.
    auto client = std::async(std::launch::async, [fd] {
        char answer[64];
        const auto start = Clock::now();
        ::send(fd, "A", 1, MSG_NOSIGNAL);
        ::recv(fd, answer, sizeof answer, 0);
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    });
    const bool ended = client.wait_for(std::chrono::milliseconds(kJudged + 3500)) == std::future_status::ready;
    if (ended)
        std::printf("CUT AFTER %lld MS\n", static_cast<long long>(client.get()));
    else
        std::puts("NOT CUT");
    std::printf("QUESTIONS %d\n", server.Questions());
    std::fflush(stdout);
    // The client may still sit in its receive: no join of it.
    ::_exit(0);
}

TEST(SocketWatchLostFlow, ARequestTheNetworkNeverDeliveredIsCutThoughTheServerAnswers)
{
    ChildCase child;
    ASSERT_TRUE(child.Start(QStringLiteral("SocketWatchLostFlowChild.*"), {{QStringLiteral("TARNWICK_TEST_LOST_FLOW_CHILD"), QStringLiteral("1")}}));
    ASSERT_TRUE(child.WaitForLine("NOT CUT", 60000) || child.output.contains("QUESTIONS") || child.output.contains("NO "))
        << child.output.toStdString();
    child.process.waitForFinished(10000);
    child.output += child.process.readAll();
    const std::string output = child.output.toStdString();
    if (child.output.contains("NO NETWORK OF ITS OWN") || child.output.contains("NO TRAFFIC CONTROL"))
        GTEST_SKIP() << "needs a network namespace of its own and tc: " << output;
    // The server was asked (in the child's own network), answered, and the wait was cut anyway.
    const int questions = child.output.contains("QUESTIONS ")
                              ? child.output.mid(child.output.indexOf("QUESTIONS ") + 10).split('\n').value(0).toInt()
                              : 0;
    EXPECT_GE(questions, 1) << output;
    ASSERT_TRUE(child.output.contains("CUT AFTER ")) << "a request the network dropped was left waiting: " << output;
    const int ms = child.output.mid(child.output.indexOf("CUT AFTER ") + 10).split(' ').value(0).toInt();
    EXPECT_LE(ms, kJudged + 2500) << output;
}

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
