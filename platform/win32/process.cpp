#include "platform/process.h"

#include <windows.h>

#include <algorithm>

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

// An unquoted program given as a path (not a name to look up) with more of
// the line after it: process creation tries the line up to each blank in turn.
bool RunsOnPastABlank(std::wstring_view line) {
    if (line.starts_with(L'"')) return false;
    const std::size_t blank = line.find_first_of(L" \t");
    if (blank == std::wstring_view::npos) return false;
    if (line.substr(0, blank).find_first_of(L"\\/:") == std::wstring_view::npos) return false;
    return line.find_first_not_of(L" \t", blank) != std::wstring_view::npos;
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

ProcessHandle::EndOrWake ProcessHandle::WaitForEndOrWake(const WakeEvent& wake,
                                                         std::chrono::milliseconds timeout) const {
    if (!m_process.IsValid() || !wake.IsValid()) return EndOrWake::Unwatched;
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
            return EndOrWake::Unwatched;
    }
}

std::optional<Failure> ProcessHandle::EndCannotBeAwaited(const WakeEvent& wake) const {
    if (!m_process.IsValid()) return Failure{Operation::Wait, ERROR_INVALID_HANDLE};
    if (!wake.IsValid()) return Failure{Operation::Wait, wake.CreationError()};
    return std::nullopt;
}

void ProcessHandle::Close() { m_process.Reset(); }

Result<PreparedCommand, CommandLineRefusal> PrepareCommand(const std::string& commandLine) {
    if (std::optional<CommandLineRefusal> refusal = CheckCommandLineText(commandLine)) {
        return std::move(*refusal);
    }
    PreparedCommand command;
    command.line = Utf16FromUtf8(commandLine);
    command.program = ProgramOf(commandLine);
    return command;
}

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
                              RunsOnPastABlank(command.line);
        return Failure{Operation::Spawn, error, command.program,
                       unquoted ? Circumstance::UnquotedPathWithBlanks : Circumstance::None};
    }
    ::CloseHandle(created.hThread);
    return ProcessHandle(UniqueHandle(created.hProcess));
}

}  // namespace platform
