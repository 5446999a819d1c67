#pragma once
// Threads with handles: created running or suspended, waitable (signalled when they end), with an exit code.

#include "platform/base/Types.h"
#include "platform/base/Waitable.h"

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID lpParameter);

constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
constexpr DWORD STILL_ACTIVE = 259;

// The thread holds its own reference, so closing the handle while it runs is safe; it is never joined.
// dwStackSize 0 takes the default. Returns null on failure.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId);

// A function every thread started by CreateThread runs as its last step, before its handle is signalled. A
// library's per-thread state is otherwise freed by the thread's key destructors, after the handle is signalled:
// a waiter that goes on to end the process races them, and the state is lost. Registering the same function
// again does nothing; at most THREAD_END_HANDLERS_MAX are kept (FALSE when full).
constexpr int THREAD_END_HANDLERS_MAX = 4;
BOOL AddThreadEndHandler(void (*pfnHandler)());

// Returns the previous suspend count, or (DWORD)-1 for a handle that is not a thread.
DWORD ResumeThread(HANDLE hThread);

// Process-unique, never 0; also given to threads this layer did not start.
DWORD GetCurrentThreadId();

// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// A running thread cannot be stopped safely here (it may hold locks or be inside the heap), so it is left to
// run and FALSE is returned; callers wait for it or let the process end. A thread that has not started yet
// (created suspended and never resumed) is ended without running, with dwExitCode, and TRUE is returned, as it
// is for a thread that has already ended.
BOOL TerminateThread(HANDLE hThread, DWORD dwExitCode);
