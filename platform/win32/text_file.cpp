#include "platform/text_file.h"

#include <windows.h>

#include <climits>

#include "platform/utf16.h"

namespace platform {

namespace {

// The full path, and where its file name begins in it; empty when it cannot be formed.
std::wstring FullPath(const std::string& fileName, std::size_t& namePart) {
    const std::wstring name = Utf16FromUtf8(fileName);
    DWORD size = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    wchar_t* namePointer = nullptr;
    size = ::GetFullPathNameW(name.c_str(), size, full.data(), &namePointer);
    if (size == 0 || size >= full.size()) return {};
    full.resize(size);
    namePart = namePointer != nullptr ? static_cast<std::size_t>(namePointer - full.data()) : size;
    return full;
}

}  // namespace

std::string FolderOfFile(const std::string& fileName) {
    std::size_t namePart = 0;
    std::wstring full = FullPath(fileName, namePart);
    if (full.empty()) return {};
    full.resize(namePart);
    // The folder without its closing separator, but a drive's root keeps it.
    if (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    return Utf8FromUtf16(full);
}

bool HeldByAnotherWriter(const Failure& failure) {
    return failure.attempted == Operation::Open && failure.code == ERROR_SHARING_VIOLATION;
}

TextFile::~TextFile() { Close(); }

bool TextFile::IsOpen() const { return m_file.IsValid(); }

std::optional<Failure> TextFile::Open(const std::string& fileName) {
    // Closed first, or reopening the same file would fail on our own sharing.
    Close();
    m_fileName = fileName;
    m_bEndsInsideAnEntry = false;
    std::size_t namePart = 0;
    const std::wstring full = FullPath(fileName, namePart);
    m_path = full.empty() ? fileName : Utf8FromUtf16(full);
    m_folder = FolderOfFile(fileName);
    const auto failure = [&](int error) {
        return Failure{Operation::Open, error, m_fileName, Circumstance::None, m_folder};
    };
    // Appending only, readers welcome, no second writer: the deny-write
    // sharing keeps a second instance from interleaving its entries with ours.
    // The handle is not inherited by the programs we start.
    UniqueHandle file(::CreateFileW(Utf16FromUtf8(m_path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                    nullptr));
    if (!file.IsValid()) return failure(static_cast<int>(::GetLastError()));
    // A console, a pipe or a device could block us or swallow entries.
    if (::GetFileType(file.Get()) != FILE_TYPE_DISK) {
        return Failure{Operation::Open, 0, m_fileName, Circumstance::NotARegularFile, m_folder};
    }
    m_file = std::move(file);
    return std::nullopt;
}

std::optional<Failure> TextFile::PrepareWrite() {
    if (!IsOpen())
        return Failure{Operation::Write, ERROR_INVALID_HANDLE, m_fileName, Circumstance::None,
                       m_folder};
    return std::nullopt;
}

std::string TextFile::StoredText(std::string_view text) { return AnsiFromUtf8(text); }

int TextFile::WriteBytes(std::string_view bytes, std::size_t& written) {
    written = 0;
    while (written < bytes.size()) {
        const std::size_t left = bytes.size() - written;
        DWORD done = 0;
        if (!::WriteFile(m_file.Get(), bytes.data() + written,
                         static_cast<DWORD>(left > INT_MAX ? INT_MAX : left), &done, nullptr)) {
            return static_cast<int>(::GetLastError());
        }
        // A write that takes nothing and reports nothing would be retried forever.
        if (done == 0) return ERROR_WRITE_FAULT;
        written += done;
    }
    return 0;
}

void TextFile::Close() { m_file.Reset(); }

}  // namespace platform
