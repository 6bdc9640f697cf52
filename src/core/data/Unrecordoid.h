#pragma once
// The key OID of every row: "yymmdd:hhnnss:NNNNNN" (20 characters), creation time and six
// digits. Several windows and several PCs create rows in the same second, so the digits are
// not a plain per-window counter: each process starts every second at a random point and
// counts on from there, which keeps keys of one process unique and makes a clash between
// processes unlikely; the dataset retries an insert once with a fresh key when it clashes.
#include <QDateTime>
#include <QString>

#include <functional>

class RecordOidGenerator
{
public:
    using Clock = std::function<QDateTime()>;
    using Random = std::function<quint32()>;

    explicit RecordOidGenerator(Clock clock = {}, Random random = {});
    QString Next();

private:
    Clock clock_;
    Random random_;
    QString second_;
    quint32 start_ = 0;
    quint32 count_ = 0;
};

QString NewRecordOid();
