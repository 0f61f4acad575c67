// The application the monitor benchmark keeps: it sleeps for ten minutes, so
// it never ends by itself within a run. Given a file, it first appends a line
// to it: its process id and the moment it began to run on the steady clock,
// which all processes of the machine share, so that the benchmark can time a
// relaunch to the replacement's own start.
#include <chrono>
#include <cstdio>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

int main(int argc, char** argv) {
    const long long began = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count();
    if (argc > 1) {
#ifdef _WIN32
        const unsigned long id = ::GetCurrentProcessId();
#else
        const unsigned long id = static_cast<unsigned long>(::getpid());
#endif
        if (std::FILE* record = std::fopen(argv[1], "a")) {
            std::fprintf(record, "%lu %lld\n", id, began);
            std::fclose(record);
        }
    }
#ifdef _WIN32
    ::Sleep(600 * 1000);
#else
    ::sleep(600);
#endif
    return 0;
}
