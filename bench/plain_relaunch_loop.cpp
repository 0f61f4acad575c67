#include "plain_relaunch_loop.h"

namespace bench_support {

PlainRelaunchLoop::PlainRelaunchLoop(const std::string& program, const std::string& argument)
    : m_thread([this, command = Prepare(program, argument)] { Run(command); }) {}

PlainRelaunchLoop::~PlainRelaunchLoop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        if (m_current != Process{}) Kill(m_current);
    }
    m_thread.join();
}

void PlainRelaunchLoop::Run(const Command& command) {
    for (;;) {
        Process process{};
        {
            // Started under the lock, so that the stop cannot miss a child.
            std::lock_guard lock(m_mutex);
            if (m_stop) return;
            process = Start(command);
            if (process == Process{}) return;
            m_current = process;
        }
        WaitForEnd(process);
        std::lock_guard lock(m_mutex);
        Release(process);
        m_current = Process{};
    }
}

}  // namespace bench_support
