// The program's texts are UTF-8; the system's wide calls take UTF-16.
#pragma once

#include <string>
#include <string_view>

// Bytes that are not UTF-8 become U+FFFD.
std::wstring ToWide(std::string_view text);
// Lone surrogates become U+FFFD.
std::string ToUtf8(std::wstring_view text);
