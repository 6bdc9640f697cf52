/*
 * Reaches the open contact list by a cast that gives null for an empty slot or another kind of
 * window.
 */
#include "contacts/Uncontactlist.h"

#include "core/data/Undm.h"
#include "core/services/OpenWindows.h"

ContactListSource *OpenContactList()
{
    return Dm ? dynamic_cast<ContactListSource *>(Forms()->frmListdata) : nullptr;
}
