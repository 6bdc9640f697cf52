#include "DesktopFixture.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {
const char *const kDesktopVariables[] = {"HOME",           "XDG_DATA_HOME",       "XDG_DATA_DIRS",  "XDG_CONFIG_HOME",
                                         "XDG_CONFIG_DIRS", "DISPLAY",            "WAYLAND_DISPLAY", "BROWSER",
                                         "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"};
}

DesktopWithoutPrograms::DesktopWithoutPrograms(const QString &home)
{
    for (const char *name : kDesktopVariables) {
        saved_.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        qunsetenv(name);
    }
    QDir().mkpath(home + QStringLiteral("/empty"));
    const QByteArray empty = QFile::encodeName(home + QStringLiteral("/empty"));
    qputenv("HOME", QFile::encodeName(home));
    for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
        qputenv(name, empty);
}

DesktopWithoutPrograms::~DesktopWithoutPrograms()
{
    for (const Saved &s : saved_) {
        if (s.set)
            qputenv(s.name, s.value);
        else
            qunsetenv(s.name);
    }
}

SlowOpener::SlowOpener(const QString &dir, int seconds, int exitCode) : dir_(dir), oldPath_(qgetenv("PATH"))
{
    QDir().mkpath(dir_ + QStringLiteral("/bin"));
    QFile::remove(dir_ + QStringLiteral("/args"));
    QFile::remove(dir_ + QStringLiteral("/ended"));
    QFile script(dir_ + QStringLiteral("/bin/xdg-open"));
    script.open(QIODevice::WriteOnly | QIODevice::Truncate);
    const QByteArray d = QFile::encodeName(dir_);
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + d + "/args.tmp' && mv '" + d + "/args.tmp' '" + d
                 + "/args'\nsleep " + QByteArray::number(seconds) + "\ntouch '" + d + "/ended'\nexit "
                 + QByteArray::number(exitCode) + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(dir_ + QStringLiteral("/bin")) + ':' + oldPath_);
}

SlowOpener::~SlowOpener()
{
    qputenv("PATH", oldPath_);
}

bool SlowOpener::Started() const
{
    return QFile::exists(dir_ + QStringLiteral("/args"));
}

bool SlowOpener::Ended() const
{
    return QFile::exists(dir_ + QStringLiteral("/ended"));
}

QString SlowOpener::Argument() const
{
    QFile f(dir_ + QStringLiteral("/args"));
    return f.open(QIODevice::ReadOnly) ? QFile::decodeName(f.readAll()) : QString();
}

bool SlowOpener::WaitForEnd(int limitMs) const
{
    QElapsedTimer clock;
    clock.start();
    while (!Ended()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    // The process's end reaches the program through its event loop.
    QElapsedTimer after;
    after.start();
    while (after.elapsed() < 1500) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
    return true;
}

bool RunEventsUntil(const std::function<bool()> &condition, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}
