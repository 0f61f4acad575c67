/*
 * Adds the desktop entry's name to Qt's arguments, and hides that addition from the program's own
 * parsing.
 */
#include "desktop_identity.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "res/desktop_entry_id.h"

QtArguments::QtArguments(int argc, char* argv[]) : m_entryName(kDesktopEntryId) {
    m_values.assign(argv, argv + argc);
    // Last, so that it wins over a "-name" among the program's own arguments.
    m_values.push_back(m_nameOption.data());
    // Points into the member string's own buffer, so the strings must stay unchanged while Qt
    // holds the array.
    m_values.push_back(m_entryName.data());
    // Counted before the terminating null: argc 1 gives a count of 3 and four elements.
    m_count = static_cast<int>(m_values.size());
    m_values.push_back(nullptr);
}

QStringList QtArguments::ProgramArguments() const {
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    const QStringList added = {QString::fromStdString(m_nameOption),
                               QString::fromStdString(m_entryName)};
    // Only a trailing pair that matches exactly is cut; an earlier "-name" stays.
    if (arguments.size() >= 2 && arguments.mid(arguments.size() - 2) == added)
        arguments.resize(arguments.size() - 2);
    return arguments;
}

void SetDesktopIdentity() { QGuiApplication::setDesktopFileName(QString(kDesktopEntryId)); }
