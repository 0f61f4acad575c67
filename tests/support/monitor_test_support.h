// What tests of the monitor, through its class or through the window, share.
#pragma once

#include <chrono>

#include "monitor/app_monitor.h"

// Timings short enough for tests that start real programs.
inline constexpr MonitorTimings kShortTimings{std::chrono::milliseconds(300),
                                              std::chrono::milliseconds(400)};
