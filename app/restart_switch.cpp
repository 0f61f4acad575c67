#include "restart_switch.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::string_view kResume = "-resume";
constexpr std::string_view kBlanks = " \t";

bool EqualsIgnoringCase(std::string_view word, std::string_view lowerCase) {
    return std::equal(
        word.begin(), word.end(), lowerCase.begin(), lowerCase.end(),
        [](char c, char lower) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

// The word of `text` that starts at or after `from`, and where the next one may start.
std::string_view NextWord(std::string_view text, std::size_t& from) {
    const std::size_t begin = text.find_first_not_of(kBlanks, from);
    if (begin == std::string_view::npos) {
        from = text.size();
        return {};
    }
    from = std::min(text.find_first_of(kBlanks, begin), text.size());
    return text.substr(begin, from - begin);
}

}  // namespace

std::string RestartArguments(bool monitoring,
                             const std::optional<platform::ProcessIdentity>& monitored) {
    if (!monitoring) return {};
    if (!monitored) return "-auto";
    return "-auto " + std::string(kResume) + " " + platform::ProcessIdentityText(*monitored);
}

std::optional<platform::ProcessIdentity> ResumedProcess(std::string_view arguments) {
    for (std::size_t at = 0; at < arguments.size();) {
        if (EqualsIgnoringCase(NextWord(arguments, at), kResume)) {
            return platform::ParseProcessIdentity(NextWord(arguments, at));
        }
    }
    return std::nullopt;
}
