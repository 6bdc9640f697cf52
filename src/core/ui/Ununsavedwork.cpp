#include "core/ui/Ununsavedwork.h"

#include "core/ui/Unmessage.h"

#include <QtGlobal>

#include <algorithm>
#include <vector>

namespace {
std::vector<TUnsavedWork *> &Windows()
{
    static std::vector<TUnsavedWork *> windows;
    return windows;
}

// A window may close or open another while it is asked: walk a copy, and skip the ones that
// went meanwhile.
bool StillThere(TUnsavedWork *window)
{
    const auto &all = Windows();
    return std::find(all.begin(), all.end(), window) != all.end();
}
} // namespace

TUnsavedWork::TUnsavedWork()
{
    Windows().push_back(this);
}

TUnsavedWork::~TUnsavedWork()
{
    auto &all = Windows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

namespace unsavedwork {

bool SettleAll()
{
    const std::vector<TUnsavedWork *> walk(Windows().rbegin(), Windows().rend());
    for (TUnsavedWork *window : walk) {
        if (StillThere(window) && window->HasUnsavedWork() && !window->SettleUnsavedWork())
            return false;
    }
    return true;
}

int SaveAll()
{
    const QuietMessages quiet;
    int failed = 0;
    const std::vector<TUnsavedWork *> walk(Windows().rbegin(), Windows().rend());
    for (TUnsavedWork *window : walk) {
        if (!StillThere(window) || !window->HasUnsavedWork())
            continue;
        if (!window->SaveUnsavedWork()) {
            ++failed;
            qWarning("%s: typed work could not be saved at the end of the program",
                     qUtf8Printable(window->UnsavedWorkName()));
        }
    }
    return failed;
}

int Count()
{
    return int(std::count_if(Windows().begin(), Windows().end(), [](TUnsavedWork *w) { return w->HasUnsavedWork(); }));
}

} // namespace unsavedwork
