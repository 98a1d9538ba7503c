#include "serve/StopSignals.h"

#if defined(_WIN32)
#  include <windows.h>

#  include <atomic>
#  include <thread>
#else
#  include <csignal>
#  include <pthread.h>
#  include <signal.h>
#endif

namespace host {

#if defined(_WIN32)

namespace {

// The last console event, set on the thread Windows runs the handler on.
std::atomic<DWORD> lastEvent{(DWORD)-1};

BOOL WINAPI OnConsoleEvent(DWORD event)
{
    lastEvent = event;
    // Handled: the process is not ended at once; the session ends itself.
    return TRUE;
}

}  // namespace

StopSignals::StopSignals()
{
    lastEvent = (DWORD)-1;
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

StopSignals::~StopSignals()
{
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
}

std::string StopSignals::Wait(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const DWORD event = lastEvent.exchange((DWORD)-1);
        if (event == CTRL_C_EVENT)
            return "interrupted";
        if (event != (DWORD)-1)
            return "told to stop";
        if (std::chrono::steady_clock::now() >= until)
            return std::string();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

#else

namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

StopSignals::StopSignals()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A peer that goes away mid-answer is an error of that write, not the
    // end of the process.
    std::signal(SIGPIPE, SIG_IGN);
}

StopSignals::~StopSignals() = default;

std::string StopSignals::Wait(std::chrono::milliseconds timeout)
{
    const sigset_t set = StopSet();
    const long nanoseconds = (long)std::chrono::duration_cast<std::chrono::nanoseconds>(timeout).count();
    const timespec tick{(time_t)(nanoseconds / 1000000000L), nanoseconds % 1000000000L};
    const int signal = sigtimedwait(&set, nullptr, &tick);
    if (signal == SIGINT)
        return "interrupted";
    if (signal == SIGTERM)
        return "told to stop";
    return std::string();
}

#endif

}  // namespace host
