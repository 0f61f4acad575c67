// A program to be kept running: records its process id in a file, then either
// lives (sleeps for ten minutes) or, when run with "once" and it has run
// before, ends at once.
//   recorded_program RECORD_FILE [once]
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 64;
    const std::wstring record = argv[1];
    const bool once = argc > 2 && std::wstring(argv[2]) == L"once";
    const bool ranBefore = GetFileAttributesW(record.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (FILE* file = _wfopen(record.c_str(), L"a")) {
        std::fprintf(file, "%lu\n", GetCurrentProcessId());
        std::fclose(file);
    }
    if (once && ranBefore) return 0;
    Sleep(600 * 1000);
    return 0;
}
