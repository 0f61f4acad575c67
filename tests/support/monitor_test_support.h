// What tests of the monitor, through its class or through the window, share.
#pragma once

#include <chrono>
#include <string>

#include "monitor/app_monitor.h"

// Timings short enough for tests that start real programs.
inline constexpr MonitorTimings kShortTimings{std::chrono::milliseconds(300),
                                              std::chrono::milliseconds(400)};

// The text Start threw, or empty when it returned.
inline std::string ThrownText(CAppMonitor& monitor, const std::string& commandLine) {
    try {
        monitor.Start(commandLine);
    } catch (const std::string& text) {
        return text;
    }
    return {};
}
