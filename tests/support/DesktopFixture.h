#pragma once
#include <QByteArray>
#include <QString>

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
