/*
 * Keeps two process-wide tables from a number to a function, one for list windows and one for menu
 * dialogs. Registering a number again replaces its entry. A look-up returns a copy, empty for an
 * unknown number, so callers must test it before calling.
 */
#include "core/shell/Unlistwindow.h"

#include <map>

namespace {
std::map<int, ListWindowFactory> &Factories()
{
    static std::map<int, ListWindowFactory> factories;
    return factories;
}
std::map<int, MenuDialogOpener> &Openers()
{
    static std::map<int, MenuDialogOpener> openers;
    return openers;
}
} // namespace

void RegisterListWindow(int tag, ListWindowFactory factory)
{
    if (factory)
        Factories()[tag] = std::move(factory);
    else
        Factories().erase(tag);
}

ListWindowFactory FindListWindow(int tag)
{
    const auto it = Factories().find(tag);
    return it == Factories().end() ? ListWindowFactory() : it->second;
}

void RegisterMenuDialog(int id, MenuDialogOpener opener)
{
    if (opener)
        Openers()[id] = std::move(opener);
    else
        Openers().erase(id);
}

MenuDialogOpener FindMenuDialog(int id)
{
    const auto it = Openers().find(id);
    return it == Openers().end() ? MenuDialogOpener() : it->second;
}
