#pragma once
// SIGTERM, SIGINT and SIGHUP as a Qt signal on the main thread, so that `kill`, Ctrl+C and
// the end of a session close the program the way its own exit does. The handler only
// writes the signal's number into a pipe; a socket notifier reads it in the event loop.
//
// The database client library installs handlers of its own for these signals when it
// loads, which would swallow them; Install() is therefore called again once the first
// connection is open, so that ours are the ones in place.
#include <QObject>

class QSocketNotifier;

namespace platform {

// True once a quit signal has come (read from any thread; set inside the handler).
bool QuitSignalArrived();

class QuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    // (Re)installs the handlers; false when the pipe could not be made.
    bool Install();
    // The signal received last, 0 when none.
    int Received() const { return received_; }

Q_SIGNALS:
    void QuitRequested(int signalNumber);

private:
    void ReadPipe();

    int fds_[2] = {-1, -1};
    QSocketNotifier *notifier_ = nullptr;
    int received_ = 0;
};

} // namespace platform
