/*
 * Counts and prints failed checks without stopping at the first, and gives the checks text
 * conversion and access to the resources of the running program.
 */
#include "check.h"

#include <cstdio>

namespace {
int g_failures = 0;
}  // namespace

void Check(bool condition, const std::string& what) {
    if (!condition) {
        ++g_failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

// The first call measures, the second converts. Malformed UTF-8 measures 0 and so gives an empty
// string.
std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

// Looks in the executable itself, for kResourceLanguage. The view points into the loaded image, so
// nothing is freed; a missing resource gives an empty view.
std::string_view ResourceBytes(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceExW(nullptr, type, name, kResourceLanguage);
    if (!found) return {};
    const void* data = LockResource(LoadResource(nullptr, found));
    return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

int FailureCount() { return g_failures; }
