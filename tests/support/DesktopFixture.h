#pragma once
#include <QByteArray>
#include <QString>

#include <functional>
#include <utility>

#include <vector>

// A desktop with no program for any file or address, as a fresh installation without an
// office suite or browser has it: the real opener (xdg-open) runs and finds nothing. HOME
// is `home` (its "Documents" the documents folder); the environment comes back at the end.
class DesktopWithoutPrograms
{
public:
    explicit DesktopWithoutPrograms(const QString &home);
    ~DesktopWithoutPrograms();
    DesktopWithoutPrograms(const DesktopWithoutPrograms &) = delete;
    DesktopWithoutPrograms &operator=(const DesktopWithoutPrograms &) = delete;

private:
    struct Saved
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> saved_;
};

// A desktop opener (xdg-open) on PATH that takes `seconds` before it gives its verdict, as
// xdg-open does under load when the desktop has no opener of its own and it tries the
// programs it knows one by one: exit code `exitCode` (0: a program took it). It writes the
// argument it got into "<dir>/args" at once and "<dir>/ended" when it ends. PATH comes back
// at the end.
class SlowOpener
{
public:
    SlowOpener(const QString &dir, int seconds, int exitCode);
    ~SlowOpener();
    SlowOpener(const SlowOpener &) = delete;
    SlowOpener &operator=(const SlowOpener &) = delete;

    bool Started() const; // it was run
    bool Ended() const;   // it has given its verdict
    QString Argument() const;
    // Runs the event loop until the opener has ended, then a moment longer so that its end
    // is delivered; false when it did not end within `limitMs`.
    bool WaitForEnd(int limitMs = 30000) const;

private:
    QString dir_;
    QByteArray oldPath_;
};

// Runs the event loop until `condition` holds; false when it did not within `limitMs`.
bool RunEventsUntil(const std::function<bool()> &condition, int limitMs = 20000);

// One test of this program run again as a child process on an X server of its own (Xvfb),
// for what an offscreen process cannot show. The child gets DISPLAY, QT_QPA_PLATFORM=xcb and
// `environment` (a null value takes the variable away), in `workDir` when one is given.
struct TestOnXvfb
{
    QString skipped; // why it could not run (no Xvfb)
    QString failed;  // the server gave no display, or the child did not end in time
    int exitCode = -1;
    QByteArray output;
};
TestOnXvfb RunTestOnXvfb(const QString &testName, const std::vector<std::pair<QString, QString>> &environment,
                         int timeoutMs, const QString &workDir = QString());
