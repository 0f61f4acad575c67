// The event log: entries in the log box and, at once, in the log file.
#include <QScrollBar>
#include <QTextCursor>

#include "boltmender_dlg.h"
#include "log_box_lines.h"
#include "message_box.h"
#include "platform/local_timestamp.h"
#include "platform/message_format.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

// CR LF is one line break in the box; a lone CR or LF breaks the line too.
QString ForDisplay(const std::string& text) {
    QString shown = QString::fromStdString(text);
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

}  // namespace

const char* const CBoltmenderDlg::kLogFileName = "Boltmender.log";

bool CBoltmenderDlg::OpenLogFile() {
    std::optional<platform::FileError> failure = m_logFile.Open(kLogFileName);
    if (!failure) return true;
    ReportFileError(*failure);
    return false;
}

void CBoltmenderDlg::LogEvent(const std::string& message) {
    const std::string line = EventLogEntryText(platform::LocalTimestampNow(), message);
    AppendToEventLog(line);
    WriteToLogFile(line);
}

void CBoltmenderDlg::LogError(const std::string& errorText) {
    const std::string entry =
        platform::FormatInsert(LoadResourceString(IDS_ERROR_ENTRY), {errorText});
    AppendToEventLog(entry);
    WriteToLogFile(entry);
}

void CBoltmenderDlg::AppendToEventLog(std::string text) {
    // Appending at the end costs the entry, not the whole log, and looks the
    // same as setting the whole text anew.
    QScrollBar* scrollBar = m_editEventLog->verticalScrollBar();
    const bool followingTheEnd = scrollBar->value() == scrollBar->maximum();
    QTextCursor cursor(m_editEventLog->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(CutOverlongLines(ForDisplay(text)));
    // The newest entry stays in view unless the user has scrolled up to read.
    if (followingTheEnd) scrollBar->setValue(scrollBar->maximum());
}

void CBoltmenderDlg::WriteToLogFile(std::string text) {
    if (std::optional<platform::FileError> failure = m_logFile.WriteString(text)) {
        ReportFileError(*failure);
    }
}

void CBoltmenderDlg::ReportFileError(const platform::FileError& failure) {
    AppMessageBox(isVisible() ? this : nullptr, QString::fromStdString(DescribeFileError(failure)),
                  MessageIcon::Warning, MessageButtons::Ok);
}
