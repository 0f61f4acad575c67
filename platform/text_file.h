// The log file: a text file written the way a text-mode stdio stream would
// write it, but with every write handed to the system at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#ifdef _WIN32
#include "platform/win32/unique_handle.h"
#else
#include "platform/posix/unique_fd.h"
#endif
#include "platform/failure.h"

namespace platform {

// A file's failures are an Open or a Write, on the name as given to Open,
// with the folder it leads into as it was when the file was opened; a file
// opened, or found by its name, as something other than a regular file is
// NotARegularFile.

// The absolute path of the folder that fileName (UTF-8) leads into from the
// working folder; empty when the working folder cannot be told.
std::string FolderOfFile(const std::string& fileName);

// Whether an Open failed only because another writer holds the file (its lock
// on POSIX, its deny-write sharing on Windows) or, reported as an Open of the
// log, its folder's lock (FolderLock).
bool HeldByAnotherWriter(const Failure& failure);

class TextFile {
  public:
    TextFile() = default;
    TextFile(TextFile&&) noexcept = default;
    TextFile& operator=(TextFile&&) noexcept = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    // Opens the file (its name in UTF-8) for appending, creating it when
    // missing and keeping what it holds, so that no other writer shares it;
    // readers still can. The name is made absolute here, once: the file is
    // opened again by that path, even after the working folder has gone.
    // Anything but a regular file is refused, without waiting for a reader or
    // a device. A file already open here is closed first, so a failure leaves
    // nothing open.
    [[nodiscard]] std::optional<Failure> Open(const std::string& fileName);
    bool IsOpen() const;

    // Appends the text (UTF-8; on Windows stored in the ANSI code page) with
    // every LF stored as CR LF, even one that follows a CR. A failure leaves
    // the file open; the next write tries again, and after a write that was
    // cut short it starts with a line end of its own. On POSIX, when the name
    // no longer leads to the open file (removed, or renamed and perhaps
    // replaced), the file of that name is opened again first, as Open does; a
    // failure to do so is returned as an open failure and the write is not
    // made. Windows keeps an open file from being removed or renamed.
    [[nodiscard]] std::optional<Failure> WriteString(std::string_view text);

    void Close();

  private:
    // The system's part of a write. What keeps it from being made: a file not
    // open, or on POSIX a name that no longer leads to it and cannot be opened
    // again.
    std::optional<Failure> PrepareWrite();
    // The text in the file's encoding: as given on POSIX, in the ANSI code
    // page on Windows.
    static std::string StoredText(std::string_view text);
    // Hands all the bytes to the system; 0 or its error code, with how many
    // went out before it.
    int WriteBytes(std::string_view bytes, std::size_t& written);

#ifdef _WIN32
    UniqueHandle m_file;
#else
    // Opens m_fileName into m_fd; on failure m_fd is left as it was.
    std::optional<Failure> OpenByName();
    bool NameLeadsToOpenFile() const;

    UniqueFd m_fd;
#endif
    std::string m_fileName;  // kept after a failed Open or a Close, to name it in errors
    std::string m_path;      // absolute, or as given when the working folder could not be told
    std::string m_folder;    // of m_path, to name it in errors
    bool m_bEndsInsideAnEntry = false;  // a write was cut short and nothing has ended its line
};

}  // namespace platform
