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
