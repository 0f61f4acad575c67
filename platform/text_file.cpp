#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/write_all.h"

namespace platform {

namespace {

// The translation of a text-mode stream, byte for byte, as readers of the log
// expect it: an LF that already follows a CR still gains one of its own.
std::string TextModeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() +
                  static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

std::string FolderOf(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    if (error) return {};
    return path.lexically_normal().parent_path().string();
}

}  // namespace

bool HeldByAnotherWriter(const FileError& failure) {
    // EWOULDBLOCK and EAGAIN are one number on Linux but need not be elsewhere.
    return failure.operation == FileError::Operation::Open &&
           (failure.error == EWOULDBLOCK || failure.error == EAGAIN);
}

TextFile::~TextFile() { Close(); }

std::optional<FileError> TextFile::Open(const std::string& fileName) {
    // Closed before the new open, or reopening the same file would fail on our own lock.
    Close();
    m_fileName = fileName;
    const auto failure = [&](int error) {
        return FileError{FileError::Operation::Open, error, fileName, FolderOf(fileName)};
    };

    // Close-on-exec: the monitored application must not inherit the log, nor
    // hold its lock after we have closed it.
    UniqueFd fd;
    do {
        fd.Reset(::open(fileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
    } while (!fd.IsValid() && errno == EINTR);
    if (!fd.IsValid()) return failure(errno);

    // An advisory lock keeps a second instance from interleaving its entries
    // with ours; it binds only those who ask for it, so readers are not kept out.
    int locked;
    do {
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return failure(errno);

    m_fd = std::move(fd);
    return std::nullopt;
}

std::optional<FileError> TextFile::WriteString(std::string_view text) {
    const auto failure = [&](int error) {
        return FileError{FileError::Operation::Write, error, m_fileName};
    };
    if (!IsOpen()) return failure(EBADF);

    // One write for the whole text, and no buffer of ours: what a call has
    // written is in the file even if the process is killed right after.
    if (const int error = WriteAll(m_fd.Get(), TextModeBytes(text)); error != 0) {
        return failure(error);
    }
    return std::nullopt;
}

void TextFile::Close() { m_fd.Reset(); }

}  // namespace platform
