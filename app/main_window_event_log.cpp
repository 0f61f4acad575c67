// The event log: entries in the log box and, at once, in the log file.
#include "main_window_logic.h"
#include "platform/local_timestamp.h"
#include "platform/message_format.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"

const char* const MainWindowLogic::kLogFileName = "Boltmender.log";

bool MainWindowLogic::OpenLogFile(const std::string& fileName) {
    std::optional<platform::Failure> failure = m_logFile.Open(fileName);
    if (!failure) return true;
    if (failure->circumstance == platform::Circumstance::HeldByAnotherCopy) {
        m_bHandedOver = HandOverToRunningCopy(*failure);
        return false;
    }
    // At logon nobody may be there to fix the log, and the program is not to
    // stay down for it: it is started all the same, the entries are kept
    // until the log can be written, and the box follows. Not when another
    // writer holds the log, nor when no other instance could be kept out.
    if (HasAutoSwitch() && m_logFile.HoldsFolder() && !platform::HeldByAnotherWriter(*failure)) {
        ReportLogWriteFailure(*failure);
        return true;
    }
    ReportFileError(*failure);
    return false;
}

void MainWindowLogic::LogEvent(const std::string& message) {
    LogEvent(message, std::time(nullptr));
}

void MainWindowLogic::LogEvent(const std::string& message, std::time_t when) {
    const std::string line = EventLogEntryText(platform::LocalTimestamp(when), message);
    AppendToEventLog(line);
    WriteToLogFile(line);
}

void MainWindowLogic::LogError(const std::string& errorText) {
    std::string entry = platform::FormatInsert(LoadResourceString(IDS_ERROR_ENTRY), {errorText});
    // The system's descriptions bring their own line end; a text without one
    // would glue the next entry onto its line. A closing CR only lacks its LF.
    if (entry.empty() || entry.back() != '\n') entry += entry.ends_with('\r') ? "\n" : "\r\n";
    AppendToEventLog(entry);
    WriteToLogFile(entry);
}

void MainWindowLogic::AppendToEventLog(const std::string& text) {
    // Composed once, not with every entry.
    static const std::string notice = ComposeMessage(MessageId::OlderEntriesNotice, {kLogFileName});
    m_view.AppendToLogBox(text, m_logBoxLines.Add(text), notice);
}

void MainWindowLogic::WriteToLogFile(const std::string& text) {
    if (std::optional<platform::Failure> failure = m_logFile.Write(text)) {
        ReportLogWriteFailure(*failure);
    }
}

void MainWindowLogic::ReportLogWriteFailure(const platform::Failure& failure) {
    // Never holds back a start, a relaunch's handling or a stop, nor comes
    // over another box of ours: it waits until no command, box or loop of
    // ours is open; the failures meanwhile are counted as while it is open.
    if (m_loops.IsModalOpen()) {
        if (!m_deferredLogFailure) m_deferredLogFailure = failure;
        m_logFile.HoldFailureBox();
        return;
    }
    ShowLogFailureBox(failure);
}

void MainWindowLogic::ShowLogFailureBox(const platform::Failure& failure) {
    // One box at a time, however many entries fail while it is open.
    const std::size_t unshown = m_logFile.WhileFailureBoxShown([&] { ReportFileError(failure); });
    if (unshown == 0) return;
    const std::string line = EventLogEntryText(
        platform::LocalTimestamp(std::time(nullptr)),
        ComposeMessage(MessageId::LogFailuresWhileBoxShown, {std::to_string(unshown)}));
    AppendToEventLog(line);
    // Kept with the rest when it cannot be written either; its own failure
    // waits for the next entry's box.
    (void)m_logFile.Write(line);
}

void MainWindowLogic::ReportFileError(const platform::Failure& failure) {
    ShowMessageBox(DescribeFileError(failure), MessageIcon::Warning, MessageButtons::Ok);
}
