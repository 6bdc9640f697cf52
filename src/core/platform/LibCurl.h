#pragma once
// The transfer library (FTP, HTTP), loaded the first time a transfer needs it.
//
// Linked into the programs, libcurl and the libraries it pulls in (TLS, SSH, LDAP, Kerberos,
// the name-service helpers) cost every start more to load and bind than Qt Widgets does,
// while most sessions never move a file. Only its types come from its header here.

#include <curl/curl.h>

#include <QString>

namespace platform {

struct CurlApi
{
    CURL *(*easy_init)();
    CURLcode (*easy_setopt)(CURL *, CURLoption, ...);
    CURLcode (*easy_perform)(CURL *);
    CURLcode (*easy_getinfo)(CURL *, CURLINFO, ...);
    void (*easy_cleanup)(CURL *);
    const char *(*easy_strerror)(CURLcode);
};

// The library, loaded and initialised once for the process (safe from any thread); nullptr
// when it cannot be loaded, with the reason in `error`.
const CurlApi *Curl(QString *error = nullptr);

} // namespace platform
