/*
 * Reads this process's descriptor count, thread count and resident memory from /proc.
 */
#include "measure/process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace measure {

namespace fs = std::filesystem;

int CountOpenFds() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count - 1;  // the iterator's own descriptor
}

int CountThreads() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/task")) ++count;
    return count;
}

long ResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The prefix is 6 characters long; stol skips the blanks after it and stops at the unit,
        // so "VmRSS:   5120 kB" gives 5120.
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    }
    return -1;
}

}  // namespace measure
