#pragma once
// What the data layer has to tell the user: a database or message server that cannot be
// reached, a damaged database, a read that the database refused. The data layer builds no
// window of its own; the program installs at start-up the notifier that shows these, and
// until one is installed they go to the log.
#include <QString>

#include <memory>

class DataNotifier
{
public:
    virtual ~DataNotifier() = default;
    // The connection notice. detail: the engine's or the folder check's own words about the
    // failure; empty when there are none.
    virtual void ConnectionFailed(const QString &detail);
    // A text the user must read, such as the database's own message about a failed read.
    virtual void Message(const QString &text);
    // Long work under way (the database upgrade): the text while it runs, an empty text when
    // it is over; a later text replaces the earlier one. done of total where it counts,
    // -1 where it does not.
    virtual void Progress(const QString &text, qint64 done = -1, qint64 total = -1);
};

// The installed notifier (the log's when none is).
DataNotifier &DataNotices();
// Installs the notifier; an empty pointer puts the log's back.
void SetDataNotifier(std::unique_ptr<DataNotifier> notifier);
