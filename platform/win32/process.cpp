#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "platform/utf16.h"

namespace platform {

namespace {

using State = ProcessHandle::State;

// The program as CreateProcessW reads it from a line with no application
// name: between double quotes when the line starts with one (to the end when
// the quote is not closed), otherwise up to the first blank.
std::string ProgramOf(std::string_view line) {
    if (line.starts_with('"')) {
        const std::size_t close = line.find('"', 1);
        return std::string(line.substr(1, close == std::string_view::npos ? close : close - 1));
    }
    return std::string(line.substr(0, line.find_first_of(" \t")));
}

constexpr std::wstring_view kBlanks = L" \t";

bool EndsInAProgramExtension(std::wstring_view part) {
    const std::size_t dot = part.find_last_of(L'.');
    if (dot == std::wstring_view::npos ||
        part.find_first_of(L"\\/", dot) != std::wstring_view::npos)
        return false;
    std::wstring extension(part.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c; });
    return extension == L".exe" || extension == L".com" || extension == L".bat" ||
           extension == L".cmd";
}

// True when `part` lies in a folder that exists and whose path is longer than `shortest`.
bool LiesInAFolderLongerThan(std::wstring_view part, std::size_t shortest) {
    for (std::size_t separator = part.find_last_of(L"\\/");
         separator != std::wstring_view::npos && separator > shortest;
         separator = part.find_last_of(L"\\/", separator - 1)) {
        const std::wstring folder(part.substr(0, separator));
        const DWORD attributes = ::GetFileAttributesW(folder.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return true;
    }
    return false;
}

// An unquoted program given as a path (not a name to look up) with more of
// the line after it: process creation tried the line up to each blank in
// turn. That mattered where the path meant holds a blank: the part up to the
// first blank is no program file, while a longer part is one by its extension
// or leads into a folder past that blank that exists ("C:\Program Files").
bool ABlankCutThePath(std::wstring_view line) {
    if (line.starts_with(L'"')) return false;
    const std::size_t first = line.find_first_of(kBlanks);
    if (first == std::wstring_view::npos) return false;
    const std::wstring_view named = line.substr(0, first);
    if (named.find_first_of(L"\\/:") == std::wstring_view::npos) return false;
    if (EndsInAProgramExtension(named)) return false;
    for (std::size_t end = line.find_first_not_of(kBlanks, first);
         end != std::wstring_view::npos;) {
        end = line.find_first_of(kBlanks, end);
        const std::wstring_view part = line.substr(0, end);
        if (EndsInAProgramExtension(part) || LiesInAFolderLongerThan(part, first)) return true;
        if (end != std::wstring_view::npos) end = line.find_first_not_of(kBlanks, end);
    }
    return false;
}

// A process's creation time as one number, in its 100-nanosecond intervals.
Result<std::uint64_t> CreationTime(HANDLE process) {
    FILETIME creation{};
    FILETIME exit{};
    FILETIME kernel{};
    FILETIME user{};
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user))
        return Failure{Operation::Wait, static_cast<int>(::GetLastError())};
    return (static_cast<std::uint64_t>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

// Whether process `id`, which may not be waited on, was created at `started`.
bool CreatedAt(DWORD id, std::uint64_t started) {
    const UniqueHandle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.IsValid()) return false;
    const Result<std::uint64_t> created = CreationTime(process.Get());
    return created && *created == started;
}

DWORD WaitMilliseconds(std::chrono::milliseconds timeout) {
    // INFINITE itself would mean no limit; anything that long is one in practice.
    return static_cast<DWORD>(std::clamp<long long>(timeout.count(), 0, INFINITE - 1));
}

}  // namespace

ProcessHandle::ProcessHandle(UniqueHandle process) : m_process(std::move(process)) {}

ProcessHandle::ProcessHandle(ProcessHandle&& other) noexcept
    : m_process(std::move(other.m_process)) {}

ProcessHandle& ProcessHandle::operator=(ProcessHandle&& other) noexcept {
    if (this != &other) m_process = std::move(other.m_process);
    return *this;
}

ProcessHandle::~ProcessHandle() = default;

Result<ProcessHandle::State> ProcessHandle::Wait(std::chrono::milliseconds timeout) const {
    if (!m_process.IsValid()) return Failure{Operation::Wait, ERROR_INVALID_HANDLE};
    switch (::WaitForSingleObject(m_process.Get(), WaitMilliseconds(timeout))) {
        case WAIT_OBJECT_0:
            return State::Ended;
        case WAIT_TIMEOUT:
            return State::Running;
        default:
            return Failure{Operation::Wait, static_cast<int>(::GetLastError())};
    }
}

Result<ProcessHandle::EndOrWake> ProcessHandle::WaitForEndOrWake(
    const WakeEvent& wake, std::chrono::milliseconds timeout) const {
    if (std::optional<Failure> cannot = EndCannotBeAwaited(wake)) return *cannot;
    // The event first: when both are signalled, the lower index is reported.
    HANDLE handles[] = {wake.NativeHandle(), m_process.Get()};
    switch (::WaitForMultipleObjects(2, handles, FALSE, WaitMilliseconds(timeout))) {
        case WAIT_OBJECT_0:
            return EndOrWake::Woken;
        case WAIT_OBJECT_0 + 1:
            return EndOrWake::Ended;
        case WAIT_TIMEOUT:
            return EndOrWake::TimedOut;
        default:
            return Failure{Operation::Wait, static_cast<int>(::GetLastError())};
    }
}

std::optional<Failure> ProcessHandle::EndCannotBeAwaited(const WakeEvent& wake) const {
    if (!m_process.IsValid()) return Failure{Operation::Wait, ERROR_INVALID_HANDLE};
    if (!wake.IsValid()) return Failure{Operation::Wait, wake.CreationError()};
    return std::nullopt;
}

Result<ProcessIdentity> ProcessHandle::Identity() const {
    if (!m_process.IsValid()) return Failure{Operation::Wait, ERROR_INVALID_HANDLE};
    const Result<std::uint64_t> created = CreationTime(m_process.Get());
    if (!created) return created.Failure();
    return ProcessIdentity{::GetProcessId(m_process.Get()), *created};
}

void ProcessHandle::Close() { m_process.Reset(); }

Result<ProcessHandle> OpenRunningProcess(const ProcessIdentity& identity) {
    // An id no process can have names none.
    if (identity.id == 0 || identity.id > MAXDWORD) return ProcessHandle();
    const auto id = static_cast<DWORD>(identity.id);
    // The handle keeps the id from passing to another process while it is open.
    UniqueHandle process(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process.IsValid()) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER) return ProcessHandle();
        // One we may not wait on is another user's or the system's, never a
        // program we started, unless it is the same one all the same.
        if (error == ERROR_ACCESS_DENIED && !CreatedAt(id, identity.started))
            return ProcessHandle();
        return Failure{Operation::Wait, static_cast<int>(error)};
    }
    const Result<std::uint64_t> created = CreationTime(process.Get());
    if (!created) return created.Failure();
    if (*created != identity.started) return ProcessHandle();
    switch (::WaitForSingleObject(process.Get(), 0)) {
        case WAIT_TIMEOUT:
            return ProcessHandle(std::move(process));
        case WAIT_OBJECT_0:
            return ProcessHandle();
        default:
            return Failure{Operation::Wait, static_cast<int>(::GetLastError())};
    }
}

Result<PreparedCommand, CommandLineRefusal> PrepareCommand(const std::string& commandLine) {
    if (std::optional<CommandLineRefusal> refusal = CheckCommandLineText(commandLine)) {
        return std::move(*refusal);
    }
    PreparedCommand command;
    command.line = Utf16FromUtf8(commandLine);
    command.program = ProgramOf(commandLine);
    return command;
}

// The system copies the environment for a new process under its own lock.
void WhileNoProgramStarts(const std::function<void()>& change) { change(); }

Result<ProcessHandle> SpawnProcess(const PreparedCommand& command) {
    // CreateProcessW may write into the line, so it gets a copy of its own.
    std::wstring line = command.line;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    // A new process takes its creator's priority class when that is below
    // normal, and never the monitoring thread's lowest thread priority: the
    // class is named so that the program runs as if the user had started it.
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS,
                          nullptr, nullptr, &startup, &created)) {
        const int error = static_cast<int>(::GetLastError());
        const bool unquoted = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
                              ABlankCutThePath(command.line);
        return Failure{Operation::Spawn, error, command.program,
                       unquoted ? Circumstance::UnquotedPathWithBlanks : Circumstance::None};
    }
    ::CloseHandle(created.hThread);
    return ProcessHandle(UniqueHandle(created.hProcess));
}

}  // namespace platform
