/*
 * Hands out the shared libcurl call table, initialised through its global_init.
 */
#include "platform/mfc/CurlCalls.h"

const CurlCalls& Curl()
{
    return LoadedLibrary::CallsOnce<CurlCalls>(
        VESK_CURL_LIBRARY, [](CurlCalls& c) { return c.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
}
