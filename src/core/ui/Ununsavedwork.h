#pragma once
// The windows that hold typed work not yet in the database: a day memo, a work log entry, a
// contact being edited, a cash entry, a message being written. Every way the program ends
// walks them, not only each window's own close: the main window's close and the end of the
// session ask each as its own close does (yes saves, no drops, cancel keeps the work and the
// program running); a quit signal, where no one is there to answer, saves what was typed.
#include "core/ui/Unworkdraft.h"

#include <QString>

#include <functional>

class QObject;

class TUnsavedWork
{
public:
    TUnsavedWork(const TUnsavedWork &) = delete;
    TUnsavedWork &operator=(const TUnsavedWork &) = delete;

    // How a window's work came out of its question.
    enum class Settled
    {
        Done,       // saved, or dropped as the user said
        KeptByUser, // the user keeps it: what was ending stops
        NotSaved,   // the user asked for the save and it was not made: the work stays typed
    };

    // True while typed work is not saved.
    virtual bool HasUnsavedWork() const = 0;
    // Asks as the window's own close does, then saves or drops as answered.
    virtual Settled SettleUnsavedWork() = 0;
    // Saves what was typed without a question; false when it could not be saved.
    virtual bool SaveUnsavedWork() = 0;
    // The window as the log names it when its work could not be saved.
    virtual QString UnsavedWorkName() const = 0;
    // What was typed as a local draft (its kind, title and fields; the id and the time are
    // filled in), for an end where no one can be asked; false when the window keeps none.
    virtual bool DraftOfUnsavedWork(WorkDraft &) const { return false; }
    // Work typed beside the main one and saved apart from it (a call's note on the record
    // editor's page while its contact is typed too): kept as a draft of its own kind.
    virtual bool SideDraftOfUnsavedWork(WorkDraft &) const { return false; }

    // The ids this window's drafts are kept under.
    const QString &DraftId() const { return draftId_; }
    QString SideDraftId() const { return draftId_ + QStringLiteral("-side"); }
    // The window goes on with a draft taken back into it: kept again, it replaces that one.
    void TakeDraftId(const QString &id) { draftId_ = id; }

protected:
    // Walked from its construction to its destruction.
    TUnsavedWork();
    virtual ~TUnsavedWork();

private:
    QString draftId_;
};

namespace unsavedwork {
// Settles each window's unsaved work for the program's end, the window opened last first (a
// dialog before the window under it); false as soon as the user keeps one window's work (the
// drafts this walk kept go again then, the work being in its windows still). A save that the
// database did not take (a server that is held or gone) does not keep the program: the work is
// kept as a local draft for the next start, as at a quit signal, and the end goes on; only a
// window that keeps no draft keeps the program then. Work kept so is settled for this end: it
// is neither asked for nor saved again.
bool SettleAll();
// Saves every window's unsaved work without a box or a question (messages go to the log);
// returns how many windows could not save. What a window can keep as a local draft is kept
// first, and dropped again once the database has it: a server that does not answer, or an
// end that comes before its answer, leaves the draft for the next start, and the window's
// work settled for this end as SettleAll's kept drafts are.
int SaveAll();
// Keeps every window's unsaved work as a local draft only, touching neither the database nor
// the display: for a program that is being made to leave from deep inside (the display gone).
// Returns how many windows could not keep it.
int KeepAllDrafts();
// True when the window's work was kept as a draft at an end the user agreed to: its own
// close at that end asks nothing again.
bool KeptForTheEnd(const TUnsavedWork *window);
// How many windows hold unsaved work now.
int Count();
// A draft taken back into the row of `set` that `window` edits: it stays kept, as the window's
// own, until that row is saved or dropped, so that a kill before then loses nothing; kept again
// at an end that could not save, it stays. `then` runs once the row is settled so and its draft
// gone (the window's next kept draft offered), after the events of that settling.
void KeepTakenUntilSettled(TUnsavedWork *window, SqlDataSet *set, QObject *context, WorkDraft taken,
                           std::function<void()> then = {});
} // namespace unsavedwork
