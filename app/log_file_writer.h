// The log file as the event log writes it: the one-instance lock on its
// folder, the entries that could not be written kept until they can be, and
// one failure box at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/folder_lock.h"
#include "platform/pending_entries.h"
#include "platform/text_file.h"

class LogFileWriter {
  public:
    // Takes the lock on the folder the name leads into, then opens the file.
    // A lock held by another instance fails as the file in use would, with
    // the circumstance HeldByAnotherCopy. A file that could not be opened is
    // opened again by each Write.
    [[nodiscard]] std::optional<platform::Failure> Open(const std::string& fileName);
    // Whether this instance holds the folder's lock, whatever became of the file.
    bool HoldsFolder() const { return m_folderLock.IsHeld(); }

    // Writes what is still kept, in order, then the entry; the first that
    // cannot be written stops it and is kept with all after it (the oldest
    // dropped past the bound, a line saying how many written in their place).
    // The failure is returned to be shown, but not while a box of ours shows
    // one: then it is counted.
    [[nodiscard]] std::optional<platform::Failure> Write(std::string entry);

    // The failure box is to come later: until it has been shown, failures are
    // counted as while it is open.
    void HoldFailureBox();
    // Runs showBox (which shows the failure's box) as the one failure box;
    // returns how many writes failed while it was open or held.
    std::size_t WhileFailureBoxShown(const std::function<void()>& showBox);

    // The absolute folder of the log as it was when opened; empty when the
    // working folder could not be told.
    const std::string& Folder() const { return m_folder; }

    // The names of the folder lock held (platform::FolderLock::HeldNames).
    std::vector<std::string> HeldNames() const { return m_folderLock.HeldNames(); }

  private:
    std::optional<platform::Failure> WriteKeptEntries();

    platform::FolderLock m_folderLock;
    platform::TextFile m_file;
    platform::PendingEntries m_pending;
    std::string m_folder;
    std::string m_fileName;
    bool m_bFailureBoxShown = false;
    bool m_bFailureBoxHeld = false;
    std::size_t m_failuresWhileBoxShown = 0;
};
