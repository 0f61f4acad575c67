// The utility as it ships, but with timings short enough to relaunch a program
// thousands of times in a few minutes, and its log box already full, as after
// weeks of relaunches. A test program only: the shipped one has no way to
// change its timings. Built as Boltmender.exe in a folder of its own, so that
// its application name, and with it its profile, are the shipped program's.
#include "frontend/win32/boltmender_app.h"
#include "frontend/win32/boltmender_dlg.h"
#include "platform/win32/utf16.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

constexpr MonitorTimings kTimings{std::chrono::milliseconds(10), std::chrono::milliseconds(20)};

class ShortTimingsApp : public CBoltmenderApp {
  public:
    using CBoltmenderApp::CBoltmenderApp;

  protected:
    // From the first relaunch on, each new line makes the oldest go.
    void OnMainWindowStarted(CBoltmenderDlg& dlg) override {
        const std::string relaunched = "23/12/26 00.00.00 - " +
                                       LoadResourceString(IDS_TERMINATION_DETECTED) +
                                       LoadResourceString(IDS_RESTARTED) + "\r\n";
        for (int i = 0; i < kEventLogMaxLines; ++i) dlg.AppendToLogBox(relaunched);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
    ShortTimingsApp app(platform::Utf8FromUtf16(commandLine != nullptr ? commandLine : L""),
                        kTimings);
    app.InitInstance();
    return app.ExitCode();
}
