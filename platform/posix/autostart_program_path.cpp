#include "platform/posix/autostart_program_path.h"

#include <errno.h>

#include <string_view>
#include <utility>

namespace platform {

namespace {

// systemd's autostart generator refuses a program path holding quotes,
// backslashes or control characters, and writes "$" and "`" with escapes
// systemd does not know. ("%" is fine: the entry runs env, which it finds.)
bool UnsafeForSystemd(char c) {
    constexpr std::string_view kUnsafe = "\"'\\$`";
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos;
}

Failure Refused(Circumstance refusal, std::string characters, const std::filesystem::path& entry) {
    return Failure{Operation::WriteAutostart, EINVAL, entry.string(), refusal,
                   std::move(characters)};
}

}  // namespace

std::optional<Failure> CheckAutostartProgramPath(const std::string& executablePath,
                                                 const std::filesystem::path& entry) {
    if (executablePath.find('%') != std::string::npos &&
        executablePath.find('=') != std::string::npos)
        return Refused(Circumstance::PathWithPercentAndEquals, "%=", entry);
    std::string unsafe;
    for (const char c : executablePath) {
        if (UnsafeForSystemd(c) && unsafe.find(c) == std::string::npos) unsafe += c;
    }
    if (!unsafe.empty()) return Refused(Circumstance::PathUnsafeForSystemd, unsafe, entry);
    return std::nullopt;
}

}  // namespace platform
