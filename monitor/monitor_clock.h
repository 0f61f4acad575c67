// The clock the monitoring thread measures its check interval on.
#pragma once

#include <chrono>

// Monotonic, so that setting the calendar clock never delays or hastens a check.
// Tests put a clock of their own in its place.
class MonitorClock {
  public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~MonitorClock() = default;
    virtual TimePoint Now() const { return std::chrono::steady_clock::now(); }
    // The real time at which to look again whether `due` has come on this clock.
    virtual TimePoint WakeAt(TimePoint due) const { return due; }
};
