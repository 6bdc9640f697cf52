#include "core/data/Unreadagain.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"

#include <QTimer>

#include <utility>

ReadAgainWhenBack::ReadAgainWhenBack(SqlDataSet *set, std::function<void()> readShown, QObject *window)
    : QObject(window), set_(set), readShown_(std::move(readShown))
{
    if (!Dm)
        return;
    connect(Dm, &TDm::ConnectionRestored, this, [this] {
        if (read_)
            RunWhenFree();
        else if (otherwise_)
            otherwise_();
    });
    connect(set_, &SqlDataSet::MaybeStoredRowDropped, this, [this] {
        if (!read_)
            read_ = readShown_;
        // Queued: the set is still in the middle of its cancel.
        if (!Dm->IsConnectionLost())
            QTimer::singleShot(0, this, [this] { RunWhenFree(); });
    });
}

void ReadAgainWhenBack::Keep(std::function<void()> read)
{
    read_ = std::move(read);
}

void ReadAgainWhenBack::Drop()
{
    read_ = {};
}

void ReadAgainWhenBack::RunWhenFree()
{
    set_->WhenNoRowIsTyped(this, [this] {
        if (!read_ || !Dm || Dm->IsConnectionLost())
            return;
        std::exchange(read_, {})();
    });
}
