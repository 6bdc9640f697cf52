#include "core/platform/LibCurl.h"

#include <QLibrary>

#include <mutex>

namespace platform {

namespace {

struct LoadedCurl
{
    CurlApi api{};
    bool ok = false;
    QString error;
};

template <typename F>
bool Resolve(QLibrary &library, const char *name, F &into)
{
    into = reinterpret_cast<F>(library.resolve(name));
    return into != nullptr;
}

LoadedCurl Load()
{
    LoadedCurl out;
    // The soname of the library's stable interface; the package that provides it is a
    // dependency of the program's package.
    QLibrary library(QStringLiteral("curl"), 4);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        out.error = library.errorString();
        return out;
    }
    CURLcode (*globalInit)(long) = nullptr;
    CurlApi &api = out.api;
    if (!Resolve(library, "curl_global_init", globalInit) || !Resolve(library, "curl_easy_init", api.easy_init)
        || !Resolve(library, "curl_easy_setopt", api.easy_setopt)
        || !Resolve(library, "curl_easy_perform", api.easy_perform)
        || !Resolve(library, "curl_easy_getinfo", api.easy_getinfo)
        || !Resolve(library, "curl_easy_cleanup", api.easy_cleanup)
        || !Resolve(library, "curl_easy_strerror", api.easy_strerror)) {
        out.error = library.errorString();
        return out;
    }
    // Not thread-safe in the library itself; here it runs once, under the loader's lock.
    if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
        out.error = QString::fromUtf8(api.easy_strerror(code));
        return out;
    }
    out.ok = true;
    return out;
}

} // namespace

const CurlApi *Curl(QString *error)
{
    static std::once_flag once;
    static LoadedCurl loaded;
    std::call_once(once, [] { loaded = Load(); });
    if (!loaded.ok) {
        if (error)
            *error = QStringLiteral("the transfer library (libcurl) could not be loaded: %1").arg(loaded.error);
        return nullptr;
    }
    return &loaded.api;
}

} // namespace platform
