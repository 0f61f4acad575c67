// The parts of bench_support that ask the system: the console's control
// requests, a Toolhelp snapshot of the processes and their handles.
#include <windows.h>
// After <windows.h>, which it needs.
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <thread>

#include "bench_support.h"
#include "platform/win32/unique_handle.h"

namespace bench_support {

ScratchFolder::ScratchFolder(const std::string& prefix) {
    // The temporary folder is the user's own; creating the folder is what
    // claims the name, so a name that is taken is tried again.
    std::random_device random;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = temporary / (prefix + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            m_path = std::move(candidate);
            return;
        }
    }
    throw std::runtime_error("Cannot make a scratch folder");
}

namespace {

std::atomic<bool> g_endRequested{false};
// Manual reset, so that every Pause after the request sees it; made before any
// thread exists and kept until the process ends.
platform::UniqueHandle g_endRequest;

BOOL WINAPI NoteEndRequest(DWORD request) {
    g_endRequested = true;
    if (g_endRequest.IsValid()) ::SetEvent(g_endRequest.Get());
    if (request == CTRL_C_EVENT || request == CTRL_BREAK_EVENT) return TRUE;
    // After the others the system ends the process as soon as this returns, or
    // after a grace period: waiting here gives the main thread that period to
    // kill the children, and the process ends when it returns from main.
    ::Sleep(INFINITE);
    return TRUE;
}

DWORD Milliseconds(Clock::duration duration) {
    const auto rounded = std::chrono::ceil<std::chrono::milliseconds>(duration).count();
    return static_cast<DWORD>(std::clamp<long long>(rounded, 0, INFINITE - 1));
}

}  // namespace

void HoldEndRequests() {
    g_endRequest.Reset(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ::SetConsoleCtrlHandler(NoteEndRequest, TRUE);
}

void Pause(Clock::duration duration) {
    if (g_endRequested) throw Interrupted{};
    const Clock::time_point end = Clock::now() + duration;
    if (g_endRequest.IsValid() &&
        ::WaitForSingleObject(g_endRequest.Get(), Milliseconds(duration)) == WAIT_OBJECT_0) {
        throw Interrupted{};
    }
    // Should the wait itself fail, the pause still lasts as long as asked.
    std::this_thread::sleep_until(end);
}

namespace {

ULONGLONG CreationTime(HANDLE process) {
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &creation, &exit, &kernel, &user)) return 0;
    return (static_cast<ULONGLONG>(creation.dwHighDateTime) << 32) | creation.dwLowDateTime;
}

// Calls `visit` with each child opened with `access`. A process names its
// parent by id alone, and that id may have been ours before we got it: a child
// must have been made after us.
void ForEachChild(DWORD access, const std::function<void(DWORD, HANDLE)>& visit) {
    const DWORD self = ::GetCurrentProcessId();
    const ULONGLONG ourCreation = CreationTime(::GetCurrentProcess());
    const platform::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot.IsValid()) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32FirstW(snapshot.Get(), &entry); more;
         more = ::Process32NextW(snapshot.Get(), &entry)) {
        if (entry.th32ParentProcessID != self || entry.th32ProcessID == self) continue;
        const platform::UniqueHandle process(
            ::OpenProcess(access | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID));
        if (!process.IsValid()) continue;  // it has gone meanwhile
        if (CreationTime(process.Get()) < ourCreation) continue;
        visit(entry.th32ProcessID, process.Get());
    }
}

}  // namespace

std::vector<Child> ListChildren() {
    std::vector<Child> children;
    ForEachChild(SYNCHRONIZE, [&](DWORD id, HANDLE process) {
        children.push_back({id, ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0});
    });
    return children;
}

void KillProcess(ProcessId pid) {
    const HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
    if (process == nullptr) return;
    ::TerminateProcess(process, 1);
    ::CloseHandle(process);
}

void KillChildren() {
    ForEachChild(PROCESS_TERMINATE | SYNCHRONIZE, [](DWORD, HANDLE process) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, INFINITE);
    });
}

}  // namespace bench_support
