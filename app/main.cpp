#include <QApplication>
#include <QStringList>

#include "boltmender_app.h"
#include "platform/standard_descriptors.h"

int main(int argc, char* argv[]) {
    // Before anything opens a file; nothing to tell if it fails, with no stderr.
    platform::OpenClosedStandardDescriptors();
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CBoltmenderApp app(arguments.join(' '));
    app.InitInstance();
    return app.ExitCode();
}
