#pragma once
// The display's connection watched beside the window's thread. When the X server goes (killed,
// a remote session dropped, a session ended without a signal), the windowing layer learns it
// only once the window's thread is back in its event loop, and then leaves from there. A
// window's thread inside a wait on a database server that stopped answering would keep the
// program up for as long as that wait lasts, past the end's deadline, and the typed work with
// it. The watch waits on the connection's socket for its hang-up, off that thread, and then
// does what a quit signal does: every wait on a server is cut at once (SocketWatch) and
// DisplayLost comes on the owner's thread as soon as its loop runs. Linux only; elsewhere, and
// where the display is not an X server, nothing is watched.
#include <QObject>

#include <thread>

class QSocketNotifier;

namespace platform {

class DisplayWatch : public QObject
{
    Q_OBJECT
public:
    explicit DisplayWatch(QObject *parent = nullptr);
    // Stops the watch: a display closed by the program's own end is not a loss.
    ~DisplayWatch() override;
    DisplayWatch(const DisplayWatch &) = delete;
    DisplayWatch &operator=(const DisplayWatch &) = delete;

    // Watches the application's X server connection; false when there is none to watch (no
    // display of that kind, or no application of windows).
    bool Start();
    // Watches the stream socket `fd` as the display's (the watch keeps a duplicate of it, so
    // that the caller may close its own); false when it cannot.
    bool StartOn(int fd);

Q_SIGNALS:
    void DisplayLost();

private:
    void Run(int displayFd, int stopFd, int tellFd);
    void ReadTold();

    int displayFd_ = -1;
    int stop_[2] = {-1, -1};
    int tell_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
    std::thread thread_;
};

} // namespace platform
