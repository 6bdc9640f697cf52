#pragma once
// The program's own modules: the parts of the program that stand on large libraries no window
// of the start needs (the web engine, the charts, the media player). They are loaded the first
// time they are used instead of being linked, so a start does not load and bind those
// libraries.

#include <QString>

namespace platform {

// Resolves `symbol` in the module `fileName`, looked for in the folder the environment
// variable TARNWICK_MODULE_DIR names and beside the executable. The module is loaded once
// and stays. nullptr when no such module loads or it lacks the symbol; `error` then says why.
// `beforeLoad` runs once a module file is found, just before it is loaded (what the module's
// libraries expect of the program before their own start).
void *ResolveProgramModule(const QString &fileName, const char *symbol, QString *error = nullptr,
                           void (*beforeLoad)() = nullptr);

} // namespace platform
