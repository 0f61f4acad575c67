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

AutostartResult Refused(AutostartRefusal refusal, std::string characters,
                        const std::filesystem::path& entry) {
    AutostartResult result;
    result.error = EINVAL;
    result.path = entry;
    result.refusal = refusal;
    result.characters = std::move(characters);
    return result;
}

}  // namespace

AutostartResult CheckAutostartProgramPath(const std::string& executablePath,
                                          const std::filesystem::path& entry) {
    if (executablePath.find('%') != std::string::npos &&
        executablePath.find('=') != std::string::npos)
        return Refused(AutostartRefusal::PercentWithEquals, "%=", entry);
    std::string unsafe;
    for (const char c : executablePath) {
        if (UnsafeForSystemd(c) && unsafe.find(c) == std::string::npos) unsafe += c;
    }
    if (!unsafe.empty()) return Refused(AutostartRefusal::UnsafeForSystemd, unsafe, entry);
    return {};
}

}  // namespace platform
