#include "platform/window/EndSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

#include "platform/window/Message.h"

namespace {

constexpr int END_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

int g_nWriteEnd = -1;
std::atomic<DWORD> g_dwThread{0};

// A signal handler may only write: the signal goes down the pipe, the watcher posts it.
void OnEndSignal(int nSignal)
{
    const int nSaved = errno;
    const unsigned char b = static_cast<unsigned char>(nSignal);
    if (g_nWriteEnd >= 0) (void)!write(g_nWriteEnd, &b, 1);
    errno = nSaved;
}

// The watcher thread: posts each signal read to the thread told.
void Watch(int nReadEnd)
{
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    for (;;) {
        unsigned char b = 0;
        const ssize_t n = read(nReadEnd, &b, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        if (const DWORD dwThread = g_dwThread.load()) PostThreadMessage(dwThread, WM_ENDSESSION, TRUE, b);
    }
}

} // namespace

BOOL CatchEndSignals(DWORD dwThreadId)
{
    g_dwThread = dwThreadId;
    static std::once_flag s_once;
    static bool s_bInstalled = false;
    std::call_once(s_once, [] {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return;
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        g_nWriteEnd = ends[1];
        std::thread(Watch, ends[0]).detach();
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigset_t set;
        sigemptyset(&set);
        bool bOk = true;
        for (int nSignal : END_SIGNALS) {
            bOk = sigaction(nSignal, &action, nullptr) == 0 && bOk;
            sigaddset(&set, nSignal);
        }
        // The threads started from here on inherit the unblocked mask.
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        s_bInstalled = bOk;
    });
    return s_bInstalled ? TRUE : FALSE;
}
