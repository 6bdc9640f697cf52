#include "contacts/Uncontactlist.h"

#include "core/data/Undm.h"

ContactListSource *OpenContactList()
{
    return Dm ? dynamic_cast<ContactListSource *>(Dm->frmListdata) : nullptr;
}
