/*
 * Holds the shared parts of decoding that need no template: a log line goes through one
 * replaceable sink, a body too short for its rule is tested and reported, and text is read within
 * the body.
 */
#include "net/protocol/WireRecord.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<WireLogSink> g_sink{nullptr};

} // namespace

void SetWireLog(WireLogSink sink)
{
    g_sink.store(sink);
}

void WireLog(const char* pszFormat, ...)
{
    // Loaded once, so a sink replaced meanwhile cannot turn null between the test and the call.
    const WireLogSink sink = g_sink.load();
    if (!sink) return;
    char line[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(line, sizeof(line), pszFormat, args);
    va_end(args);
    sink(line);
}

bool RefuseShortBody(const BodyRule& rule, size_t nLength)
{
    if (nLength >= rule.nRead || rule.shortBody != ShortBody::Refuse) return false;
    WireLog("notify: %s of %zu bytes dropped", rule.pszName, nLength);
    return true;
}

std::string_view TextAt(std::span<const BYTE> body, size_t nAt)
{
    if (nAt >= body.size()) return {};
    const char* p = reinterpret_cast<const char*>(body.data() + nAt);
    // The bound keeps the scan inside a body that has no NUL.
    return std::string_view(p, strnlen(p, body.size() - nAt));
}
