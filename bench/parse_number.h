// A whole number that makes up the whole text, as the options and /proc give it.
#pragma once

#include <charconv>
#include <string_view>
#include <system_error>

namespace bench_support {

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
    const char* const last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, value);
    return error == std::errc() && stop == last && !text.empty();
}

}  // namespace bench_support
