// Windows: the program's texts are UTF-8; the wide Win32 API takes UTF-16
// (platform/win32/utf16.cpp).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Invalid sequences become U+FFFD, as the system converts them; but a lone
// surrogate goes both ways as its three bytes (ED A0 80 for U+D800), so that
// no UTF-16 text is changed on its way through UTF-8.
std::wstring Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::wstring_view text);

// The text in the process's ANSI code page (CP_ACP); characters that page
// lacks become its default character.
std::string AnsiFromUtf8(std::string_view text);

}  // namespace platform
