// What names one process for as long as the system runs: its id, which the
// system gives to another process once it has ended, and the time it started,
// which tells the two apart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

struct ProcessIdentity {
    std::uint64_t id = 0;
    // In the system's own units: on Linux clock ticks since the boot, on
    // Windows the creation time's 100-nanosecond intervals.
    std::uint64_t started = 0;

    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

// "<id>:<started>", in decimal.
std::string ProcessIdentityText(const ProcessIdentity& identity);
// The identity that text names; nothing for anything else (signs, blanks,
// other characters, a number too large).
std::optional<ProcessIdentity> ParseProcessIdentity(std::string_view text);

}  // namespace platform
