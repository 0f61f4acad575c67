#include "script_file.h"

#include <cstdio>
#include <fstream>

bool WriteScriptFile(const char* path, std::string_view text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(text.data(), std::streamsize(text.size()));
    file.close();
    if (file) return true;
    std::fprintf(stderr, "cannot write %s\n", path);
    // A half-written script must not pass for a complete one at the next build.
    std::remove(path);
    return false;
}
