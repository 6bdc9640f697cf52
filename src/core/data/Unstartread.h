#pragma once
// Reads the first window will make as soon as it stands, made once at the program's start on a
// worker of their own. A book of a million contacts lies in a file of gigabytes, and the first
// page of an order reads its index and two hundred rows spread over the whole file: from a disk
// that has not read the file since the PC started that is a few hundred milliseconds, which the
// window would spend on its own thread while it first shows. Read here while the splash and the
// login take their turn, the same pages are in memory when the window reads them.
// A read here only warms: its rows are dropped, and the window reads as it always does.
#include <QString>
#include <QVariantList>

#include <functional>

struct StartRead
{
    QString sql;
    QVariantList values;
};

// A part of the program that reads at its first show names its reads, from the settings alone
// (no connection and no window exist yet), the first it needs first; none when it reads
// nothing worth warming. A part registered again replaces its earlier reads.
void RegisterStartRead(const QString &part, std::function<QList<StartRead>()> reads);

// The registered reads, as the settings give them now.
QList<StartRead> CurrentStartReads();

// On the calling worker: attaches `databaseName` and runs every read, fetching its rows; a
// failure drops the rest silently, since the window's own read will tell it.
void RunStartReads(const QString &databaseName, const QString &user, const QString &password,
                   const QList<StartRead> &reads);
