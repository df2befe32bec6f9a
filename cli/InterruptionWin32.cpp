#include <windows.h>

#include <atomic>

#include "Interruption.h"
#include "base/NewerWindowsCalls.h"

namespace {

constexpr int interruptedStatus = 130;  // as a shell reports SIGINT
constexpr int hungUpStatus = 129;       // as a shell reports SIGHUP
// Windows ends the process about five seconds after a console-close event; the cleanup must
// be done before then.
constexpr DWORD closeGrace = 4500;
// How often a write that waits (on a pipe whose reader stalled) is cancelled once an
// interruption has come: one that began to wait just after the last cancel ends all the same.
constexpr DWORD cancelEvery = 200;
// Where no cancel ends it (Windows XP has none), how long a write in place may go on waiting
// before the interruption ends the process itself.
constexpr DWORD inPlaceGrace = 1000;

std::atomic<int> received {0};
std::atomic<bool> writingInPlace {false};
HANDLE cleanedUp = nullptr;
HANDLE unpackingThread = nullptr;  // the thread that runs the command (the main thread)

// Cancels what the unpacking thread waits for (Vista and later), until the cleanup is done or
// the grace is over. A write in place that still waits after a moment was not cancelled (no
// such call, or one that cannot end it): with nothing to clean up, the process ends here.
void CancelWaitingCalls(DWORD grace)
{
    const auto cancel = NewerWindowsCalls::CancelSynchronousIo();
    for (DWORD waited = 0; grace == INFINITE || waited < grace; waited += cancelEvery) {
        if (cancel && unpackingThread) cancel(unpackingThread);
        if (WaitForSingleObject(cleanedUp, cancelEvery) != WAIT_TIMEOUT) return;
        if (writingInPlace && waited >= inPlaceGrace) ExitProcess(static_cast<UINT>(received.load()));
    }
}

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI NoteConsoleEvent(DWORD event)
{
    const int status = ConsoleEventStatus(event);
    if (status == 0) return FALSE;  // the next handler's, in the end the system's
    received = status;
    if (status == interruptedStatus) {
        // The process goes on until the command has cleaned up and ends it (EndByInterruption).
        CancelWaitingCalls(INFINITE);
    } else {
        // Returning lets the system end the process at once: first wait for the cleanup.
        CancelWaitingCalls(closeGrace);
    }
    return TRUE;
}

}  // namespace

int ConsoleEventStatus(unsigned long event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return interruptedStatus;
    case CTRL_CLOSE_EVENT:
    case CTRL_SHUTDOWN_EVENT: return hungUpStatus;
    // A user's logoff reaches services alone (an interactive program has been ended by then), and
    // does not say whose session ends: nothing to stop for. The system's own handler, which
    // services get, lets the process go on.
    case CTRL_LOGOFF_EVENT:
    default: return 0;
    }
}

void InstallInterruptionHandlers()
{
    cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A handle of the main thread that other threads can use (GetCurrentThread's is only a
    // stand-in for "the calling thread"); not inherited by any child.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &unpackingThread, THREAD_TERMINATE,
                    FALSE, 0);
    SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
}

bool InterruptionReceived() { return received != 0; }

void EndByInterruption()
{
    const int status = received;
    ReleaseInterruptionWait();
    ExitProcess(static_cast<UINT>(status));
}

void ReleaseInterruptionWait()
{
    if (cleanedUp) SetEvent(cleanedUp);
}

void SetWritingInPlace(bool inPlace) { writingInPlace = inPlace; }
