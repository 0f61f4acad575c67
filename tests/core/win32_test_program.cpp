// A small program for the Windows tests to start: it does what its arguments
// say, one step after another.
//   record <file>        appends its process id to <file>, one per line
//   sleep <ms>           sleeps that long
//   exit <code>          ends with that exit code
//   once <marker>        goes on the first time, when <marker> does not exist
//                        yet (and makes it); ends at once with 7 every time after
//   openlog <log> <out>  opens <log> as the log file is opened and writes to
//                        <out> how that went; ends with 0 when another writer
//                        held it, 1 when it opened, 2 on another failure
//   acp <out>            writes the ANSI code page's number to <out>
//   exepath <out>        writes its own path, as ExecutablePath finds it, to <out>
//   argument <out> <a>   writes the UTF-16 units of argument <a> to <out> as they came
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/executable_path.h"
#include "platform/text_file.h"
#include "platform/utf16.h"
#include "res/messages.h"

int wmain(int argc, wchar_t** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring step = argv[i];
        const auto next = [&]() -> std::wstring { return i + 1 < argc ? argv[++i] : L""; };
        const auto nextPath = [&] { return std::filesystem::path(next()); };
        if (step == L"record") {
            std::ofstream(nextPath(), std::ios::app) << ::GetCurrentProcessId() << "\n";
        } else if (step == L"sleep") {
            ::Sleep(static_cast<DWORD>(std::wcstoul(next().c_str(), nullptr, 10)));
        } else if (step == L"exit") {
            return static_cast<int>(std::wcstol(next().c_str(), nullptr, 10));
        } else if (step == L"once") {
            const std::wstring marker = next();
            if (::GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return 7;
            std::ofstream{std::filesystem::path(marker)};
        } else if (step == L"openlog") {
            const std::wstring log = next();
            std::ofstream out(nextPath(), std::ios::binary);
            platform::TextFile file;
            const std::optional<platform::Failure> failure =
                file.Open(platform::Utf8FromUtf16(log));
            if (!failure) {
                out << "opened";
                return 1;
            }
            out << DescribeFileError(*failure);
            return platform::HeldByAnotherWriter(*failure) ? 0 : 2;
        } else if (step == L"exepath") {
            std::ofstream(nextPath(), std::ios::binary) << platform::ExecutablePath().ValueOr({});
        } else if (step == L"argument") {
            std::ofstream out(nextPath(), std::ios::binary);
            const std::wstring argument = next();
            out.write(reinterpret_cast<const char*>(argument.data()),
                      static_cast<std::streamsize>(argument.size() * sizeof(wchar_t)));
        } else if (step == L"acp") {
            std::ofstream(nextPath()) << ::GetACP();
        } else {
            return 100;
        }
    }
    return 0;
}
