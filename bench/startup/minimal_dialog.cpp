// The yardstick for the utility's start-up time and memory: the least a Qt
// Widgets program needs for a comparable dialog, with nothing of its own.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Minimal Dialog"));
    // The layouts and widgets belong to the dialog, which deletes them.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLineEdit(&dialog));
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    for (const char* text : {"Start", "Stop", "Browse...", "Save"}) {
        buttons->addWidget(new QPushButton(QString::fromLatin1(text), &dialog));
    }
    auto* log = new QPlainTextEdit(&dialog);
    log->setReadOnly(true);
    layout->addWidget(log);
    // About the utility's size, so that both have as many pixels to paint.
    dialog.resize(522, 510);
    // A parentless dialog that is only shown, not exec()'d, would otherwise
    // leave the event loop running after Escape has hidden it.
    QObject::connect(&dialog, &QDialog::finished, &application, &QApplication::quit);
    dialog.show();
    return application.exec();
}
