// Writes the resource script of the Windows build: resource_script_writer <script> <icon file>.
#include <cstdio>
#include <exception>
#include <sstream>

#include "resource_script.h"
#include "script_file.h"

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong arguments, 1 for a failure, 0 once written.
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <script> <icon file>\n", argv[0]);
        return 2;
    }
    // Built in memory first, so that a style or kind with no name throws before the output file is
    // touched.
    std::ostringstream script;
    try {
        WriteResourceScript(script, DialogTemplates(), StringTableEntries(), argv[2]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return WriteScriptFile(argv[1], script.str()) ? 0 : 1;
}
