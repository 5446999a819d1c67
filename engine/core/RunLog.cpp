/*
 * Writes time-stamped lines to two text logs and shows system errors in a box. A log call formats
 * its text, builds the path, then opens the file, writes one line and closes it again, so no file
 * stays open between calls. The stamps and the dated file name take their time from one
 * replaceable source, the only state kept here.
 */
#include "engine/core/RunLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/core/EngineMessageBox.h"
#include "platform/base/File.h"
#include "platform/base/LastError.h"
#include "platform/base/Path.h"
#include "platform/base/Time.h"

namespace {
LogTimeSource g_pfnTime = nullptr;

LogTime LocalNow()
{
    if (g_pfnTime) return g_pfnTime();
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::string FormatV(const char* format, va_list args)
{
    // Measuring uses up an argument list, so the first pass runs on a copy and the original is
    // left for the second.
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // A failed format and an empty result both give an empty text; the caller then still writes a
    // line with just the time.
    if (n <= 0) return std::string();
    // One byte more than the text, for the zero that vsnprintf writes; the resize below takes it
    // off again.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

void PutLine(FILE* f, const char* gap, const std::string& text)
{
    LogTime t = LocalNow();
    // The year prints in full, since %02d sets only a minimum width: "2024/03/05     09:07:02".
    std::fprintf(f, "%02d/%02d/%02d     %02d:%02d:%02d%s%s\r\n", t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute,
                 t.nSecond, gap, text.c_str());
}

void AppendLine(const std::string& path, const char* mode, const char* gap, const std::string& text)
{
    FILE* f = FileOpen(path.c_str(), mode);
    if (!f) return;
    PutLine(f, gap, text);
    std::fclose(f);
}

// The last session's log is written over and then cut after the new line, not cut to nothing first: emptying a file
// frees its blocks, which on a file system that discards freed blocks at once waits for the disk (10 to 20 ms of a
// start here), while a log that fits in the block it has keeps it.
void RestartLog(const std::string& path, const char* gap, const std::string& text)
{
    FILE* f = FileOpen(path.c_str(), "r+b");
    // "r+b" does not create a file, so a first start comes through here.
    if (!f) {
        AppendLine(path, "w+b", gap, text);
        return;
    }
    PutLine(f, gap, text);
    // The cut works on the descriptor, so the buffered line must reach the file first. With a
    // four-digit year the start line is 44 bytes long, and an old log of 500 bytes is cut to 44.
    std::fflush(f);
    const long nEnd = std::ftell(f);
    if (nEnd < 0 || ftruncate(fileno(f), static_cast<off_t>(nEnd)) != 0) {
        std::fclose(f);
        // If the cut fails, the old log is emptied on opening and the line written again, so no
        // old lines remain after it.
        AppendLine(path, "w+", gap, text);
        return;
    }
    std::fclose(f);
}

std::string RunLogPath()
{
    return GetProgramFolder() + "GameRun.log";
}

std::string ErrorLogPath()
{
    // The date is taken at each call, so a program running past midnight goes on in a new file.
    LogTime t = LocalNow();
    char name[64];
    std::snprintf(name, sizeof(name), "Game%d%02d%02d.log", t.nYear, t.nMonth, t.nDay);
    return GetProgramFolder() + name;
}
} // namespace

void SetLogTimeSource(LogTimeSource source)
{
    g_pfnTime = source;
}

void StartRunLog()
{
    RestartLog(RunLogPath(), "     ", "GameCore Start");
}

void RunLog(const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    AppendLine(RunLogPath(), "a+", "     ", text);
}

void ErrorLog(const char* format, ...)
{
    if (!format) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatV(format, args);
    va_end(args);
    AppendLine(ErrorLogPath(), "a+", "      ", text);
}

namespace {
// The system's words for the error codes the platform layer leaves behind.
std::string SystemMessage(DWORD code)
{
    switch (code) {
    case ERROR_SUCCESS:
        return "操作成功完成。";
    case ERROR_FILE_NOT_FOUND:
        return "系统找不到指定的文件。";
    case ERROR_PATH_NOT_FOUND:
        return "系统找不到指定的路径。";
    case ERROR_ACCESS_DENIED:
        return "拒绝访问。";
    case ERROR_INVALID_HANDLE:
        return "句柄无效。";
    case ERROR_NOT_ENOUGH_MEMORY:
        return "存储空间不足，无法处理此命令。";
    case ERROR_INVALID_PARAMETER:
        return "参数错误。";
    case ERROR_ALREADY_EXISTS:
        return "当文件已存在时，无法创建该文件。";
    case ERROR_TIMEOUT:
        return "信号灯超时时间已到。";
    // Other codes are shown by number; ten digits, the longest possible, still fit the buffer.
    default: {
        char buf[32];
        std::snprintf(buf, sizeof(buf), "错误 %u。", static_cast<unsigned>(code));
        return buf;
    }
    }
}
} // namespace

void ShowLastError(const char* text)
{
    std::string message = std::string(text ? text : "") + " 由于以下错误而失败: " + SystemMessage(GetLastError());
    EngineMessageBox(nullptr, message.c_str(), "错误", ENGINE_BOX_ICON_STOP);
}
