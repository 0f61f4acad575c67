#include <QApplication>
#include <QStringList>
#include <iostream>

#include "boltmender_app.h"
#include "information_option.h"

int main(int argc, char* argv[]) {
    if (const std::optional<std::string> information = InformationRequested(argc, argv)) {
        std::cout << *information << std::flush;
        return std::cout ? 0 : 1;
    }
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    CBoltmenderApp app(arguments.join(' '));
    app.InitInstance();
    return app.ExitCode();
}
