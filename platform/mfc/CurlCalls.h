#pragma once
// libcurl's calls, for the web client here and the replay upload: the library (with GnuTLS, Kerberos, LDAP, SSH
// and more behind it) is opened by the first transfer, so that a start does not map it. Curl() gives the calls
// with curl_global_init done once; ok is false when the library or one of its calls is missing, and every
// transfer then fails.

// The calls go through pointers, which curl's checking macros of the same names would hide.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include "platform/base/LoadedLibrary.h"

#define VESK_CURL_CALLS(X, P)                                                                                          \
    X(P, easy_cleanup)                                                                                                 \
    X(P, easy_escape) X(P, easy_getinfo) X(P, easy_init) X(P, easy_perform) X(P, easy_setopt) X(P, easy_strerror)      \
        X(P, free) X(P, global_init)

VESK_LOADED_CALLS(CurlCalls, VESK_CURL_CALLS, curl_)

const CurlCalls& Curl();
