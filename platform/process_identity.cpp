#include "platform/process_identity.h"

#include <charconv>

namespace platform {

namespace {

// The whole of `text` as a number of decimal digits only.
std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::string ProcessIdentityText(const ProcessIdentity& identity) {
    return std::to_string(identity.id) + ":" + std::to_string(identity.started);
}

std::optional<ProcessIdentity> ParseProcessIdentity(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::optional<std::uint64_t> id = ParseDecimal(text.substr(0, colon));
    const std::optional<std::uint64_t> started = ParseDecimal(text.substr(colon + 1));
    if (!id || !started) return std::nullopt;
    return ProcessIdentity{*id, *started};
}

}  // namespace platform
