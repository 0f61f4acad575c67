#include "win32_api.h"

#include "boltmender_app.h"
#include "wide_text.h"

// `commandLine` is the text after the program's name as the system passes it,
// unsplit: "-auto" is looked for in it as it stands.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    CBoltmenderApp app(ToUtf8(commandLine != nullptr ? commandLine : L""));
    app.InitInstance();
    return app.ExitCode();
}
