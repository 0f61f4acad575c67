#include "platform/posix/autostart_program_path.h"

#include <errno.h>

#include <string_view>
#include <utility>

namespace platform {

namespace {

// systemd's autostart generator refuses a program path holding quotes,
// backslashes or control characters, and writes "$" and "`" with escapes
// systemd does not know.
bool UnsafeForSystemd(char c) {
    constexpr std::string_view kUnsafe = "\"'\\$`";
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos;
}

// systemd expands "%" in the working folder it is given, and keeps the
// backslashes its generator puts before quotes there; dex reads the entry's
// values as they stand, without undoing their escapes.
bool UnsafeInWorkingFolder(char c) {
    constexpr std::string_view kUnsafe = "%\"'\\";
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || kUnsafe.find(c) != std::string_view::npos;
}

Failure Refused(Circumstance refusal, std::string characters, const std::string& subject) {
    return Failure{Operation::WriteAutostart, EINVAL, subject, refusal, std::move(characters)};
}

// Each character of `text` that `unsafe` picks, once, in the order met.
template <class Predicate>
std::string Picked(const std::string& text, Predicate unsafe) {
    std::string picked;
    for (const char c : text) {
        if (unsafe(c) && picked.find(c) == std::string::npos) picked += c;
    }
    return picked;
}

}  // namespace

std::optional<Failure> CheckAutostartProgramPath(const std::string& executablePath,
                                                 const std::filesystem::path& entry) {
    // Before the rest: moving the program out of it is the remedy either way.
    if (executablePath.find('%') != std::string::npos)
        return Refused(Circumstance::PathWithPercent, "%", entry.string());
    if (std::string unsafe = Picked(executablePath, UnsafeForSystemd); !unsafe.empty())
        return Refused(Circumstance::PathUnsafeForSystemd, std::move(unsafe), entry.string());
    return std::nullopt;
}

std::optional<Failure> CheckAutostartWorkingFolder(const std::string& workingFolder) {
    if (std::string unsafe = Picked(workingFolder, UnsafeInWorkingFolder); !unsafe.empty())
        return Refused(Circumstance::WorkingFolderUnsafe, std::move(unsafe), workingFolder);
    return std::nullopt;
}

}  // namespace platform
