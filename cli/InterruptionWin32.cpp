#include <windows.h>

#include <atomic>

#include "Interruption.h"

namespace {

constexpr int interruptedStatus = 130;  // as a shell reports SIGINT
constexpr int hungUpStatus = 129;       // as a shell reports SIGHUP
// Windows ends the process about five seconds after a console-close event; the cleanup must
// be done before then.
constexpr DWORD closeGrace = 4500;

std::atomic<int> received {0};
HANDLE cleanedUp = nullptr;

// Runs on a thread of its own that the system starts for the event.
BOOL WINAPI NoteConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: received = interruptedStatus; return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        received = hungUpStatus;
        // Returning lets the system end the process at once: first wait for the cleanup.
        WaitForSingleObject(cleanedUp, closeGrace);
        return TRUE;
    default: return FALSE;
    }
}

}  // namespace

void InstallInterruptionHandlers()
{
    cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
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
