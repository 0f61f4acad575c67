#include "log_file_writer.h"

#include <ctime>
#include <utility>

#include "platform/local_timestamp.h"
#include "res/messages.h"

std::optional<platform::Failure> LogFileWriter::Open(const std::string& fileName) {
    m_fileName = fileName;
    m_folder = platform::FolderOfFile(fileName);
    // Before the file, and on the folder, so that a log rotated away or made
    // again by another program never lets a second instance in. A lock that
    // cannot be had for another reason (a file system without locks) leaves
    // the log's own lock to keep the rule.
    if (const std::optional<platform::Failure> locked =
            m_folderLock.Acquire(m_folder.empty() ? "." : m_folder);
        locked && platform::FolderLock::HeldElsewhere(*locked)) {
        // Reported as an Open of the log, which is what the user asked for.
        return platform::Failure{platform::Operation::Open, locked->code, fileName,
                                 platform::Circumstance::HeldByAnotherCopy, m_folder};
    }
    return m_file.Open(fileName);
}

std::optional<platform::Failure> LogFileWriter::Write(std::string entry) {
    m_pending.Add(std::move(entry));
    // A folder removed and made again is held anew with the file made there.
    if (!m_folder.empty()) m_folderLock.Follow(m_folder);
    std::optional<platform::Failure> failure;
    // A log that could not be opened at the start is tried again with each entry.
    if (!m_file.IsOpen() && !m_fileName.empty()) failure = m_file.Open(m_fileName);
    if (!failure) failure = WriteKeptEntries();
    if (failure && (m_bFailureBoxShown || m_bFailureBoxHeld)) {
        ++m_failuresWhileBoxShown;
        return std::nullopt;
    }
    return failure;
}

std::optional<platform::Failure> LogFileWriter::WriteKeptEntries() {
    if (const std::size_t dropped = m_pending.Dropped(); dropped > 0) {
        const std::string line = EventLogEntryText(
            platform::LocalTimestamp(std::time(nullptr)),
            ComposeMessage(MessageId::LogEntriesDropped, {std::to_string(dropped)}));
        if (std::optional<platform::Failure> failure = m_file.WriteString(line)) return failure;
        m_pending.ClearDropped();
    }
    while (!m_pending.Empty()) {
        if (std::optional<platform::Failure> failure = m_file.WriteString(m_pending.Oldest()))
            return failure;
        m_pending.RemoveOldest();
    }
    return std::nullopt;
}

void LogFileWriter::HoldFailureBox() {
    if (m_bFailureBoxShown || std::exchange(m_bFailureBoxHeld, true)) return;
    m_failuresWhileBoxShown = 0;
}

std::size_t LogFileWriter::WhileFailureBoxShown(const std::function<void()>& showBox) {
    // Nested: a box under way already counts what comes.
    if (m_bFailureBoxShown) {
        ++m_failuresWhileBoxShown;
        return 0;
    }
    // A box that was held has counted since.
    if (!std::exchange(m_bFailureBoxHeld, false)) m_failuresWhileBoxShown = 0;
    m_bFailureBoxShown = true;
    showBox();
    m_bFailureBoxShown = false;
    return std::exchange(m_failuresWhileBoxShown, 0);
}
