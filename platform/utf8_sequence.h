// One UTF-8 sequence read at a time, by the rules of the Unicode standard: no
// overlong form, nothing past U+10FFFF; surrogates by the caller's choice.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

enum class Surrogates { Refused, Allowed };

struct Utf8Sequence {
    char32_t code = 0;
    // The bytes read: the whole sequence when complete, else as far as it
    // went right (at least one), which is what one replacement stands for.
    std::size_t length = 1;
    bool complete = false;
};

// `pos` must be inside `text`.
Utf8Sequence ReadUtf8Sequence(std::string_view text, std::size_t pos, Surrogates surrogates);

}  // namespace platform
