// The event log: entries in the log box and, at once, in the log file.
#include "boltmender_dlg.h"
#include "event_log_bound.h"
#include "message_box.h"
#include "platform/local_timestamp.h"
#include "platform/message_format.h"
#include "res/event_log_texts.h"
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
    const std::string line =
        platform::LocalTimestampNow() + platform::FormatPrintf(" - %s\r\n", {message});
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
    AppendBounded(*m_editEventLog, ForDisplay(text), QString::fromUtf8(OlderEntriesNotice()));
}

void CBoltmenderDlg::WriteToLogFile(std::string text) {
    if (std::optional<platform::FileError> failure = m_logFile.WriteString(text)) {
        ReportFileError(*failure);
    }
}

void CBoltmenderDlg::ReportFileError(const platform::FileError& failure) {
    AppMessageBox(isVisible() ? this : nullptr,
                  QString::fromStdString(platform::DescribeFileError(failure)),
                  MessageIcon::Warning, MessageButtons::Ok);
}
