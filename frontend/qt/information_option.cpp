/*
 * Turns a help or version argument into the text to print; arguments are compared whole, so one
 * such as -hv asks for nothing.
 */
#include "information_option.h"

#include <filesystem>
#include <string_view>

#include "platform/executable_path.h"
#include "res/usage_text.h"

namespace {

// The settings are named after the program's file, so the usage names that file.
std::string ProgramName(const char* invokedAs) {
    // If the path lookup fails, argv[0] names the file, unless it is null; without a file name,
    // the fixed one is used.
    std::filesystem::path file = platform::ExecutablePath().ValueOr({});
    if (file.empty() && invokedAs != nullptr) file = invokedAs;
    const std::string name = file.filename().string();
    return name.empty() ? std::string("Boltmender") : name;
}

}  // namespace

std::optional<std::string> InformationRequested(int argc, const char* const argv[]) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-h" || argument == "--help") return UsageText(ProgramName(argv[0]));
        if (argument == "--version") return VersionText() + "\n";
    }
    return std::nullopt;
}
