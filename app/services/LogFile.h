#pragma once
// The application's daily log: one text file per day in the program folder, named the log name followed by
// "%04d%02d%02d" and ".log", one line per record with the local date and time in front. Every line opens, appends
// and closes the file, so the file is whole after each line and a new day starts a new file by itself.
// Safe from any thread, also before ZebLogInit and after ZebLogClose.

#include "platform/base/Types.h"

constexpr DWORD ZEBLOG_CRLF = 0x8;        // end every line with "\r\n"
constexpr DWORD ZEBLOG_TO_FILE = 0x80000; // write lines to the file
constexpr DWORD ZEBLOG_DEFAULT_FLAGS = 0x80008;
constexpr int ZEBLOG_NAME_MAX = 255;
constexpr int ZEBLOG_TEXT_MAX = 4095; // longer texts and lines are cut

// Sets the log name (from a non-null name, cut to 255 bytes) and the flag word (when not 0).
void ZebLogInit(const char* name, DWORD flags);
void ZebLogClose();
// printf-style; the text becomes one line. Outside text belongs in an argument, never in the format.
void ZebLogWrite(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ZebLogWriteLine(const char* text);
