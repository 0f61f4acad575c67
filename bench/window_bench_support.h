// What the benchmarks that drive the real main window share: a profile, log
// file and runtime folder of their own, Qt's offscreen platform, and message
// boxes that wait for no one.
#pragma once

#include <QApplication>
#include <filesystem>
#include <string>

#include "bench_support.h"

namespace bench_support {

// Made before the QApplication: chooses Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise, and points the profile and the runtime
// folder into a scratch folder whose "work" becomes the working folder, where
// the log file goes. The user's own profile and log are never touched.
class WindowScratch {
  public:
    explicit WindowScratch(const std::string& prefix);
    std::filesystem::path WorkFolder() const { return m_folder / "work"; }

  private:
    ScratchFolder m_folder;
};

// The application object under the organization the profile is kept for. A
// message box would wait for a user who is not there; what it says goes to
// stderr instead.
class WindowApplication {
  public:
    WindowApplication(int& argc, char** argv);

  private:
    QApplication m_application;
};

}  // namespace bench_support
