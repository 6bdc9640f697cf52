#include "core/platform/DisplayWatch.h"
#include "core/platform/SocketWatch.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QtGui/qguiapplication_platform.h>

#include <cerrno>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
// The socket of the application's X server connection, -1 when it has none. The connection
// library is the one the windowing layer loaded already; it is asked, never loaded here.
int X11ConnectionSocket()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    auto *x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return -1;
    void *library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_NOLOAD);
    if (!library)
        return -1;
    using SocketOf = int (*)(xcb_connection_t *);
    const auto socketOf = reinterpret_cast<SocketOf>(::dlsym(library, "xcb_get_file_descriptor"));
    const int fd = socketOf ? socketOf(connection) : -1;
    ::dlclose(library);
    return fd;
}
#endif

} // namespace

DisplayWatch::DisplayWatch(QObject *parent) : QObject(parent) {}

DisplayWatch::~DisplayWatch()
{
#ifdef Q_OS_LINUX
    if (thread_.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(stop_[1], &byte, 1);
        thread_.join();
    }
    delete notifier_;
    for (int *fd : {&displayFd_, &stop_[0], &stop_[1], &tell_[0], &tell_[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
#endif
}

bool DisplayWatch::Start()
{
#if defined(Q_OS_LINUX) && QT_CONFIG(xcb)
    const int fd = X11ConnectionSocket();
    return fd >= 0 && StartOn(fd);
#else
    return false;
#endif
}

bool DisplayWatch::StartOn(int fd)
{
#ifdef Q_OS_LINUX
    if (thread_.joinable() || fd < 0)
        return false;
    // A duplicate of its own: the connection's socket stays the same open socket for the watch
    // whatever the windowing layer does with its descriptor, so a number closed and taken again
    // by another file is never watched in its place.
    displayFd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (displayFd_ < 0)
        return false;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, stop_) != 0
        || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, tell_) != 0)
        return false;
    notifier_ = new QSocketNotifier(tell_[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &DisplayWatch::ReadTold);
    thread_ = std::thread([this, display = displayFd_, stop = stop_[0], tell = tell_[1]] { Run(display, stop, tell); });
    return true;
#else
    Q_UNUSED(fd);
    return false;
#endif
}

void DisplayWatch::Run(int displayFd, int stopFd, int tellFd)
{
#ifdef Q_OS_LINUX
    // Only the hang-up is asked for: the windowing layer reads the display's events, and a
    // socket with bytes to read must not wake the watch.
    pollfd fds[2] = {{displayFd, POLLRDHUP, 0}, {stopFd, POLLIN, 0}};
    for (;;) {
        fds[0].revents = fds[1].revents = 0;
        const int n = ::poll(fds, 2, -1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 || fds[1].revents != 0)
            return;
        if (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) {
            // As a quit signal: the window's thread may sit in a read that a server never
            // answers; the watch cuts it now, so the end is not held by it.
            SocketWatch::QuitAsked();
            const char byte = 1;
            [[maybe_unused]] const ssize_t written = ::write(tellFd, &byte, 1);
            return;
        }
        if (fds[0].revents & POLLNVAL)
            return;
    }
#else
    Q_UNUSED(displayFd);
    Q_UNUSED(stopFd);
    Q_UNUSED(tellFd);
#endif
}

void DisplayWatch::ReadTold()
{
#ifdef Q_OS_LINUX
    notifier_->setEnabled(false);
    char buffer[8];
    while (::read(tell_[0], buffer, sizeof buffer) > 0) {
    }
    Q_EMIT DisplayLost();
#endif
}

} // namespace platform
