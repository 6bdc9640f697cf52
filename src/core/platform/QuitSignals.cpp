#include "core/platform/QuitSignals.h"
#include "core/platform/SocketWatch.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {

volatile sig_atomic_t g_writeFd = -1;
std::atomic<bool> g_arrived{false};

void OnSignal(int number)
{
    const int saved = errno;
    // The window's thread may sit in a database read that the server never answers; the
    // watch cuts that at once, so the quit is not held by it.
    SocketWatch::QuitAsked();
    g_arrived.store(true);
    const unsigned char byte = static_cast<unsigned char>(number);
    if (g_writeFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_writeFd, &byte, 1);
    }
    errno = saved;
}

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

} // namespace

bool QuitSignalArrived()
{
    return g_arrived.load();
}

QuitSignals::QuitSignals(QObject *parent) : QObject(parent) {}

QuitSignals::~QuitSignals()
{
    if (fds_[0] < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
    g_writeFd = -1;
    delete notifier_;
    ::close(fds_[0]);
    ::close(fds_[1]);
}

bool QuitSignals::Install()
{
    if (fds_[0] < 0) {
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds_) != 0)
            return false;
        // A full pipe must never block the handler: one pending byte is enough.
        ::fcntl(fds_[1], F_SETFL, ::fcntl(fds_[1], F_GETFL) | O_NONBLOCK);
        ::fcntl(fds_[0], F_SETFL, ::fcntl(fds_[0], F_GETFL) | O_NONBLOCK);
        notifier_ = new QSocketNotifier(fds_[0], QSocketNotifier::Read, this);
        connect(notifier_, &QSocketNotifier::activated, this, &QuitSignals::ReadPipe);
        g_writeFd = fds_[1];
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : kSignals)
        ::sigaction(number, &action, nullptr);
    return true;
}

void QuitSignals::ReadPipe()
{
    unsigned char buffer[16];
    int last = 0;
    ssize_t n = 0;
    while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0)
        last = buffer[n - 1];
    if (last == 0)
        return;
    received_ = last;
    Q_EMIT QuitRequested(last);
}

} // namespace platform
