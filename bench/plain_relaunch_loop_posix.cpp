#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "plain_relaunch_loop.h"

namespace bench_support {

const char* PlainRelaunchLoop::Name() { return "fork/exec + waitpid"; }

PlainRelaunchLoop::Command PlainRelaunchLoop::Prepare(const std::string& program,
                                                      const std::string& argument) {
    return {program, argument};
}

PlainRelaunchLoop::Process PlainRelaunchLoop::Start(const Command& command) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        char* const argv[] = {const_cast<char*>(command.program.c_str()),
                              const_cast<char*>(command.argument.c_str()), nullptr};
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(command.program.c_str(), argv);
        ::_exit(127);
    }
    return pid < 0 ? Process{} : pid;
}

void PlainRelaunchLoop::WaitForEnd(Process process) {
    int status = 0;
    while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
    }
}

void PlainRelaunchLoop::Kill(Process process) { ::kill(process, SIGKILL); }

// waitpid has reaped it.
void PlainRelaunchLoop::Release(Process) {}

}  // namespace bench_support
