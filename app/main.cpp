#include <QApplication>
#include <QStringList>

#include "boltmender_app.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CBoltmenderApp app(arguments.join(' '));
    app.InitInstance();
    return app.ExitCode();
}
