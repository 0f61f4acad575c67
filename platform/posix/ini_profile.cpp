#include "platform/posix/ini_profile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/command_line.h"
#include "platform/posix/byte_scanner.h"
#include "platform/posix/ini_value.h"
#include "platform/posix/line_cutting_reader.h"
#include "platform/posix/unique_fd.h"
#include "platform/posix/user_home.h"
#include "platform/posix/write_all.h"
#include "platform/posix/write_probe.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSection = "Boltmender";
constexpr std::string_view kCommandLineKey = "CmdLine";
constexpr std::string_view kAutoStartKey = "AutoStart";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view WithoutBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view WithoutSpace(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

struct Line {
    std::string_view text;
    std::string_view end;  // "\n", "\r", "\r\n", or nothing at the end of the file
};

bool HoldsSemicolonOrQuote(std::string_view text) {
    return ByteScanner(text, ";\"").NextFrom(0) != std::string_view::npos;
}

// A CR ends a line as an LF does.
std::vector<Line> Lines(std::string_view content) {
    std::vector<Line> lines;
    ByteScanner lineEnds(content, "\n\r");
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t stop = std::min(lineEnds.NextFrom(start), content.size());
        if (stop == content.size()) {
            lines.push_back({content.substr(start), {}});
            break;
        }
        const std::size_t endLength =
            content[stop] == '\r' && stop + 1 < content.size() && content[stop + 1] == '\n' ? 2 : 1;
        lines.push_back({content.substr(start, stop - start), content.substr(stop, endLength)});
        start = stop + endLength;
    }
    return lines;
}

// A line that sets a key in our section.
struct Entry {
    std::size_t line;
    std::string_view key;
    std::string_view written;  // all after '=', blanks at either end removed
    std::string_view stored;   // after '=', up to a comment
};

struct Layout {
    std::vector<Entry> entries;
    // Where the last of our sections begins, and its last entry.
    std::optional<std::size_t> lastHeader;
    std::optional<std::size_t> lastEntryLine;
};

Layout LayoutOf(const std::vector<Line>& lines) {
    Layout layout;
    bool inSection = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        std::string_view text = lines[index].text;
        if (index == 0 && text.starts_with(kByteOrderMark)) text.remove_prefix(3);
        while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
        const std::string_view content = IniLineContent(text);
        if (content.starts_with('[')) {
            // An unclosed header names its section to the end of the line.
            const std::string_view name = content.substr(1, content.find(']') - 1);
            inSection = WithoutSpace(name) == kSection;
            if (inSection) {
                layout.lastHeader = index;
                layout.lastEntryLine.reset();
            }
            continue;
        }
        const std::optional<std::size_t> equals = IniEqualsSign(content);
        if (!inSection || !equals) continue;
        layout.entries.push_back({index, WithoutSpace(content.substr(0, *equals)),
                                  WithoutBlanks(text.substr(*equals + 1)),
                                  content.substr(*equals + 1)});
        layout.lastEntryLine = index;
    }
    return layout;
}

// The last entry for the key: the one that counts.
const Entry* Find(const Layout& layout, std::string_view key) {
    const Entry* found = nullptr;
    for (const Entry& entry : layout.entries) {
        if (entry.key == key) found = &entry;
    }
    return found;
}

// Any value that reads as a non-zero integer counts as checked.
bool AutoStartOf(const Layout& layout) {
    const Entry* autoStart = Find(layout, kAutoStartKey);
    return autoStart && IniInteger(ReadIniValue(autoStart->stored)).value_or(0) != 0;
}

// The file's bytes and mode; neither when there is no file.
struct FileContent {
    std::string bytes;
    std::optional<mode_t> mode;
    // The lines kept only as their head, when the file was read so.
    std::vector<LineCuttingReader::Cut> cuts;
};

// What ends the plain run of a value, or starts a comment in its line.
constexpr std::string_view kMarks = "\\\";,";
// Enough of a cut line to hold its key and where its value begins.
constexpr std::size_t kCutLineHead = 4096;

// Fails (ReadProfile, on `file`) when there is a file but it cannot be read as
// one; a missing file, or a file on the way where a folder should be, is none.
// Lines longer than `longestLine` are kept as their head only.
Result<FileContent> ReadProfileFile(const fs::path& file,
                                    std::size_t longestLine = std::string_view::npos) {
    const auto unread = [&](int error, Circumstance circumstance = Circumstance::None) {
        return Failure{Operation::ReadProfile, error, file.string(), circumstance};
    };
    // Not blocking: a FIFO in its place must not hold the window.
    const UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.IsValid()) {
        if (errno == ENOENT || errno == ENOTDIR) return FileContent{};
        return unread(errno);
    }
    struct stat status {};
    if (::fstat(fd.Get(), &status) != 0) return unread(errno);
    if (S_ISDIR(status.st_mode)) return unread(EISDIR);
    if (!S_ISREG(status.st_mode)) return unread(0, Circumstance::NotARegularFile);
    FileContent content;
    content.mode = status.st_mode & 07777;
    LineCuttingReader reader(longestLine, kCutLineHead, kMarks, " \t");
    // Read into its size at once: a file of megabytes is not copied as it grows.
    reader.Reserve(std::min(std::size_t(status.st_size), longestLine));
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd.Get(), buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return unread(errno);
        if (count == 0) break;
        reader.Add(std::string_view(buffer, std::size_t(count)));
    }
    content.bytes = reader.TakeText();
    content.cuts = reader.Cuts();
    return content;
}

// Whether the one line read cut is the command line's entry, plain to its end
// (no escape, quote, comment, comma or type's mark) and its value begun in its
// head: its value, which runs to the line's last byte that is no blank, is then
// longer than the system runs.
bool IsCutCommandLine(const FileContent& file, const Entry& entry) {
    if (file.cuts.size() != 1) return false;
    const LineCuttingReader::Cut& cut = file.cuts.front();
    const char* const headEnd = file.bytes.data() + cut.headOffset + kCutLineHead;
    const std::optional<std::string_view> head = IniPlainValue(entry.stored);
    return entry.stored.data() + entry.stored.size() == headEnd && head && !head->empty() &&
           !cut.marksLeftOut && cut.unblankLength > CommandLineLimit() + kCutLineHead;
}

struct NewValue {
    std::string_view key;
    std::string written;
};

// The file with each entry of the keys set to its new value, and the keys it
// lacks added to the last of our sections, or in a section of their own at
// the end; every other byte as it was.
std::string WithValues(std::string_view content, const std::vector<NewValue>& values) {
    const std::vector<Line> lines = Lines(content);
    const Layout layout = LayoutOf(lines);
    // New lines end as the file's lines do.
    std::string_view eol = "\n";
    for (const Line& line : lines) {
        if (!line.end.empty()) {
            eol = line.end;
            break;
        }
    }
    std::vector<std::optional<std::string>> replaced(lines.size());
    std::string missing;
    for (const NewValue& value : values) {
        const std::string line = std::string(value.key) + '=' + value.written;
        bool present = false;
        for (const Entry& entry : layout.entries) {
            if (entry.key != value.key) continue;
            present = true;
            if (entry.written != value.written) replaced[entry.line] = line;
        }
        if (!present) missing += line + std::string(eol);
    }
    const std::optional<std::size_t> insertAfter =
        layout.lastEntryLine ? layout.lastEntryLine : layout.lastHeader;
    std::string result;
    result.reserve(content.size() + missing.size() + 64);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        result += replaced[index] ? std::string_view(*replaced[index]) : lines[index].text;
        result += lines[index].end;
        if (insertAfter == index && !missing.empty()) {
            if (lines[index].end.empty()) result += eol;
            result += missing;
        }
    }
    if (!insertAfter && !missing.empty()) {
        if (!result.empty()) {
            if (result.back() != '\n' && result.back() != '\r') result += eol;
            result += eol;
        }
        result += '[' + std::string(kSection) + ']' + std::string(eol) + missing;
    }
    return result;
}

// Writing through a link writes what it links to, which stays where it is.
fs::path LinkTarget(fs::path file) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(file, error)) break;
        const fs::path link = fs::read_symlink(file, error);
        if (error) break;
        file = link.is_absolute() ? link : file.parent_path() / link;
    }
    return file;
}

// Writes a new file beside `file` and renames it over, so that the file holds
// the old bytes or the new, never a part; it keeps the mode of the old one.
// 0 or the errno of the failure.
int ReplaceFile(const fs::path& file, std::string_view bytes, const FileContent& old) {
    std::error_code folderError;
    fs::create_directories(file.parent_path(), folderError);
    if (folderError) return folderError.value();
    static std::mt19937_64 names(
        std::random_device{}() ^
        std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.IsValid(); ++attempt) {
        temporary = file.string() + ".new-" + std::to_string(names());
        // A new profile gets the mode a new file gets; an old one keeps its own.
        fd = UniqueFd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!fd.IsValid() && errno != EEXIST) return errno;
    }
    if (!fd.IsValid()) return EEXIST;
    int error = old.mode && ::fchmod(fd.Get(), *old.mode) != 0 ? errno : 0;
    if (error == 0) error = WriteAll(fd.Get(), bytes);
    if (error == 0 && ::fsync(fd.Get()) != 0) error = errno;
    if (error == 0 && ::close(fd.Release()) != 0) error = errno;
    if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(temporary.c_str());
    return error;
}

}  // namespace

IniProfile::IniProfile(std::string applicationName)
    : m_applicationName(std::move(applicationName)) {}

fs::path IniProfile::File() const {
    return UserConfigHome() / "Fenwyk" / (m_applicationName + ".conf");
}

Result<ProfileSettings> IniProfile::Load() {
    m_commandLineBytes.reset();
    m_commandLineUnread = false;
    m_unread.clear();
    if (!File().is_absolute()) return ProfileSettings{};
    // A command line longer than the system runs is not read into memory.
    Result<FileContent> file = ReadProfileFile(File(), CommandLineLimit() + kCutLineHead);
    if (!file) return file.Failure();
    Layout layout = LayoutOf(Lines(file->bytes));
    if (!file->cuts.empty()) {
        if (const Entry* entry = Find(layout, kCommandLineKey);
            entry && IsCutCommandLine(*file, *entry)) {
            LeaveCommandLineUnread();
            return ProfileSettings{{}, AutoStartOf(layout)};
        }
        // Any other line that long is read as the format reads it, whole.
        file = ReadProfileFile(File());
        if (!file) return file.Failure();
        layout = LayoutOf(Lines(file->bytes));
    }
    std::string commandLine;
    if (const Entry* entry = Find(layout, kCommandLineKey)) {
        // Told without a copy of it being made.
        if (const std::optional<std::string_view> plain = IniPlainValue(entry->stored);
            plain && CommandLineLength(*plain) > CommandLineLimit()) {
            LeaveCommandLineUnread();
            return ProfileSettings{{}, AutoStartOf(layout)};
        }
        const IniReading reading = ReadIniValue(entry->stored);
        // A hand-written line that the format would take apart (a list at its
        // commas, a comment from a semicolon on, quotes dropped, a typed value)
        // is taken as written; its escapes, and lines we wrote, as the format
        // reads them.
        const bool takenApart = reading.kind != IniReading::Kind::Text ||
                                (HoldsSemicolonOrQuote(entry->written) &&
                                 IniFormOfText(reading.text) != entry->written);
        const std::string_view line = takenApart ? entry->written : std::string_view(reading.text);
        if (CommandLineLength(line) > CommandLineLimit()) {
            LeaveCommandLineUnread();
        } else if (!IsUtf8(entry->written)) {
            // Bytes that are not text pass on to the program as they are, and
            // are never saved over unless the line is edited.
            m_commandLineBytes = std::string(entry->written);
            commandLine = *m_commandLineBytes;
        } else {
            commandLine = line;
        }
    }
    return ProfileSettings{std::move(commandLine), AutoStartOf(layout)};
}

void IniProfile::LeaveCommandLineUnread() {
    // No program could be given it; held in the field it would only cost the
    // window its memory.
    m_commandLineUnread = true;
    m_unread.push_back({std::string(kCommandLineKey), {}, File().string(), CommandLineLimit()});
}

std::optional<Failure> IniProfile::Save(const ProfileSettings& settings) {
    const fs::path file = File();
    if (!file.is_absolute()) return Failure{Operation::WriteProfile, ENOENT, file.string()};
    const fs::path target = LinkTarget(file);
    const Result<FileContent> old = ReadProfileFile(target);
    // One that cannot be read is not replaced: what else it holds would be lost.
    if (!old) {
        return Failure{Operation::WriteProfile, old.Failure().code, file.string(),
                       old.Failure().circumstance};
    }
    const bool keepStoredBytes = m_commandLineBytes && settings.commandLine == *m_commandLineBytes;
    std::vector<NewValue> values = {{kAutoStartKey, settings.autoStart ? "1" : "0"}};
    if (!m_commandLineUnread || !settings.commandLine.empty()) {
        values.push_back({kCommandLineKey, keepStoredBytes ? *m_commandLineBytes
                                                           : IniFormOfText(settings.commandLine)});
    }
    const std::string content = WithValues(old->bytes, values);
    if (const int error = ReplaceFile(target, content, *old); error != 0) {
        // The folders and file in the way tell why better than the step that met them.
        const int obstacle = FileReplaceError(target);
        return Failure{Operation::WriteProfile, obstacle != 0 ? obstacle : error, file.string()};
    }
    if (!settings.commandLine.empty()) m_commandLineUnread = false;
    return std::nullopt;
}

std::unique_ptr<UserProfile> MakeUserProfile(const std::string& applicationName) {
    return std::make_unique<IniProfile>(applicationName);
}

}  // namespace platform
