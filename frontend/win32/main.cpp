#include "win32_api.h"

#include "boltmender_app.h"
#include "platform/utf16.h"

// `commandLine` is the text after the program's name as the system passes it,
// unsplit: "-auto" is looked for in it as it stands.
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    CBoltmenderApp app(platform::Utf8FromUtf16(commandLine != nullptr ? commandLine : L""));
    app.InitInstance();
    return app.ExitCode();
}
