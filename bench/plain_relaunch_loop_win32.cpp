#include <windows.h>

#include "plain_relaunch_loop.h"
#include "platform/command_line.h"
#include "platform/utf16.h"

namespace bench_support {

const char* PlainRelaunchLoop::Name() { return "CreateProcess + WaitForSingleObject"; }

PlainRelaunchLoop::Command PlainRelaunchLoop::Prepare(const std::string& program,
                                                      const std::string& argument) {
    return platform::Utf16FromUtf8(platform::QuoteCommandWord(program) + " " +
                                   platform::QuoteCommandWord(argument));
}

PlainRelaunchLoop::Process PlainRelaunchLoop::Start(const Command& command) {
    std::wstring writable = command;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &created)) {
        return nullptr;
    }
    ::CloseHandle(created.hThread);
    return created.hProcess;
}

void PlainRelaunchLoop::WaitForEnd(Process process) { ::WaitForSingleObject(process, INFINITE); }

void PlainRelaunchLoop::Kill(Process process) { ::TerminateProcess(process, 1); }

void PlainRelaunchLoop::Release(Process process) { ::CloseHandle(process); }

}  // namespace bench_support
