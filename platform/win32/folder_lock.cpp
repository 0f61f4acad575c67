#include "platform/folder_lock.h"

#include <windows.h>

#include <utility>

#include "platform/utf16.h"

namespace platform {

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
    m_folder = std::move(handle);
    return std::nullopt;
}

bool FolderLock::IsHeld() const { return m_folder.IsValid(); }

void FolderLock::Release() { m_folder.Reset(); }

bool FolderLock::HeldElsewhere(const Failure& failure) {
    return failure.code == ERROR_SHARING_VIOLATION;
}

// A folder holding a file we have open cannot be removed, so the held one is
// always the one under its name.
void FolderLock::Follow(const std::string&) {}

}  // namespace platform
