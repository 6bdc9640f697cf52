#include "DesktopFixture.h"

#include <QDir>
#include <QFile>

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
