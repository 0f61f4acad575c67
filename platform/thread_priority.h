// The priority the monitoring thread runs at.
#pragma once

namespace platform {

// Lowers the calling thread to the lowest priority of its process where the
// programs it starts do not take it over: on Windows, where a new process gets
// its priority class, not its creator's thread priority. On Linux a thread's
// nice value passes to the programs it starts, so the thread keeps the
// process's priority there.
void LowerCurrentThreadPriority();

}  // namespace platform
