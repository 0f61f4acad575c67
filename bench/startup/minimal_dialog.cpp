// The yardstick for the utility's start-up time and memory: the least a Qt
// Widgets program needs for a dialog with the utility's controls, each of
// Qt's own kind, with nothing of its own.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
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
    auto* settings = new QGroupBox(QStringLiteral("Settings"), &dialog);
    auto* grid = new QGridLayout(settings);
    grid->addWidget(new QLabel(QStringLiteral("Command line:"), settings), 0, 0);
    grid->addWidget(new QLineEdit(settings), 1, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Browse..."), settings), 1, 1);
    grid->addWidget(new QCheckBox(QStringLiteral("Run when I log in"), settings), 2, 0);
    grid->addWidget(new QPushButton(QStringLiteral("Save settings"), settings), 2, 1);
    layout->addWidget(settings);
    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    for (const char* text : {"Start and monitor", "Stop monitoring"}) {
        buttons->addWidget(new QPushButton(QString::fromLatin1(text), &dialog));
    }
    buttons->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Event log:"), &dialog));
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
