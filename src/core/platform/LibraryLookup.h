#pragma once
// The database client's guesses at the ICU library's name, answered from what is installed.
//
// The Firebird 3 engine finds the ICU it converts text with by trying one name after another
// ("libicuuc.so.4_19", "libicuuc.so.419", ... up to the installed "libicuuc.so.72"), some 160
// names at the first attach of a process. Each name that is not there costs a full search by
// the dynamic loader, which maps and unmaps its cache every time: on a busy machine a
// millisecond or more each, a quarter of a second for the whole guess, ahead of the first
// connection and so of the main window. The program's own dlopen answers a guess at an ICU
// name that no library folder holds at once, as the search would have answered it; every
// other name, and every ICU name that is there, goes to the loader untouched.

namespace platform {

// Finds the C library's dlopen before the client library loads. The library folders are read
// at the first guess, on the thread that makes it (the early attach's worker at a start), not
// on the thread that calls this. Safe to call again and from any thread.
void PrepareLibraryLookup();

// Whether this build answers the guesses (an optimised one does).
bool IcuGuessesAreAnswered();

// How many ICU names were answered without a search since the start (the tests count them).
int IcuGuessesAnsweredWithoutSearch();

// Whether the loader would find a library of this bare name (no folder) in a library folder:
// LD_LIBRARY_PATH, the folders of /etc/ld.so.conf and the system's default folders.
bool LibraryFolderHolds(const char *name);

} // namespace platform
