// The log file: a text file written the way a text-mode stdio stream would
// write it, but with every write handed to the system at once.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "unique_fd.h"

namespace platform {

struct FileError {
    enum class Operation { Open, Write };
    Operation operation;
    int error;             // errno of the cause
    std::string fileName;  // as given to Open
    // For an Open: the absolute path of the folder the name leads into; empty
    // when the working folder cannot be told.
    std::string folder = {};
};

// Whether an Open failed only because another writer holds the file's lock.
bool HeldByAnotherWriter(const FileError& failure);

class TextFile {
  public:
    TextFile() = default;
    TextFile(TextFile&&) noexcept = default;
    TextFile& operator=(TextFile&&) noexcept = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile();

    // Opens the file for appending, creating it when missing and keeping what
    // it holds, and locks it so that no other writer shares it; readers still
    // can. A file already open here is closed first, so a failure leaves
    // nothing open.
    [[nodiscard]] std::optional<FileError> Open(const std::string& fileName);
    bool IsOpen() const { return m_fd.IsValid(); }

    // Appends the text with every LF stored as CR LF, even one that follows a
    // CR. A failure leaves the file open; the next write tries again.
    [[nodiscard]] std::optional<FileError> WriteString(std::string_view text);

    void Close();

  private:
    UniqueFd m_fd;
    std::string m_fileName;  // kept after a failed Open or a Close, to name it in errors
};

}  // namespace platform
