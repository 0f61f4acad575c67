// POSIX: the signals a session sends its programs when it ends (SIGTERM,
// SIGHUP, SIGINT), caught and turned into a descriptor that a loop can watch
// (platform/posix/termination_signals.cpp).
#pragma once

#include <optional>

#include "platform/failure.h"

namespace platform {

// From now on each of the signals that is not ignored (as nohup ignores the
// hang-up) makes the descriptor readable instead of ending the program. Once
// per process, before any thread that must not take them is made. A failure
// (no pipe to be had) leaves the signals as they were and is returned, also
// by later calls.
std::optional<Failure> CatchTerminationSignals();
// The descriptor to watch; -1 unless CatchTerminationSignals succeeded.
int TerminationSignalDescriptor();
// What CatchTerminationSignals returned, when it was called and failed.
std::optional<Failure> TerminationSignalsFailure();
// Empties the descriptor; whether one of the signals had come.
bool TakeTerminationSignals();

}  // namespace platform
