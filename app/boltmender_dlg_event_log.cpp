// The event log: entries in the log box and, at once, in the log file.
#include "boltmender_dlg.h"
#include "event_log_bound.h"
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

void CBoltmenderDlg::LogEvent(const std::string& message) { LogEvent(message, std::time(nullptr)); }

void CBoltmenderDlg::LogEvent(const std::string& message, std::time_t when) {
    const std::string line = EventLogEntryText(platform::LocalTimestamp(when), message);
    AppendToEventLog(line);
    WriteToLogFile(line);
}

void CBoltmenderDlg::LogError(const std::string& errorText) {
    std::string entry = platform::FormatInsert(LoadResourceString(IDS_ERROR_ENTRY), {errorText});
    // The system's descriptions bring their own line end; a text without one
    // would glue the next entry onto its line. A closing CR only lacks its LF.
    if (entry.empty() || entry.back() != '\n') entry += entry.ends_with('\r') ? "\n" : "\r\n";
    AppendToEventLog(entry);
    WriteToLogFile(entry);
}

void CBoltmenderDlg::AppendToEventLog(std::string text) {
    // Composed once, not with every entry.
    static const QString notice = QString::fromStdString(
        ComposeMessage(MessageId::OlderEntriesNotice, {CBoltmenderDlg::kLogFileName}));
    AppendBounded(*m_editEventLog, CutOverlongLines(ForDisplay(text)), notice);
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
