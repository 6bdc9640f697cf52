#include "core/shell/Unlistwindow.h"

#include <map>

namespace {
std::map<int, ListWindowFactory> &Factories()
{
    static std::map<int, ListWindowFactory> factories;
    return factories;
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

namespace {
std::map<QString, MenuDialogOpener> &MenuDialogs()
{
    static std::map<QString, MenuDialogOpener> dialogs;
    return dialogs;
}
} // namespace

void RegisterMenuDialog(const QString &itemName, MenuDialogOpener open)
{
    if (open)
        MenuDialogs()[itemName] = std::move(open);
    else
        MenuDialogs().erase(itemName);
}

MenuDialogOpener FindMenuDialog(const QString &itemName)
{
    const auto it = MenuDialogs().find(itemName);
    return it == MenuDialogs().end() ? MenuDialogOpener() : it->second;
}
