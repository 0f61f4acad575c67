// What the Windows tests share: the test program beside them, and what they
// ask the system about the processes they start.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/executable_path.h"
#include "platform/utf16.h"
#include "platform/win32/unique_handle.h"

namespace win32_test {

// win32_test_program.exe, built into the folder of the test programs.
inline std::filesystem::path TestProgram() {
    return std::filesystem::path(platform::Utf16FromUtf8(platform::ExecutablePath().ValueOr({})))
        .replace_filename(L"win32_test_program.exe");
}

inline std::string Utf8(const std::filesystem::path& path) {
    return platform::Utf8FromUtf16(path.wstring());
}

// A command line that runs `program` (quoted) with the steps.
inline std::string Command(const std::filesystem::path& program, const std::string& steps) {
    return "\"" + Utf8(program) + "\" " + steps;
}

inline std::string Command(const std::string& steps) { return Command(TestProgram(), steps); }

// The process ids a test program recorded, in order.
inline std::vector<DWORD> ReadIds(const std::filesystem::path& file) {
    std::vector<DWORD> ids;
    std::ifstream in(file);
    DWORD id = 0;
    while (in >> id) ids.push_back(id);
    return ids;
}

inline platform::UniqueHandle OpenProcessById(DWORD id) {
    return platform::UniqueHandle(::OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id));
}

inline bool IsRunning(DWORD id) {
    const platform::UniqueHandle process = OpenProcessById(id);
    return process.IsValid() && ::WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

// Ends the processes the test started, so that none outlives it.
inline void TerminateAll(const std::vector<DWORD>& ids) {
    for (const DWORD id : ids) {
        if (const platform::UniqueHandle process = OpenProcessById(id); process.IsValid())
            ::TerminateProcess(process.Get(), 1);
    }
}

}  // namespace win32_test
