// Writes the test's resource script of awkward texts: awkward_texts_script <script>.
#include <cstdio>
#include <sstream>

#include "awkward_texts.h"
#include "res/generator/resource_script.h"
#include "res/generator/script_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <script>\n", argv[0]);
        return 2;
    }
    std::ostringstream script;
    WriteScriptPreamble(script);
    // The program's own language, which the test expects of every resource.
    script << "#include <windows.h>\nLANGUAGE LANG_ITALIAN, SUBLANG_ITALIAN\n\n";
    WriteStringTable(script, kAwkwardTexts);
    return WriteScriptFile(argv[1], script.str()) ? 0 : 1;
}
