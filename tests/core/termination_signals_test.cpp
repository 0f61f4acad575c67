// The signals that end a session, caught into a descriptor: each case in a
// process of its own (a death test's), as the catch is once per process.
#include "platform/termination_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// Ends the child with 0 when `holds`, with 1 otherwise; a death test's body
// runs on to its end unless it exits.
void ExitWith(bool holds) { std::_Exit(holds ? 0 : 1); }

TEST(TerminationSignalsDeathTest, EachSignalIsTakenFromTheDescriptorAndEndsNothing) {
    EXPECT_EXIT(
        {
            bool held = !platform::CatchTerminationSignals() &&
                        platform::TerminationSignalDescriptor() >= 0 &&
                        !platform::TakeTerminationSignals();
            for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
                ::raise(signal);
                // Twice before a look: the descriptor says that one came.
                ::raise(signal);
                held = held && platform::TakeTerminationSignals() &&
                       !platform::TakeTerminationSignals();
            }
            ExitWith(held);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TerminationSignalsDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
    // As nohup leaves the hang-up.
    EXPECT_EXIT(
        {
            ::signal(SIGHUP, SIG_IGN);
            bool held = !platform::CatchTerminationSignals();
            struct sigaction hangUp {};
            ::sigaction(SIGHUP, nullptr, &hangUp);
            held = held && hangUp.sa_handler == SIG_IGN;
            ::raise(SIGHUP);
            ExitWith(held && !platform::TakeTerminationSignals());
        },
        testing::ExitedWithCode(0), "");
}

TEST(TerminationSignalsDeathTest, WithNoDescriptorLeftTheFailureIsToldAndTheSignalsStayAsTheyWere) {
    EXPECT_EXIT(
        {
            // Every descriptor the limit allows is taken.
            rlimit limit{};
            ::getrlimit(RLIMIT_NOFILE, &limit);
            limit.rlim_cur = 16;
            ::setrlimit(RLIMIT_NOFILE, &limit);
            while (::dup(0) >= 0) {
            }
            const std::optional<platform::Failure> failure = platform::CatchTerminationSignals();
            bool held = failure && failure->attempted == platform::Operation::WatchSignals &&
                        failure->code == EMFILE && platform::TerminationSignalsFailure() &&
                        platform::TerminationSignalDescriptor() < 0;
            struct sigaction terminate {};
            ::sigaction(SIGTERM, nullptr, &terminate);
            ExitWith(held && terminate.sa_handler == SIG_DFL);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
