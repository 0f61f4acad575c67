// The application the monitor benchmark keeps on Windows: it sleeps for ten
// minutes and never ends by itself within a run, so it is never relaunched.
#include <windows.h>

int main() {
    ::Sleep(600 * 1000);
    return 0;
}
