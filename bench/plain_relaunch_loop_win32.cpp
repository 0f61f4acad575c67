#include <windows.h>

#include "plain_relaunch_loop.h"
#include "platform/command_line.h"
#include "platform/utf16.h"

namespace bench_support {

PlainRelaunchLoop::PlainRelaunchLoop(const std::string& program, const std::string& argument)
    : m_thread([this, program, argument] { Run(program, argument); }) {}

PlainRelaunchLoop::~PlainRelaunchLoop() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        if (m_current != nullptr) ::TerminateProcess(m_current, 1);
    }
    m_thread.join();
}

const char* PlainRelaunchLoop::Name() { return "CreateProcess + WaitForSingleObject"; }

void PlainRelaunchLoop::Run(const std::string& program, const std::string& argument) {
    const std::wstring line = platform::Utf16FromUtf8(platform::QuoteCommandWord(program) + " " +
                                                      platform::QuoteCommandWord(argument));
    for (;;) {
        PROCESS_INFORMATION created{};
        {
            std::lock_guard lock(m_mutex);
            if (m_stop) return;
            std::wstring writable = line;
            STARTUPINFOW startup{};
            startup.cb = sizeof startup;
            if (!::CreateProcessW(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &startup, &created)) {
                return;
            }
            ::CloseHandle(created.hThread);
            m_current = created.hProcess;
        }
        ::WaitForSingleObject(created.hProcess, INFINITE);
        std::lock_guard lock(m_mutex);
        ::CloseHandle(created.hProcess);
        m_current = nullptr;
    }
}

}  // namespace bench_support
