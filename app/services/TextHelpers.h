#pragma once
// Text and number helpers of the application: GBK texts, which never split a double-byte character.

#include <cstddef>
#include <string>

#include "platform/base/Types.h"

// Splits text at '|' in place (each '|' taken becomes a NUL) and stores a pointer to each field: at most max
// fields, the last of which keeps the unsplit remainder. *rest (optional) receives that remainder when the text held
// more fields than max, else null. An empty text gives one empty field, a null text 0.
int SplitByBar(char* text, char** fields, int max, char** rest);
// Removes leading and trailing blanks in place.
void TrimBlanks(char* text);
// Fits text into out (n bytes with the NUL): a longer text is cut on a character boundary and ends in "." or "..".
// out is always NUL-terminated (n > 0).
void CutTextToWidth(const char* text, char* out, int n);
std::string IntToText(int n);
// Two lower-case hex digits per byte.
std::string BytesToHex(const BYTE* bytes, size_t n);
// The title of a silver amount.
const char* GetWealthTitle(int silver);
// Copies at most n characters (n = -1: all) and a NUL; nothing when either pointer is null.
void CopyStringBounded(char* out, const char* in, int n);
// The text of a fixed field: up to its NUL or its end.
std::string FieldText(const char* field, size_t size);
// "R G B" in decimal -> 0x00BBGGRR; one number is a grey, two use the second for blue too; each value mod 256.
COLORREF ParseColorTriplet(const char* text, COLORREF defaultColor);
