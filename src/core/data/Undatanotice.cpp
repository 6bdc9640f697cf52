#include "core/data/Undatanotice.h"

#include <QtDebug>

namespace {
std::unique_ptr<DataNotifier> &Installed()
{
    static std::unique_ptr<DataNotifier> notifier;
    return notifier;
}
} // namespace

void DataNotifier::ConnectionFailed(const QString &detail)
{
    qWarning("database connection failed: %s", qUtf8Printable(detail));
}

void DataNotifier::Message(const QString &text)
{
    qWarning("database: %s", qUtf8Printable(text));
}

void DataNotifier::Progress(const QString &text, qint64, qint64)
{
    if (!text.isEmpty())
        qInfo("database: %s", qUtf8Printable(text));
}

DataNotifier &DataNotices()
{
    auto &installed = Installed();
    if (!installed)
        installed = std::make_unique<DataNotifier>();
    return *installed;
}

void SetDataNotifier(std::unique_ptr<DataNotifier> notifier)
{
    Installed() = std::move(notifier);
}
