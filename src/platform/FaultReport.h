// What the unit reports of a fatal signal: which signals it catches and the line it prints for one.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// The signals the instrument reports on its console, in the order their handler is installed: every
// signal from 1 to 31 but SIGALRM (14) and SIGSTKFLT (16). 9 and 19 cannot be caught; their installation
// fails and is ignored.
inline constexpr int kReportedSignals[] = {6, 7, 17, 18, 8, 1, 4, 2, 29, 9, 13, 27, 30, 3, 11,
                                           19, 31, 15, 5, 20, 21, 22, 23, 10, 12, 26, 28, 24, 25};

// A fault of the running code (illegal instruction, bus error, arithmetic fault, segmentation fault):
// returning from its handler would run the faulting instruction again for ever, so after the report the
// signal takes its default action.
bool IsFaultSignal(int signal);

// Writes "sig_handler = SIG WORD CODE WORD ct= ACTIVITY\n" into `out` (always terminated, cut to `size`).
// Only plain stores: a signal handler calls it, where printf may deadlock.
size_t FormatFaultLine(char* out, size_t size, int signal, int32_t word, int code, uint8_t activity);

}  // namespace platform
