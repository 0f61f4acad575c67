#include "platform/posix/autostart_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/posix/autostart_program_path.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/user_home.h"
#include "platform/posix/write_all.h"
#include "platform/utf8_sequence.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The characters the desktop entry format reserves in Exec arguments: an
// argument holding any of them has to be quoted.
constexpr std::string_view kReservedInExec = " \t\n\"'\\><~|&;$*?#()`";
// Those that still mean something inside double quotes and take a backslash there.
constexpr std::string_view kEscapedInQuotes = "\"`$\\";

// The escapes every string value of a desktop entry takes, applied last because
// a reader undoes them first, before it looks at quotes or field codes.
std::string EscapedStringValue(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Desktop entries are UTF-8 throughout, and GLib refuses a file that is not;
// there is no escape for other bytes.
bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = ReadUtf8Sequence(text, i, Surrogates::Refused);
        if (!sequence.complete) return false;
        i += sequence.length;
    }
    return true;
}

// A name that stays inside the autostart folder.
bool IsPlainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos;
}

std::optional<Failure> Failed(int error, const fs::path& path,
                              Operation attempted = Operation::WriteAutostart) {
    return Failure{attempted, error, path.string()};
}

// mkdir for each missing folder down to this one, so that new folders get 0700
// as the XDG base directory rules ask (create_directories would use 0777).
std::optional<Failure> CreateFolders(const fs::path& folder) {
    fs::path partial;
    for (const fs::path& part : folder) {
        partial /= part;
        struct stat status {};
        if (::stat(partial.c_str(), &status) == 0) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return Failed(errno, partial);
    }
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0) return Failed(errno, folder);
    if (!S_ISDIR(status.st_mode)) return Failed(ENOTDIR, folder);
    return std::nullopt;
}

// Removes the temporary file on every way out but the one that renamed it.
class TemporaryFile {
  public:
    explicit TemporaryFile(std::string path) : m_path(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!m_kept) ::unlink(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    void Keep() { m_kept = true; }

  private:
    std::string m_path;
    bool m_kept = false;
};

}  // namespace

fs::path AutostartEntryPath(const std::string& name) {
    return UserConfigHome() / "autostart" / (name + ".desktop");
}

std::string DesktopExecArgument(const std::string& argument) {
    // An empty argument needs quotes to be an argument at all.
    const bool quote =
        argument.empty() || argument.find_first_of(kReservedInExec) != std::string::npos;
    std::string quoted;
    if (quote) quoted += '"';
    for (const char c : argument) {
        if (quote && kEscapedInQuotes.find(c) != std::string_view::npos) quoted += '\\';
        // A lone "%" would start a field code.
        if (c == '%') quoted += '%';
        quoted += c;
    }
    if (quote) quoted += '"';
    return EscapedStringValue(quoted);
}

std::string AutostartEntryText(const std::string& executablePath,
                               const std::string& workingFolder) {
    // TryExec lets a session skip the entry once the program has gone, instead
    // of failing to start it at every logon. Icon is the theme name the package installs.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Boltmender Utility\n"
           "Icon=boltmender\n"
           "TryExec=" +
           EscapedStringValue(executablePath) +
           "\n"
           "Exec=" +
           DesktopExecArgument(executablePath) + " -auto\n" +
           (workingFolder.empty() ? std::string()
                                  : "Path=" + EscapedStringValue(workingFolder) + "\n") +
           "X-GNOME-Autostart-enabled=true\n";
}

std::optional<Failure> WriteAutostartEntry(const std::string& name,
                                           const std::string& executablePath,
                                           const std::string& workingFolder) {
    // Without a known home the path would be relative to whatever folder we run in.
    if (!IsPlainName(name) || !UserConfigHome().is_absolute())
        return Failed(EINVAL, AutostartEntryPath(name));
    for (const std::string* path : {&executablePath, &workingFolder}) {
        if (!IsValidUtf8(*path))
            return Failure{Operation::WriteAutostart, EILSEQ, *path, Circumstance::PathNotUtf8};
    }
    if (std::optional<Failure> refused =
            CheckAutostartProgramPath(executablePath, AutostartEntryPath(name)))
        return refused;
    if (std::optional<Failure> refused = CheckAutostartWorkingFolder(workingFolder)) return refused;
    const fs::path entry = AutostartEntryPath(name);
    const fs::path folder = entry.parent_path();
    if (std::optional<Failure> failed = CreateFolders(folder)) return failed;

    // Hidden and without the .desktop ending, so that no session reads it while
    // it is incomplete. Close-on-exec, as another thread may be starting a program.
    std::string pattern = (folder / ("." + name + ".desktop.XXXXXX")).string();
    UniqueFd fd(::mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.IsValid()) return Failed(errno, folder);
    TemporaryFile temporary(std::move(pattern));

    // mkostemp makes the file private; an entry is no secret and is normally
    // readable like any other. fsync before rename: a crash must not leave an
    // empty entry in place of the old one.
    if (const int error = WriteAll(fd.Get(), AutostartEntryText(executablePath, workingFolder));
        error != 0)
        return Failed(error, entry);
    if (::fchmod(fd.Get(), 0644) != 0 || ::fsync(fd.Get()) != 0 || ::close(fd.Release()) != 0)
        return Failed(errno, entry);
    if (::rename(temporary.Path().c_str(), entry.c_str()) != 0) return Failed(errno, entry);
    temporary.Keep();
    return std::nullopt;
}

std::string AutostartWorkingFolder(const std::string& name) {
    if (!IsPlainName(name) || !UserConfigHome().is_absolute()) return {};
    std::ifstream entry(AutostartEntryPath(name), std::ios::binary);
    std::string line;
    while (std::getline(entry, line)) {
        if (!line.starts_with("Path=")) continue;
        // The string escapes undone, as a reader of the entry undoes them.
        std::string folder;
        for (std::size_t i = 5; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 == line.size()) {
                folder += line[i];
                continue;
            }
            switch (line[++i]) {
                case 's':
                    folder += ' ';
                    break;
                case 'n':
                    folder += '\n';
                    break;
                case 't':
                    folder += '\t';
                    break;
                case 'r':
                    folder += '\r';
                    break;
                default:
                    folder += line[i];
            }
        }
        return folder;
    }
    return {};
}

std::optional<Failure> DeleteAutostartEntry(const std::string& name) {
    const fs::path entry = AutostartEntryPath(name);
    if (!IsPlainName(name) || !UserConfigHome().is_absolute())
        return Failed(EINVAL, entry, Operation::DeleteAutostart);
    if (::unlink(entry.c_str()) == 0) return std::nullopt;
    // No entry, or not even a folder it could be in: there was nothing to remove.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    return Failed(errno, entry, Operation::DeleteAutostart);
}

}  // namespace platform
