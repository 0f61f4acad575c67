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
    void Run(const std::string& program, const std::string& argument);

    std::mutex m_mutex;  // orders a start against the stop
    bool m_stop = false;
    void* m_current = nullptr;  // the running child's handle on Windows
    ProcessId m_currentPid = 0;
    std::thread m_thread;
};

}  // namespace bench_support
