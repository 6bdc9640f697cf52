#pragma once
// Unit Unquicksearch: the conditions of the contact list's quick search and the search keys
// of table ADDRSEEK. The list narrows its rows with them; the detailed search hands the list
// the same kind of key with its own condition, so the two reach the candidates alike.
#include "core/data/Unsubdatabase.h"

#include <QString>

#include <optional>

// The values of the quick-search fields.
struct QuickSearchFields
{
    QString name;      // edName: name or company
    QString namecode;  // edNamecode
    QString user;      // cbUser: person in charge
    QString concern1;  // cbConcern1
    QString concern2;  // cbConcern2
    QString tel;       // edTel
    QString seekstr;   // edSeekstr
};
// One condition of every field that is filled, joined by AND; empty when none is. A '%' or
// '_' typed by the user is that character, not a wildcard.
SqlCondition QuickSearchCondition(const QuickSearchFields &fields, int isTelAutoform);

// A search key of table ADDRSEEK that every row of a quick search carries: kind "N" for the
// name or company text, "T" for the digits of a phone. The list reaches its candidates
// through the key's index and keeps its condition on them, so the rows are the same.
struct ContactSeekKey
{
    QString kind;
    QString key;
    bool operator==(const ContactSeekKey &) const = default;
};
std::optional<ContactSeekKey> QuickSearchSeekKey(const QuickSearchFields &fields, int isTelAutoform);
