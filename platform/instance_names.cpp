#include "platform/instance_names.h"

#include <cstdio>

namespace platform {

namespace {

// 64-bit FNV-1a: a path of any length in a short file or object name. Two
// folders of one user that met on a name would only keep each other out.
std::uint64_t HashOf(std::string_view text) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3u;
    }
    return hash;
}

std::string Hex(std::uint64_t value) {
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

}  // namespace

std::string PathInstanceName(std::string_view absolutePath) {
    return "path-" + Hex(HashOf(absolutePath));
}

std::string FolderInstanceName(std::uint64_t volume, std::uint64_t file) {
    return "folder-" + Hex(volume) + "-" + Hex(file);
}

bool IsPlainLaunchToken(std::string_view token) {
    if (token.size() > kMaxLaunchToken) return false;
    for (const unsigned char c : token) {
        if (c <= ' ' || c > '~') return false;
    }
    return true;
}

}  // namespace platform
