#include "core/platform/LibraryLookup.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <glob.h>
#include <unistd.h>

namespace {

// noexcept as the C library declares it: a call that cannot throw can be the last thing done.
using DlopenFunction = void *(*)(const char *, int) noexcept;

// The C library's dlopen. Found on first use; every thread that races to it finds the same.
std::atomic<DlopenFunction> g_loader{nullptr};

__attribute__((noinline)) DlopenFunction FindLoaderDlopen()
{
    const DlopenFunction loader = reinterpret_cast<DlopenFunction>(dlsym(RTLD_NEXT, "dlopen"));
    g_loader.store(loader, std::memory_order_relaxed);
    return loader;
}

inline DlopenFunction LoaderDlopen()
{
    const DlopenFunction loader = g_loader.load(std::memory_order_relaxed);
    return loader ? loader : FindLoaderDlopen();
}

std::atomic<int> g_answered{0};

void AddFolder(std::vector<std::string> &folders, std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder[0] != '/')
        return;
    for (const std::string &known : folders)
        if (known == folder)
            return;
    folders.push_back(std::move(folder));
}

// The folders of an ld.so.conf file, following its include lines (depth-bounded: a file that
// includes itself ends).
void ReadLoaderConf(const std::string &file, std::vector<std::string> &folders, int depth)
{
    if (depth > 8)
        return;
    FILE *in = std::fopen(file.c_str(), "r");
    if (!in)
        return;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, in)) {
        std::string line(buffer);
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        const size_t first = line.find_first_not_of(" \t\r\n");
        if (first == std::string::npos)
            continue;
        const size_t last = line.find_last_not_of(" \t\r\n");
        line = line.substr(first, last - first + 1);
        if (line.rfind("include", 0) == 0 && line.size() > 7 && (line[7] == ' ' || line[7] == '\t')) {
            std::string pattern = line.substr(line.find_first_not_of(" \t", 7));
            if (pattern[0] != '/') {
                const size_t slash = file.rfind('/');
                pattern = file.substr(0, slash + 1) + pattern;
            }
            glob_t found{};
            if (glob(pattern.c_str(), 0, nullptr, &found) == 0)
                for (size_t i = 0; i < found.gl_pathc; ++i)
                    ReadLoaderConf(found.gl_pathv[i], folders, depth + 1);
            globfree(&found);
        } else if (line.rfind("hwcap", 0) != 0) {
            AddFolder(folders, line);
        }
    }
    std::fclose(in);
}

// Where the loader looks for a bare name: the environment's folders, those of its cache's
// configuration, and the defaults it always tries.
const std::vector<std::string> &LibraryFolders()
{
    static const std::vector<std::string> folders = [] {
        std::vector<std::string> out;
        if (const char *path = std::getenv("LD_LIBRARY_PATH")) {
            std::string all(path);
            size_t start = 0;
            while (start <= all.size()) {
                const size_t end = all.find_first_of(":;", start);
                AddFolder(out, all.substr(start, end == std::string::npos ? std::string::npos : end - start));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        ReadLoaderConf("/etc/ld.so.conf", out, 0);
        for (const char *folder : {"/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu", "/lib/aarch64-linux-gnu",
                                   "/usr/lib/aarch64-linux-gnu", "/lib64", "/usr/lib64", "/lib", "/usr/lib"})
            AddFolder(out, folder);
        return out;
    }();
    return folders;
}

// A guess of the database engine at an ICU library that no library folder holds: a bare name
// of one of ICU's two libraries.
[[maybe_unused]] __attribute__((noinline)) bool IsAbsentIcuGuess(const char *file)
{
    if (std::strchr(file, '/'))
        return false;
    if (std::strncmp(file, "libicuuc.so.", 12) != 0 && std::strncmp(file, "libicui18n.so.", 14) != 0)
        return false;
    return !platform::LibraryFolderHolds(file);
}

[[maybe_unused]] __attribute__((noinline)) void *AnswerWithoutSearch(const char *file, int mode)
{
    g_answered.fetch_add(1, std::memory_order_relaxed);
    // The loader's own failure for a path that cannot be opened: dlerror() then says what it
    // would have said, with no search behind it.
    const std::string nowhere = std::string("/dev/null/") + file;
    return LoaderDlopen()(nowhere.c_str(), mode);
}

} // namespace

namespace platform {

void PrepareLibraryLookup()
{
    LoaderDlopen();
}

int IcuGuessesAnsweredWithoutSearch()
{
    return g_answered.load(std::memory_order_relaxed);
}

bool LibraryFolderHolds(const char *name)
{
    std::string path;
    for (const std::string &folder : LibraryFolders()) {
        path.assign(folder).append("/").append(name);
        if (::access(path.c_str(), F_OK) == 0)
            return true;
    }
    return false;
}

} // namespace platform

// The answer needs the forward below to be a jump, which only an optimised build makes; a build
// without optimisation leaves the loader's dlopen alone.
#if defined(__OPTIMIZE__)
bool platform::IcuGuessesAreAnswered()
{
    return true;
}

// Every dlopen of the process comes here first: the program exports this definition, so the
// libraries' calls bind to it before the C library's. Anything but an absent ICU guess goes
// on in a tail call (nothing of this frame outlives the test, so the compiler jumps), and
// the loader still sees the library that asked as its caller: its RUNPATH and $ORIGIN stay
// the ones that count.
extern "C" __attribute__((visibility("default"))) void *dlopen(const char *file, int mode) noexcept
{
    if (file && IsAbsentIcuGuess(file))
        return AnswerWithoutSearch(file, mode);
    return LoaderDlopen()(file, mode);
}
#else
bool platform::IcuGuessesAreAnswered()
{
    return false;
}
#endif
