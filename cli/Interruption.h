#pragma once
// Interruptions from outside while the command runs: SIGINT, SIGTERM and SIGHUP on POSIX;
// Ctrl+C, Ctrl+Break and closing the console window on Windows. The handler only notes what
// arrived; the unpack polls it (TUnpackMonitor::StopRequested) and unwinds like any failure,
// which removes its temporary file. Then the process ends as the interruption asks.

// Installs the handlers; once, before the command runs.
void InstallInterruptionHandlers();

// Whether an interruption has arrived. Safe to call from any thread at any time.
bool InterruptionReceived();

// Ends the process after an interruption, once everything is cleaned up: by the signal itself
// on POSIX (the shell sees 128 + its number: 130, 143, 129); on Windows with 130 for Ctrl+C
// or Ctrl+Break and 129 for a closed console, after releasing a console-close handler that
// waits for the cleanup.
[[noreturn]] void EndByInterruption();

// Tells a waiting console-close handler that the process is done (Windows; nothing on POSIX).
void ReleaseInterruptionWait();

// Whether the command now writes its output in place (standard output, a FIFO, a device): no
// temporary file is then left to clean up. A write there may wait for good on a reader that
// stalled; Windows ends such a wait at an interruption where the system can (Vista and later),
// and where it cannot (Windows XP) the interruption ends the process itself after a moment.
// (Nothing on POSIX, where the interruption ends every wait.)
void SetWritingInPlace(bool inPlace);

#ifdef _WIN32
// What a console event stands for: the exit status of the interruption it is (130 for Ctrl+C
// and Ctrl+Break, 129 for a closed console or a shutdown), or 0 for an event that stops
// nothing: a user's logoff, which only services receive and which does not say whose.
int ConsoleEventStatus(unsigned long event);
#endif
