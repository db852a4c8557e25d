#pragma once

#include <chrono>

// What every program of ours sets up before it opens anything, and the one way its stop signals
// reach it. A program that holds a port must end through its own clean-up, which gives the port
// back (ClosePort); a signal's default action, or a write into a closed output, would end it with
// the terminal still exclusive.

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that nothing the
// program opens later takes their place and receives what is meant for standard output. It is
// opened the other way round (0 for writing, 1 and 2 for reading), so that a read or write there
// still fails (EBADF) as it would on the closed descriptor, and output that goes nowhere is not
// taken for output written. Ignores SIGPIPE and SIGXFSZ: a closed output and a file-size limit
// then fail the write (EPIPE, EFBIG) instead of ending the program.
void PrepareProcess();

// Catches SIGINT, SIGTERM and SIGHUP. The handler only records the first signal and writes a byte
// to a self-pipe; the program notices it and ends through its clean-up. The handlers do not
// restart interrupted calls, so a write blocked on a stalled output returns. Calls after the
// first do nothing. After CatchReloadSignal, SIGHUP is left to it.
void CatchStopSignals();

// For a resident program, SIGHUP asks for its settings to be read again instead of ending it:
// the handler writes a byte to a second self-pipe, whose read end ReloadDescriptor gives (-1
// before the call). Call it before CatchStopSignals. Calls after the first do nothing.
void CatchReloadSignal();
int ReloadDescriptor();
// Whether a SIGHUP came since the last call; reads the reload pipe empty, so that a burst of
// them is one reload.
bool TakeReloadRequest();

// The read end of the self-pipe, readable from the first stop signal on (its byte is never read
// back); -1 before CatchStopSignals. ReadPort and WritePort end their waits when it is readable.
int StopDescriptor();

// The first stop signal that came, or 0.
int StopSignal();

// Sleeps until deadline, ending at once when a stop signal has come or comes meanwhile. Returns
// false when it ended for a stop signal (StopSignal() is then set), true when the deadline came.
bool SleepUnlessStopped(std::chrono::steady_clock::time_point deadline);

// When a stop signal came, ends the process as that signal would have without the handler, so
// that the parent sees the real cause; otherwise returns. Call it after the clean-up.
void EndByStopSignal();

// Ends the process by signal, with its default action, as a program that neither catches nor
// ignores it would end (EndBySignal(SIGPIPE) once the reader of standard output went away). Call
// it after the clean-up.
[[noreturn]] void EndBySignal(int signal);
