#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plain_relaunch_loop.h"

namespace bench_support {

PlainRelaunchLoop::PlainRelaunchLoop(const std::string& program, const std::string& argument)
    : m_thread([this, program, argument] { Run(program, argument); }) {}

PlainRelaunchLoop::~PlainRelaunchLoop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        if (m_currentPid > 0) ::kill(m_currentPid, SIGKILL);
    }
    m_thread.join();
}

const char* PlainRelaunchLoop::Name() { return "fork/exec + waitpid"; }

void PlainRelaunchLoop::Run(const std::string& program, const std::string& argument) {
    for (;;) {
        pid_t pid = 0;
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) return;
            pid = ::fork();
            if (pid == 0) {
                char* const argv[] = {const_cast<char*>(program.c_str()),
                                      const_cast<char*>(argument.c_str()), nullptr};
                sigset_t none;
                sigemptyset(&none);
                ::sigprocmask(SIG_SETMASK, &none, nullptr);
                ::execv(program.c_str(), argv);
                ::_exit(127);
            }
            if (pid < 0) return;
            m_currentPid = pid;
        }
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        std::lock_guard lock(m_mutex);
        m_currentPid = 0;
    }
}

}  // namespace bench_support
