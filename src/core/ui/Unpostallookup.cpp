/*
 * Keeps one opener for the whole program in a function-local static, created on first use, and
 * passes lookups to it; without one the answer is nothing.
 */
#include "core/ui/Unpostallookup.h"

namespace {
PostalLookupOpener &Opener()
{
    static PostalLookupOpener open;
    return open;
}
} // namespace

void RegisterPostalLookup(PostalLookupOpener open)
{
    Opener() = std::move(open);
}

bool PostalLookupAvailable()
{
    return static_cast<bool>(Opener());
}

std::optional<PostalAddress> OpenPostalLookup(QWidget *owner, const QString &searchWord, int lineWidthBytes)
{
    if (!Opener())
        return std::nullopt;
    return Opener()(owner, searchWord, lineWidthBytes);
}
