/*
 * Prepares a process to run the real main window unattended: environment and folders first, then
 * the application object, since Qt picks its platform while that is constructed.
 */
#include "window_bench_support.h"

#include <stdlib.h>

#include <cstdio>

#include "frontend/qt/message_box.h"

namespace bench_support {

namespace fs = std::filesystem;

// The last setenv argument decides which value wins: 1 replaces an inherited one, 0 keeps it.
WindowScratch::WindowScratch(const std::string& prefix) : m_folder(prefix) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    fs::create_directories(m_folder / "config");
    fs::create_directories(m_folder / "work");
    fs::create_directories(m_folder / "runtime");
    fs::permissions(m_folder / "runtime", fs::perms::owner_all);
    ::setenv("XDG_CONFIG_HOME", (m_folder / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (m_folder / "runtime").c_str(), 0);
    fs::current_path(m_folder / "work");
}

WindowApplication::WindowApplication(int& argc, char** argv) : m_application(argc, argv) {
    QCoreApplication::setOrganizationName(QStringLiteral("Fenwyk"));
    // Every box is answered Ok, whichever buttons it offers.
    SetMessageBoxHook([](const MessageBoxRequest& request) {
        std::fprintf(stderr, "message box: %s\n", qPrintable(request.text));
        return MessageAnswer::Ok;
    });
}

}  // namespace bench_support
