#include "program_file_dialog.h"

#include <commdlg.h>

#include <vector>

#include "platform/utf16.h"
#include "res/win32/texts.h"

namespace {

// Room for the longest path the system takes, with its terminating null.
constexpr DWORD kLongestPath = 32768;

// Pairs of a shown name and its pattern, each ending with a null, and a
// second null after the last.
std::wstring FilterList() {
    std::wstring filter;
    const std::pair<std::string_view, const wchar_t*> entries[] = {
        {win32_texts::kProgramsFilter, L"*.exe"},
        {win32_texts::kAllFilesFilter, L"*.*"},
    };
    for (const auto& [name, pattern] : entries) {
        filter += platform::Utf16FromUtf8(name);
        filter += L'\0';
        filter += pattern;
        filter += L'\0';
    }
    return filter;
}

using OpenFileDialog = BOOL(WINAPI*)(OPENFILENAMEW*);

// The dialog's library brings shell32 and a dozen more with it, megabytes of
// private memory under Wine: it is loaded when Browse... is first used, from
// the system folder only, and kept for the rest of the run. Null when it
// cannot be had.
OpenFileDialog OpenFileDialogFunction() {
    static const OpenFileDialog function = []() -> OpenFileDialog {
        const HMODULE library =
            LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (library == nullptr) return nullptr;
        // Through the type that every function pointer may pass as.
        return reinterpret_cast<OpenFileDialog>(
            reinterpret_cast<void (*)()>(GetProcAddress(library, "GetOpenFileNameW")));
    }();
    return function;
}

// The dialog may leave the working folder where the user browsed; the log
// file and every launch are relative to the folder the program started in.
class WorkingFolderKept {
  public:
    WorkingFolderKept() {
        const DWORD length = GetCurrentDirectoryW(0, nullptr);
        if (length == 0) return;
        m_folder.resize(length);
        m_folder.resize(GetCurrentDirectoryW(length, m_folder.data()));
    }
    WorkingFolderKept(const WorkingFolderKept&) = delete;
    WorkingFolderKept& operator=(const WorkingFolderKept&) = delete;
    ~WorkingFolderKept() {
        if (!m_folder.empty()) SetCurrentDirectoryW(m_folder.c_str());
    }

  private:
    std::wstring m_folder;
};

}  // namespace

std::optional<std::string> ChooseProgramFile(HWND owner) {
    const std::wstring filter = FilterList();
    std::vector<wchar_t> path(kLongestPath, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kLongestPath;
    dialog.Flags = OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON |
                   OFN_ENABLESIZING;
    const OpenFileDialog openFileDialog = OpenFileDialogFunction();
    if (openFileDialog == nullptr) return std::nullopt;
    const WorkingFolderKept workingFolder;
    if (!openFileDialog(&dialog)) return std::nullopt;
    return platform::Utf8FromUtf16(path.data());
}
