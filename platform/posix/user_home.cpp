#include "platform/posix/user_home.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

namespace platform {

std::optional<std::string> HomeOfUser(const std::string& login) {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? std::size_t(size) : 16384, '\0');
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error =
            login.empty()
                ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                : ::getpwnam_r(login.c_str(), &entry, buffer.data(), buffer.size(), &found);
        // The size the system suggests is only a hint; a long entry needs more, up to a point.
        if (error == ERANGE && buffer.size() < (std::size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || found == nullptr || entry.pw_dir == nullptr) return std::nullopt;
        return std::string(entry.pw_dir);
    }
}

std::string UserHomeFolder() {
    if (const char* home = ::getenv("HOME"); home != nullptr && *home != '\0') return home;
    return HomeOfUser("").value_or(std::string());
}

std::filesystem::path UserConfigHome() {
    // By the XDG base directory rules a relative path is ignored.
    if (const char* configured = ::getenv("XDG_CONFIG_HOME");
        configured != nullptr && std::filesystem::path(configured).is_absolute())
        return configured;
    const std::string home = UserHomeFolder();
    if (home.empty()) return {};
    return std::filesystem::path(home) / ".config";
}

}  // namespace platform
