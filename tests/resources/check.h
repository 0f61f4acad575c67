// What the resource checks share: failures counted and told, texts between
// UTF-8 and UTF-16, and a resource's bytes in the program's language.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Counts a failure and prints `what` (what should have held) when `condition` is false.
void Check(bool condition, const std::string& what);
int FailureCount();

std::wstring Wide(std::string_view utf8);
std::string Narrow(std::wstring_view wide);

inline constexpr WORD kResourceLanguage = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);

// The resource's bytes under kResourceLanguage; empty when there is none.
std::string_view ResourceBytes(LPCWSTR type, LPCWSTR name);
