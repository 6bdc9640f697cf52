#pragma once
// The postal address lookup as the core sees it. The lookup dialog belongs to the contact
// book, which registers an opener at start; core windows (the settings dialog) call it
// through here and keep their postal button disabled while nobody has registered one.
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The address the user chose: the zip code and the address line, the line cut on a whole
// character to the width the caller asked for.
struct PostalAddress
{
    QString zipcode;
    QString line;
};

// Shows the lookup over `owner`, searching `searchWord` at once when it is not empty; the
// chosen address, or nothing when the user closed it without choosing.
using PostalLookupOpener =
    std::function<std::optional<PostalAddress>(QWidget *owner, const QString &searchWord, int lineWidthBytes)>;
// An empty function removes the opener.
void RegisterPostalLookup(PostalLookupOpener open);
bool PostalLookupAvailable();
std::optional<PostalAddress> OpenPostalLookup(QWidget *owner, const QString &searchWord, int lineWidthBytes);
