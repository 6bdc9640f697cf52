#pragma once
// Unit Uncontactlist: the open contact list as the other windows of the contact book reach
// it. The record editor edits in the list's rows, lists the matches of a duplicate there and
// has the grid take the user fields' new captions; the bulk change narrows itself to the rows
// on screen and reloads them after a change. They find the list through the open windows'
// slot and see no more of it than this, so none of them depends on the list's window.
#include "core/data/Unsubdatabase.h"

#include <QString>

#include <optional>

class SqlDataSet;

class ContactListSource
{
public:
    virtual ~ContactListSource() = default;
    // The listed rows of ADDR; the editor opened from the list edits in them.
    virtual SqlDataSet *ListRows() const = 0;
    // The condition of the rows listed now; empty when every row is listed.
    virtual SqlCondition ListCondition() const = 0;
    // Loads the rows anew: a given condition (or order) replaces the saved one, nothing keeps it.
    virtual void LoadList(const std::optional<SqlCondition> &where, const std::optional<QString> &order) = 0;
    // The user fields were renamed: the grid's column titles follow.
    virtual void RefreshFieldCaptions() = 0;
};

// The contact list that is open (the open-window slot frmListdata), or none.
ContactListSource *OpenContactList();
