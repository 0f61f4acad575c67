// How the desktop tells that a window belongs to the menu entry: the Wayland
// application id and the X11 window class both carry the entry's name.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

// The arguments for QApplication: the program's own, then "-name <entry name>",
// from which Qt's X11 platform names every window's WM_CLASS (and which it
// takes out again). The class part of WM_CLASS stays the application name,
// which also names the settings.
class QtArguments {
  public:
    QtArguments(int argc, char* argv[]);
    QtArguments(const QtArguments&) = delete;
    QtArguments& operator=(const QtArguments&) = delete;

    // Qt keeps both for the life of the application.
    int& Count() { return m_count; }
    char** Values() { return m_values.data(); }

    // QCoreApplication::arguments() without the program's name and without the
    // option added here, which platforms other than X11 leave in.
    QStringList ProgramArguments() const;

  private:
    std::string m_nameOption = "-name";
    std::string m_entryName;
    std::vector<char*> m_values;
    int m_count = 0;
};

// The Wayland application id (and what Qt tells other desktop services).
void SetDesktopIdentity();
