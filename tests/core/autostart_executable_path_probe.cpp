// Writes what ExecutablePath() gives, the path or "not found: <error>", to the
// file named by its first argument, so that a test can see what a copy of it
// reports from wherever the test put it. With a second argument, it first waits
// until that file exists, so that the test can replace or remove the probe's
// own file meanwhile; with a third, "save", it then also writes the autostart
// entry for that path, as a save with the box checked does.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/executable_path.h"
#include "platform/posix/autostart_entry.h"

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) return 2;
    if (argc >= 3) {
        while (!std::filesystem::exists(argv[2]))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const platform::Result<std::string> executable = platform::ExecutablePath();
    if (argc == 4 && std::string(argv[3]) == "save" && executable &&
        platform::WriteAutostartEntry("boltmender", *executable))
        return 1;
    std::ofstream out(argv[1], std::ios::binary);
    if (executable)
        out << *executable;
    else
        out << "not found: " << executable.Failure().code;
    out.close();
    return out ? 0 : 1;
}
