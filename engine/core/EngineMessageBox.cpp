/*
 * Hands a box to the installed function, or prints caption and text to standard error and answers
 * 1 while none is installed.
 */
#include "engine/core/EngineMessageBox.h"

#include <cstdio>

namespace {
EngineMessageBoxFn g_pfnMessageBox = nullptr;
}

void SetEngineMessageBox(EngineMessageBoxFn fn)
{
    g_pfnMessageBox = fn;
}

int EngineMessageBox(HWND hOwner, const char* text, const char* caption, uint32_t type)
{
    if (g_pfnMessageBox) return g_pfnMessageBox(hOwner, text, caption, type);
    std::fprintf(stderr, "[%s] %s\n", caption ? caption : "", text ? text : "");
    return 1;
}
