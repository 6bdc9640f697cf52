#pragma once
// What the data layer tells the user (a lost server, a failed statement), kept in a list
// instead of shown, so that a test reads what the user would have read.
#include "core/data/Undatanotice.h"

#include <QString>
#include <QStringList>

class RecordingNotices : public DataNotifier
{
public:
    explicit RecordingNotices(QStringList &texts) : texts_(texts) {}
    void ConnectionFailed(const QString &detail) override { texts_ << QStringLiteral("connection failed: ") + detail; }
    void Message(const QString &text) override { texts_ << text; }
    void Progress(const QString &, qint64, qint64) override {}

private:
    QStringList &texts_;
};
