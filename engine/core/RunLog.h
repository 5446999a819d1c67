#pragma once
// The engine's logs in the program folder: the run log "GameRun.log", started afresh with each engine, and
// the dated error log "Game<yyyy><mm><dd>.log", appended to. A log that cannot be opened is skipped.
// Texts of any length are written whole; pass a finished text as the argument of "%s".

#include <cstdint>

void StartRunLog();
void RunLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ErrorLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Shows "<text> 由于以下错误而失败: <system message of the last error>" in an error box.
void ShowLastError(const char* text);

// The local time written into log lines and the dated log's name; tests put a fixed time in its place.
struct LogTime {
    int nYear;
    int nMonth;
    int nDay;
    int nHour;
    int nMinute;
    int nSecond;
};
using LogTimeSource = LogTime (*)();
void SetLogTimeSource(LogTimeSource source); // null restores the local time
