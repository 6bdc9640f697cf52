#pragma once
// What the contact list reads at its first show, for the program's start to read before the
// main window stands (core/data/Unstartread.h).
#include "core/data/Unstartread.h"

// The first page of the saved order as the list reads it at its first show, then its last
// page (the same order the other way, as Ctrl+End reads it); none for an order the list does
// not read a page at a time.
QList<StartRead> ContactListStartReads();
