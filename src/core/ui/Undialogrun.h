#pragma once
// Showing a small modal dialog through one door, so that tests can answer it instead of a
// person: with a hook set, RunDialog calls the dialog's FormShow and hands the dialog to the
// hook (which ticks, types and clicks as a user would) instead of blocking in exec().
#include <functional>

template <class Dialog>
struct DialogTestHook
{
    static std::function<void(Dialog &)> &Hook()
    {
        static std::function<void(Dialog &)> hook;
        return hook;
    }
    // An empty function restores the real modal run.
    static void Set(std::function<void(Dialog &)> hook) { Hook() = std::move(hook); }
};

template <class Dialog>
void RunDialog(Dialog &dialog)
{
    if (auto &hook = DialogTestHook<Dialog>::Hook()) {
        dialog.FormShow();
        hook(dialog);
        return;
    }
    dialog.exec();
}
