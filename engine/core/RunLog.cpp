#include "engine/core/RunLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <unistd.h>

#include "engine/core/EngineMessageBox.h"

// Interim: program folder, file opening and local time go through the platform layer once it is merged.
namespace {
LogTimeSource g_pfnTime = nullptr;

LogTime LocalNow()
{
    if (g_pfnTime) return g_pfnTime();
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string ProgramFolderPosix()
{
    if (const char* dir = std::getenv("VESK_PROGRAM_DIR"); dir && *dir) {
        std::string s = dir;
        if (s.back() != '/') s += '/';
        return s;
    }
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return "./";
    std::string s(buf, static_cast<size_t>(n));
    return s.substr(0, s.rfind('/') + 1);
}

std::string FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n <= 0) return std::string();
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

void AppendLine(const std::string& path, const char* mode, const char* gap, const std::string& text)
{
    FILE* f = std::fopen(path.c_str(), mode);
    if (!f) return;
    LogTime t = LocalNow();
    std::fprintf(f, "%02d/%02d/%02d     %02d:%02d:%02d%s%s\r\n", t.nYear, t.nMonth, t.nDay, t.nHour, t.nMinute,
                 t.nSecond, gap, text.c_str());
    std::fclose(f);
}

std::string RunLogPath() { return ProgramFolderPosix() + "GameRun.log"; }

std::string ErrorLogPath()
{
    LogTime t = LocalNow();
    char name[64];
    std::snprintf(name, sizeof(name), "Game%d%02d%02d.log", t.nYear, t.nMonth, t.nDay);
    return ProgramFolderPosix() + name;
}
}  // namespace

void SetLogTimeSource(LogTimeSource source) { g_pfnTime = source; }

void StartRunLog() { AppendLine(RunLogPath(), "w+", "     ", "GameCore Start"); }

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

void ShowLastError(const char* text)
{
    std::string message = std::string(text ? text : "") + " 由于以下错误而失败: " + std::strerror(errno);
    EngineMessageBox(0, message.c_str(), "错误", ENGINE_BOX_ICON_STOP);
}
