// A fixture for tests that start real processes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "test_support.h"

// Gives each test a folder of its own and a file in which the programs it starts
// record their pids; afterwards it ends those programs and checks that they
// left neither a zombie nor a descriptor behind.
class ChildProcessTest : public testing::Test {
  protected:
    void SetUp() override { m_fdsBefore = test_support::CountOpenFds(); }
    void TearDown() override {
        test_support::KillAll(Pids());
        EXPECT_TRUE(test_support::WaitUntil([] { return test_support::ZombieChildren().empty(); },
                                            std::chrono::seconds(5)));
        EXPECT_EQ(test_support::CountOpenFds(), m_fdsBefore);
    }

    std::vector<pid_t> Pids() const { return test_support::ReadPids(m_pids); }
    // A shell command that records its pid for TearDown before it runs `body`.
    std::string Recorded(const std::string& body) const {
        return test_support::Recorded(m_pids, body);
    }
    // As Recorded; runs `first` the first time and `later` every time after.
    std::string OnceThen(const std::string& first, const std::string& later) const {
        return test_support::RecordedOnceThen(m_pids, m_dir / "ran-once", first, later);
    }

    test_support::TempDir m_dir;
    std::filesystem::path m_pids = m_dir / "pids";

  private:
    int m_fdsBefore = 0;
};
