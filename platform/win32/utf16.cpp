#include "platform/utf16.h"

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

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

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
        const auto lead = static_cast<unsigned char>(text[pos]);
        if (lead < 0x80) {
            wide += static_cast<wchar_t>(lead);
            ++pos;
            continue;
        }
        // The length of the sequence, and the range its second byte must be in
        // so that it is neither overlong nor past U+10FFFF.
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        std::uint32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        }
        // An invalid sequence is one U+FFFD for as far as it went right.
        std::size_t taken = 1;
        bool complete = length > 0;
        for (; complete && taken < length; ++taken) {
            if (pos + taken >= text.size()) {
                complete = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(text[pos + taken]);
            const bool inRange = taken == 1 ? byte >= low && byte <= high : IsContinuation(byte);
            if (!inRange) {
                complete = false;
                break;
            }
            code = (code << 6) | (byte & 0x3F);
        }
        pos += taken;
        if (!complete) {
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
