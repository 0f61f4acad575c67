#include "measure/process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

namespace {

// The KiB of the line that starts with `key` in a /proc file of "Key: N kB" lines.
long FieldKiB(const char* file, std::string_view key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(key)) return std::stol(line.substr(key.size()));
    }
    return -1;
}

}  // namespace

long ResidentKiB() { return FieldKiB("/proc/self/status", "VmRSS:"); }

MemoryUsage ReadMemoryUsage() {
    MemoryUsage usage;
    usage.vmRssKiB = ResidentKiB();
    usage.rssAnonKiB = FieldKiB("/proc/self/status", "RssAnon:");
    usage.pssKiB = FieldKiB("/proc/self/smaps_rollup", "Pss:");
    const long clean = FieldKiB("/proc/self/smaps_rollup", "Private_Clean:");
    const long dirty = FieldKiB("/proc/self/smaps_rollup", "Private_Dirty:");
    if (clean >= 0 && dirty >= 0) usage.ussKiB = clean + dirty;
    return usage;
}

}  // namespace measure
