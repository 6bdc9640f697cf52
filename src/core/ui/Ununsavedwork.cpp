#include "core/ui/Ununsavedwork.h"

#include "core/data/Undataset.h"
#include "core/ui/Unmessage.h"

#include <QApplication>
#include <QTimer>
#include <QUuid>
#include <QtGlobal>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// Never torn down: an end from deep inside (the display gone) keeps the drafts from an exit
// handler, after the statics made later than it are destroyed.
std::vector<TUnsavedWork *> &Windows()
{
    static auto *windows = new std::vector<TUnsavedWork *>;
    return *windows;
}

// The windows whose work was kept as a draft at an end the user agreed to: settled for that end.
std::vector<TUnsavedWork *> &KeptWindows()
{
    static auto *kept = new std::vector<TUnsavedWork *>;
    return *kept;
}

bool IsKeptForTheEnd(const TUnsavedWork *window)
{
    const auto &kept = KeptWindows();
    return std::find(kept.begin(), kept.end(), window) != kept.end();
}

// A window may close or open another while it is asked: walk a copy, and skip the ones that
// went meanwhile.
bool StillThere(TUnsavedWork *window)
{
    const auto &all = Windows();
    return std::find(all.begin(), all.end(), window) != all.end();
}
bool PutDraft(TUnsavedWork *window, WorkDraft &draft, const QString &id)
{
    draft.id = id;
    draft.saved = QDateTime::currentDateTime();
    QString error;
    if (!workdraft::Put(draft, &error)) {
        qWarning("%s: not kept as a draft: %s", qUtf8Printable(window->UnsavedWorkName()), qUtf8Printable(error));
        return false;
    }
    return true;
}

void RemoveDrafts(const TUnsavedWork *window)
{
    workdraft::Remove(window->DraftId());
    workdraft::Remove(window->SideDraftId());
}

// Keeps the window's typed work as local drafts, each replacing the one kept before under its
// id; a piece no longer typed (saved meanwhile) has its draft removed. False when it keeps none
// or one could not be written.
bool KeepDraft(TUnsavedWork *window)
{
    WorkDraft draft;
    WorkDraft side;
    const bool main = window->DraftOfUnsavedWork(draft);
    const bool beside = window->SideDraftOfUnsavedWork(side);
    if (!main)
        workdraft::Remove(window->DraftId());
    if (!beside)
        workdraft::Remove(window->SideDraftId());
    if (!main && !beside)
        return false;
    bool kept = true;
    if (main)
        kept = PutDraft(window, draft, window->DraftId()) && kept;
    if (beside)
        kept = PutDraft(window, side, window->SideDraftId()) && kept;
    return kept;
}
} // namespace

TUnsavedWork::TUnsavedWork() : draftId_(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    Windows().push_back(this);
}

TUnsavedWork::~TUnsavedWork()
{
    auto &all = Windows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
    auto &kept = KeptWindows();
    kept.erase(std::remove(kept.begin(), kept.end(), this), kept.end());
}

namespace unsavedwork {

bool SettleAll()
{
    std::vector<TUnsavedWork *> keptNow;
    const std::vector<TUnsavedWork *> walk(Windows().rbegin(), Windows().rend());
    for (TUnsavedWork *window : walk) {
        if (!StillThere(window) || !window->HasUnsavedWork() || IsKeptForTheEnd(window))
            continue;
        const TUnsavedWork::Settled settled = window->SettleUnsavedWork();
        if (settled == TUnsavedWork::Settled::Done || !StillThere(window))
            continue;
        if (settled == TUnsavedWork::Settled::NotSaved && (!window->HasUnsavedWork() || KeepDraft(window))) {
            qWarning("%s: not saved at the end of the program; typed work kept as a draft for the next start",
                     qUtf8Printable(window->UnsavedWorkName()));
            keptNow.push_back(window);
            KeptWindows().push_back(window);
            continue;
        }
        // The end stops with the work in its windows: a draft of it would be offered again.
        for (TUnsavedWork *kept : keptNow) {
            if (StillThere(kept))
                RemoveDrafts(kept);
            auto &all = KeptWindows();
            all.erase(std::remove(all.begin(), all.end(), kept), all.end());
        }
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
        // Kept as a draft at the end already: saving again would wait on the same server.
        if (!StillThere(window) || !window->HasUnsavedWork() || IsKeptForTheEnd(window))
            continue;
        const bool drafted = KeepDraft(window);
        if (window->SaveUnsavedWork()) {
            if (drafted)
                RemoveDrafts(window);
        } else if (!drafted) {
            ++failed;
            qWarning("%s: typed work could not be saved at the end of the program",
                     qUtf8Printable(window->UnsavedWorkName()));
        } else {
            // Kept again as the failed save left it: a piece it did store is not offered again,
            // and a row whose commit answer was lost is kept with its key.
            if (StillThere(window) && window->HasUnsavedWork())
                KeepDraft(window);
            qWarning("%s: typed work kept as a draft for the next start", qUtf8Printable(window->UnsavedWorkName()));
            // Settled for this end: the window's own close that comes with it (the session
            // manager's end closes every window) asks nothing, and saves nothing again.
            KeptWindows().push_back(window);
        }
    }
    return failed;
}

int KeepAllDrafts()
{
    int failed = 0;
    for (TUnsavedWork *window : Windows()) {
        if (window->HasUnsavedWork() && !KeepDraft(window))
            ++failed;
    }
    return failed;
}

void KeepTakenUntilSettled(TUnsavedWork *window, SqlDataSet *set, QObject *context, WorkDraft taken,
                           std::function<void()> then)
{
    workdraft::MarkTaken(taken);
    window->TakeDraftId(taken.id);
    auto settled = std::make_shared<QMetaObject::Connection>();
    *settled = QObject::connect(set, &SqlDataSet::StateChanged, context,
                                [settled, taken, context, then = std::move(then)](SqlDataSet::State state) {
        if (state == SqlDataSet::State::Edit || state == SqlDataSet::State::Insert)
            return;
        QObject::disconnect(*settled);
        // Kept again by an end meanwhile, it is that end's: nothing more is offered now.
        // Queued: the save or the cancel that settled it is still on its way out. Settled under
        // another question (an end asking window after window), the next waits for the next opening.
        if (workdraft::RemoveTaken(taken) && then) {
            QTimer::singleShot(0, context, [then] {
                if (!QApplication::activeModalWidget())
                    then();
            });
        }
    });
}

bool KeptForTheEnd(const TUnsavedWork *window)
{
    return IsKeptForTheEnd(window);
}

int Count()
{
    return int(std::count_if(Windows().begin(), Windows().end(), [](TUnsavedWork *w) { return w->HasUnsavedWork(); }));
}

} // namespace unsavedwork
