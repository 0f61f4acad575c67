#include <signal.h>

#include <QApplication>
#include <QStringList>
#include <iostream>
#include <optional>

#include "boltmender_app.h"
#include "desktop_identity.h"
#include "display_descriptors.h"
#include "information_option.h"
#include "platform/standard_descriptors.h"
#include "platform/termination_signals.h"
#include "window_activation.h"

int main(int argc, char* argv[]) {
    // Under a file-size limit the write that crosses it would end us at once,
    // leaving the program unwatched; ignored, the write fails (EFBIG) and is
    // reported like any other. The programs we start get the default back.
    ::signal(SIGXFSZ, SIG_IGN);
    // Before anything opens a file; nothing to tell if it fails, with no stderr.
    platform::OpenClosedStandardDescriptors();
    if (const std::optional<std::string> information = InformationRequested(argc, argv)) {
        std::cout << *information << std::flush;
        return std::cout ? 0 : 1;
    }
    // Before any thread is made. A failure is logged once the log is open.
    (void)platform::CatchTerminationSignals();
    // Before Qt's platform plugin takes it out of the environment.
    KeepLaunchToken();
    QtArguments qtArguments(argc, argv);
    std::optional<DrawingWithoutPassedDescriptors> drawing(std::in_place);
    QApplication application(qtArguments.Count(), qtArguments.Values());
    drawing.reset();
    SetDesktopIdentity();
    CBoltmenderApp app(qtArguments.ProgramArguments().join(' '));
    app.InitInstance();
    return app.ExitCode();
}
