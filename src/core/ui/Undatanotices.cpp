#include "core/ui/Undatanotices.h"

#include "core/data/Undatanotice.h"
#include "core/ui/Undatabase_connect_error.h"
#include "core/ui/Unmessage.h"

namespace {
class DataNoticeWindows : public DataNotifier
{
public:
    void ConnectionFailed(const QString &detail) override
    {
        TfrmDatabase_connect_error notice;
        notice.SetDetail(detail);
        notice.exec();
    }

    void Message(const QString &text) override { ShowMessage(text); }
    void Progress(const QString &text, qint64 done, qint64 total) override { ShowProgressNotice(text, done, total); }
};
} // namespace

void InstallDataNotices()
{
    SetDataNotifier(std::make_unique<DataNoticeWindows>());
}
