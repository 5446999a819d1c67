/*
 * Appends dated records to a daily file, sharing one process-wide name and flag word that are read
 * and changed only under the state's lock. Both write functions end in WriteLineLocked, which
 * takes no lock itself, so the caller must already hold it. ZebLogWrite formats and cuts its text
 * before locking, so threads wait for each other only during the file work.
 */
#include "app/services/LogFile.h"

#include "platform/base/CodePage.h"
#include "platform/base/File.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {

struct LogState {
    std::mutex lock;
    std::string strName = "ZEBLog";
    DWORD dwFlags = ZEBLOG_DEFAULT_FLAGS;
};

// Never destroyed: threads that outlive the application's shutdown may still write.
LogState& State()
{
    static LogState* state = new LogState;
    return *state;
}

std::string CutGbk(const char* text, size_t maxBytes)
{
    std::string_view view(text ? text : "");
    return std::string(view.substr(0, GbkFitLength(view, maxBytes)));
}

void WriteLineLocked(LogState& state, const char* text)
{
    if (!(state.dwFlags & ZEBLOG_TO_FILE)) return;
    SYSTEMTIME now{};
    GetLocalTime(&now);

    char date[16];
    std::snprintf(date, sizeof(date), "%04d%02d%02d", now.wYear, now.wMonth, now.wDay);
    std::string folder = GetProgramFolder();
    // Without a folder the record is dropped, since a bare file name would land in the current
    // directory.
    if (folder.empty()) return;
    std::string path = folder + state.strName + date + ".log";

    char prefix[32];
    int prefixLength = std::snprintf(prefix, sizeof(prefix), "%04d/%02d/%02d  %02d:%02d:%02d  ", now.wYear, now.wMonth,
                                     now.wDay, now.wHour, now.wMinute, now.wSecond);
    std::string line(prefix, static_cast<size_t>(prefixLength));
    // The prefix counts towards the limit: with a four-digit year it takes 22 bytes, which leaves
    // 4095 - 22 = 4073 for the text. The line end is added after the cut, so it is never lost.
    line += CutGbk(text, ZEBLOG_TEXT_MAX - line.size());
    if (state.dwFlags & ZEBLOG_CRLF) line += "\r\n";

    FILE* file = FileOpen(path.c_str(), "ab");
    if (!file) return;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
}

} // namespace

void ZebLogInit(const char* name, DWORD flags)
{
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (name) state.strName = CutGbk(name, ZEBLOG_NAME_MAX);
    if (flags) state.dwFlags = flags;
}

void ZebLogClose()
{
    // Nothing is held open between lines; the lock stays for late writers.
}

void ZebLogWrite(const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    va_list measure;
    // The measuring pass uses up its argument list, so it gets a copy and args stays fresh for the
    // real pass.
    va_copy(measure, args);
    int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    if (length > 0) {
        // vsnprintf also writes a NUL, so the buffer is one byte longer until the second resize
        // drops it.
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        text.resize(static_cast<size_t>(length));
    }
    va_end(args);
    if (length < 0) return;
    std::string cut = CutGbk(text.c_str(), ZEBLOG_TEXT_MAX);

    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    WriteLineLocked(state, cut.c_str());
}

void ZebLogWriteLine(const char* text)
{
    LogState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    WriteLineLocked(state, text);
}
