#pragma once
// Game id texts made from new GUIDs.

constexpr int GUID_TEXT_CHARS = 30;

// When text is empty: writes 30 lowercase hex digits from new GUIDs and a NUL (the caller gives at least 31 bytes)
// and returns 1. A text that is not empty is left as it is and 0 returned.
int NewGuidText(char* text);
