#include "platform/text_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <utility>

#include "platform/posix/write_all.h"

namespace platform {

namespace {

bool SameFile(const struct stat& first, const struct stat& second) {
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool SameFile(int firstFd, int secondFd) {
    struct stat first {};
    struct stat second {};
    return ::fstat(firstFd, &first) == 0 && ::fstat(secondFd, &second) == 0 &&
           SameFile(first, second);
}

std::string AbsolutePath(const std::string& fileName) {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(fileName, error);
    if (error) return {};
    return path.lexically_normal().string();
}

}  // namespace

std::string FolderOfFile(const std::string& fileName) {
    const std::string path = AbsolutePath(fileName);
    return path.empty() ? path : std::filesystem::path(path).parent_path().string();
}

bool HeldByAnotherWriter(const Failure& failure) {
    // EWOULDBLOCK and EAGAIN are one number on Linux but need not be elsewhere.
    return failure.attempted == Operation::Open &&
           (failure.code == EWOULDBLOCK || failure.code == EAGAIN);
}

TextFile::~TextFile() { Close(); }

bool TextFile::IsOpen() const { return m_fd.IsValid(); }

std::optional<Failure> TextFile::Open(const std::string& fileName) {
    // Closed before the new open, or reopening the same file would fail on our own lock.
    Close();
    m_fileName = fileName;
    m_path = AbsolutePath(fileName);
    m_folder = m_path.empty() ? m_path : std::filesystem::path(m_path).parent_path().string();
    if (m_path.empty()) m_path = fileName;
    return OpenByName();
}

std::optional<Failure> TextFile::OpenByName() {
    const auto failure = [&](int error) {
        return Failure{Operation::Open, error, m_fileName, Circumstance::None, m_folder};
    };

    const auto notARegularFile = [&] {
        return Failure{Operation::Open, 0, m_fileName, Circumstance::NotARegularFile, m_folder};
    };

    // Close-on-exec: the monitored application must not inherit the log, nor
    // hold its lock after we have closed it. Not blocking: a FIFO would wait
    // for a reader, before any window is up. No terminal is to become ours.
    UniqueFd fd;
    do {
        fd.Reset(::open(m_path.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666));
    } while (!fd.IsValid() && errno == EINTR);
    if (!fd.IsValid()) {
        // A FIFO without a reader, or a socket, refuses a non-blocking open.
        const int error = errno;
        struct stat named {};
        if (error == ENXIO && ::stat(m_path.c_str(), &named) == 0 && !S_ISREG(named.st_mode))
            return notARegularFile();
        return failure(error);
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) return failure(errno);
    if (!S_ISREG(opened.st_mode)) return notARegularFile();
    // The writes block again, as a regular file never makes them wait.
    const int flags = ::fcntl(fd.Get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failure(errno);
    // The file we hold already: our own lock would refuse the new descriptor.
    if (m_fd.IsValid() && SameFile(m_fd.Get(), fd.Get())) return std::nullopt;

    // An advisory lock keeps a second instance from interleaving its entries
    // with ours; it binds only those who ask for it, so readers are not kept out.
    int locked;
    do {
        locked = ::flock(fd.Get(), LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) return failure(errno);

    m_fd = std::move(fd);
    // Whatever was cut short, it was in the file held before.
    m_bEndsInsideAnEntry = false;
    return std::nullopt;
}

bool TextFile::NameLeadsToOpenFile() const {
    struct stat open {};
    // What cannot be looked at is written to as it is.
    if (::fstat(m_fd.Get(), &open) != 0) return true;
    if (open.st_nlink == 0) return false;
    struct stat named {};
    if (::stat(m_path.c_str(), &named) != 0) return false;
    return SameFile(named, open);
}

std::optional<Failure> TextFile::PrepareWrite() {
    if (!IsOpen())
        return Failure{Operation::Write, EBADF, m_fileName, Circumstance::None, m_folder};
    // Entries written to a file without a name are lost to every reader, and
    // the lock on it no longer keeps a second instance out of the folder.
    // Until the name can be opened again, the old file is kept so that the
    // next entry tries again.
    if (!NameLeadsToOpenFile()) return OpenByName();
    return std::nullopt;
}

std::string TextFile::StoredText(std::string_view text) { return std::string(text); }

int TextFile::WriteBytes(std::string_view bytes, std::size_t& written) {
    return WriteAll(m_fd.Get(), bytes, &written);
}

void TextFile::Close() { m_fd.Reset(); }

}  // namespace platform
