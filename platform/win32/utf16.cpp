#include "platform/utf16.h"

#include "platform/utf8_sequence.h"

#include <windows.h>

#include <climits>
#include <cstdint>

namespace platform {

namespace {

// The API counts in int; no command line, path or log entry of ours comes
// near that, so a longer text is cut rather than converted in pieces.
int CheckedLength(std::size_t length) {
    return length > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(length);
}

std::string NarrowFrom(UINT codePage, std::wstring_view text) {
    if (text.empty()) return {};
    const int length = CheckedLength(text.size());
    const int bytes =
        ::WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), bytes, nullptr, nullptr);
    return narrow;
}

constexpr wchar_t kReplacement = 0xFFFD;

}  // namespace

// By hand rather than by the system, which turns a lone surrogate into U+FFFD:
// the three bytes it takes in the generalized form of UTF-8 (as ED A0 80)
// bring it back, so a registry value or a field's text holding one passes on
// to the program unchanged.
std::wstring Utf16FromUtf8(std::string_view text) {
    std::wstring wide;
    wide.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const Utf8Sequence sequence = ReadUtf8Sequence(text, pos, Surrogates::Allowed);
        pos += sequence.length;
        std::uint32_t code = sequence.code;
        if (!sequence.complete) {
            wide += kReplacement;
        } else if (code >= 0x10000) {
            code -= 0x10000;
            wide += static_cast<wchar_t>(0xD800 + (code >> 10));
            wide += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
        } else {
            wide += static_cast<wchar_t>(code);
        }
    }
    return wide;
}

std::string Utf8FromUtf16(std::wstring_view text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::uint32_t code = text[i];
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (code < 0x80) {
            narrow += static_cast<char>(code);
        } else if (code < 0x800) {
            narrow += static_cast<char>(0xC0 | (code >> 6));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            // A lone surrogate too, in three bytes.
            narrow += static_cast<char>(0xE0 | (code >> 12));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            narrow += static_cast<char>(0xF0 | (code >> 18));
            narrow += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            narrow += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            narrow += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return narrow;
}

std::string AnsiFromUtf8(std::string_view text) { return NarrowFrom(CP_ACP, Utf16FromUtf8(text)); }

}  // namespace platform
