// The least a supervisor can do, as the yardstick of a relaunch: start the
// program, wait for its end, start it again at once, on a thread of its own.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "bench_support.h"

namespace bench_support {

class PlainRelaunchLoop {
  public:
    // The program by its full path, with one argument. On POSIX fork and
    // exec, then waitpid; on Windows CreateProcessW, then WaitForSingleObject.
    PlainRelaunchLoop(const std::string& program, const std::string& argument);
    PlainRelaunchLoop(const PlainRelaunchLoop&) = delete;
    PlainRelaunchLoop& operator=(const PlainRelaunchLoop&) = delete;
    // Starts nothing more and kills the program it runs.
    ~PlainRelaunchLoop();

    // What the loop prints as.
    static const char* Name();

  private:
#ifdef _WIN32
    using Command = std::wstring;  // the command line, ready for CreateProcessW
    using Process = void*;         // the child's handle
#else
    struct Command {
        std::string program;
        std::string argument;
    };
    using Process = ProcessId;
#endif

    // Each system's own, in plain_relaunch_loop_posix.cpp and _win32.cpp.
    static Command Prepare(const std::string& program, const std::string& argument);
    // A null Process when the program could not be started.
    static Process Start(const Command& command);
    static void WaitForEnd(Process process);
    static void Kill(Process process);
    static void Release(Process process);

    void Run(const Command& command);

    std::mutex m_mutex;  // orders a start against the stop
    bool m_stop = false;
    Process m_current{};
    std::thread m_thread;
};

}  // namespace bench_support
