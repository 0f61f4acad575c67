#include "platform/folder_lock.h"

#include <windows.h>

#include <utility>

#include "platform/instance_names.h"
#include "platform/utf16.h"

namespace platform {

namespace {

// One spelling for every way of writing the path: long names, one case (the
// file system's names do not differ by case).
std::string FoldedPath(const std::string& folder) {
    const std::wstring given = Utf16FromUtf8(folder);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                    nullptr);
    }
    if (length == 0 || length >= full.size()) return {};
    full.resize(length);
    std::wstring longer(full.size() + MAX_PATH, L'\0');
    length = ::GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (length > 0 && length < longer.size()) {
        longer.resize(length);
        full = std::move(longer);
    }
    while (full.size() > 3 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    ::CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return Utf8FromUtf16(full);
}

// A named object of the session for the path: one user's copies meet on it
// whatever folder the path leads to now.
std::wstring PathObjectName(const std::string& pathName) {
    return L"Local\\Boltmender." + Utf16FromUtf8(pathName);
}

std::string NameOfFolder(void* handle) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information)) return {};
    return FolderInstanceName(
        information.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow);
}

}  // namespace

std::optional<Failure> FolderLock::Acquire(const std::string& folder) {
    Release();
    // A handle on the folder that asks to add files and shares that right
    // with nobody: a second instance asking the same is refused, while
    // listing the folder and creating files in it go on as before. Not
    // inherited by the programs we start.
    UniqueHandle handle(::CreateFileW(Utf16FromUtf8(folder).c_str(), FILE_ADD_FILE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.IsValid())
        return Failure{Operation::LockFolder, static_cast<int>(::GetLastError()), folder};
    // The folder can be renamed while we hold it (it is shared for deletion),
    // and another made under its name.
    std::string pathName;
    UniqueHandle path;
    if (const std::string folded = FoldedPath(folder); !folded.empty()) {
        pathName = PathInstanceName(folded);
        path.Reset(::CreateMutexW(nullptr, FALSE, PathObjectName(pathName).c_str()));
        const DWORD error = ::GetLastError();
        if (path.IsValid() && error == ERROR_ALREADY_EXISTS)
            return Failure{Operation::LockFolder, static_cast<int>(error), folder};
        // Another reason (no such object to be had) leaves the folder's own lock.
        if (!path.IsValid()) pathName.clear();
    }
    m_folder = std::move(handle);
    m_path = std::move(path);
    m_pathName = std::move(pathName);
    return std::nullopt;
}

bool FolderLock::IsHeld() const { return m_folder.IsValid(); }

void FolderLock::Release() {
    m_folder.Reset();
    m_path.Reset();
    m_pathName.clear();
}

bool FolderLock::HeldElsewhere(const Failure& failure) {
    return failure.code == ERROR_SHARING_VIOLATION || failure.code == ERROR_ALREADY_EXISTS;
}

// A folder holding a file we have open cannot be removed, so the held one is
// always the one under its name.
void FolderLock::Follow(const std::string&) {}

std::vector<std::string> FolderLock::HeldNames() const {
    std::vector<std::string> names;
    if (!m_pathName.empty()) names.push_back(m_pathName);
    if (const std::string name = IsHeld() ? NameOfFolder(m_folder.Get()) : std::string();
        !name.empty())
        names.push_back(name);
    return names;
}

std::vector<std::string> FolderLock::NamesOf(const std::string& folder) {
    std::vector<std::string> names;
    if (const std::string folded = FoldedPath(folder); !folded.empty())
        names.push_back(PathInstanceName(folded));
    // Asks for nothing the holder's handle does not share.
    const UniqueHandle handle(::CreateFileW(Utf16FromUtf8(folder).c_str(), FILE_READ_ATTRIBUTES,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                            nullptr));
    if (const std::string name = handle.IsValid() ? NameOfFolder(handle.Get()) : std::string();
        !name.empty())
        names.push_back(name);
    return names;
}

}  // namespace platform
