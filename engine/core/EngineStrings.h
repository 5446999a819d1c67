#pragma once
// Small text helpers of the engine. Texts are GBK bytes.

#include <cstdint>
#include <vector>

#include "platform/base/CString.h"

// Lower-cases A to Z in place, stepping over double-byte characters (a byte of 0x80 or more and the byte
// after it), so a trail byte that codes a capital letter stays as it is.
char* GbkLower(char* text);
void GbkLower(CString& text);
int ToInt(const char* text);
// The text between the first and the last double quote; the whole text when it has fewer than two.
CString QuotedSubstring(const char* text);
// Appends the pieces between commas (an empty piece between two commas too; a last piece only when it is not
// empty); answers the list's element count.
int SplitComma(const char* text, std::vector<CString>& list);
// "mm:ss" up to one hour (so 3600000 ms is "60:00"), "hh:mm:ss" above.
CString FormatDuration(uint32_t milliseconds);
