#pragma once
// Folders that only the user running the program may touch: the embedded database engine's
// root and lock folder and the single-instance socket live there. A folder another local
// user could create first or write into would let that user put a library into the
// program or keep it from starting, so every such folder is checked before use.
#include <QString>

namespace platform {

// Empty when `path` is a real folder (not a link) owned by this user that nobody else may
// write into; with `privateOnly` nobody else may even read or enter it (mode 0700).
// Otherwise a sentence saying what is wrong.
QString CheckOwnFolder(const QString &path, bool privateOnly);

// Creates the folder with mode 0700 when it is missing (the parents as needed), then checks
// it as CheckOwnFolder(path, true). Empty when it can be used, else why not.
QString MakePrivateFolder(const QString &path);

// Empty when `path` is a regular file (not a link) owned by this user and not writable by
// anybody else; else why not.
QString CheckOwnFile(const QString &path);

// Empty when `path` is a symbolic link whose target is exactly `target`; else why not.
QString CheckLink(const QString &path, const QString &target);

// Empty when the program folder `path` may be run from: a folder (a link to one counts as
// the folder) that belongs to this user or to root and that nobody else may write into, and
// whose programs (every executable entry at its top level; for a link, the link and what it
// points at) and whose settings and database folders ("system", "Database" in any case)
// belong to this user or root and are writable by nobody else. Otherwise a
// sentence naming what is wrong. The programs start each other from that folder: a folder
// another user made, or could write into, would let that user's program run as this user.
QString CheckProgramFolder(const QString &path);
// The same for the user `uid` (the check as another user would see it).
QString CheckProgramFolderFor(const QString &path, unsigned uid);

// The folder `path` names, with every link on the way followed, or empty with `problem` set:
// a link on the way that another user owns (root excepted) could be pointed anywhere at any
// time, and so could the entries of a folder on the way that another user owns or that others
// may write into (unless it is sticky, as /tmp is). A last part that does not exist yet is
// kept as named.
QString ResolveTrustedFolderFor(const QString &path, unsigned uid, QString *problem);

// The start of either program: TARNWICK_HOME, when set, is resolved once (every link on the
// way checked, see ResolveTrustedFolderFor) and set to the folder it resolved to, so that
// nothing the program does later, and no program it starts, reaches the folder through a
// link again; then the folder is checked (CheckProgramFolder). Empty when it may be used,
// else a sentence naming what is wrong. A refusal of the launcher, handed over in
// kLauncherRefusalVariable, is returned as it stands: a start from the menu has nobody
// reading the launcher's error output, so the program shows it.
QString SettleProgramFolder();
inline constexpr const char *kLauncherRefusalVariable = "TARNWICK_LAUNCHER_REFUSAL";

// The user's private folder of this program: "tarnwick" in the runtime folder
// ($XDG_RUNTIME_DIR) when there is a usable one, else "tarnwick-runtime" in the user's
// cache folder. Created mode 0700 and checked; empty with `error` set when it is unusable.
QString PrivateRuntimeFolder(QString *error = nullptr);

} // namespace platform
