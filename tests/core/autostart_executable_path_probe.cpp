// Writes ExecutablePath() to the file named by its one argument, so that a test
// can see what a copy of it reports from wherever the test put it.
#include <fstream>

#include "platform/executable_path.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    std::ofstream out(argv[1], std::ios::binary);
    out << platform::ExecutablePath();
    out.close();
    return out ? 0 : 1;
}
