// What the program as a whole carries: version information, a manifest in
// force, one language for everything.
#include <windows.h>

#include <string>
#include <vector>

#include "check.h"
#include "res/product_version.h"
#include "resource_checks.h"

namespace {

// Looks in the block for language 0x0409 and code page 0x04E4, which is 1252. The value lies
// inside `info` and is copied up to its terminator; a string that is missing or has no length
// gives an empty text, which then fails the comparison.
std::wstring VersionString(const std::vector<BYTE>& info, const wchar_t* name) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return {};
    return static_cast<const wchar_t*>(value);
}

std::string FourPartVersion(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

// Nothing in the program is stored under a language other than 0x0410.
BOOL CALLBACK CheckLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR) {
    // An integer id is passed in the pointer itself, so it must not be read as a string.
    const std::string typeName = IS_INTRESOURCE(type) ? std::to_string(ULONG_PTR(type)) : "named";
    const std::string resourceName =
        IS_INTRESOURCE(name) ? std::to_string(ULONG_PTR(name)) : "named";
    Check(language == kResourceLanguage, "resource " + resourceName + " of type " + typeName +
                                             " is stored under language 0x0410, not " +
                                             std::to_string(language));
    // TRUE keeps the enumeration going, so one failure does not hide later ones.
    return TRUE;
}

BOOL CALLBACK CheckNames(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR) {
    EnumResourceLanguagesW(module, type, name, CheckLanguage, 0);
    return TRUE;
}

BOOL CALLBACK CheckTypes(HMODULE module, LPWSTR type, LONG_PTR) {
    EnumResourceNamesW(module, type, CheckNames, 0);
    return TRUE;
}

}  // namespace

void VersionInformationIsTheProjects() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // The size is 0 when there is no version information; the empty buffer then keeps
    // GetFileVersionInfoW from being called.
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path, &ignored));
    Check(!info.empty() && GetFileVersionInfoW(path, 0, DWORD(info.size()), info.data()),
          "the program has version information");
    Check(!ResourceBytes(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)).empty(),
          "the version information is stored under language 0x0410");
    if (info.empty()) return;

    // VerQueryValueW hands out pointers into `info`, so nothing is freed here and the buffer has
    // to outlive them.
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    Check(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) &&
              length >= sizeof *fixed && fixed->dwSignature == VS_FFI_SIGNATURE,
          "the version information has its fixed part");
    if (!fixed) return;
    // The file version is the one the program shows in its About box.
    const std::string fileVersion = FourPartVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    const std::string productVersion =
        FourPartVersion(fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    Check(fileVersion == kProductVersion,
          "file version " + fileVersion + " is the project's " + std::string(kProductVersion));
    Check(productVersion == std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + ".0.0",
          "product version " + productVersion + " is the release of the file version");
    Check(fixed->dwFileType == VFT_APP, "the file is a program");

    struct Expected {
        const wchar_t* name;
        std::string value;
    };
    // The two version strings are expected to match the numbers of the fixed part, so a change to
    // one copy alone is noticed.
    const Expected strings[] = {
        {L"FileDescription", "Boltmender Utility"},
        {L"ProductName", "Boltmender Utility"},
        {L"InternalName", "Boltmender.exe"},
        {L"OriginalFilename", "Boltmender.exe"},
        {L"FileVersion", fileVersion},
        {L"ProductVersion", productVersion},
    };
    for (const Expected& expected : strings) {
        const std::wstring value = VersionString(info, expected.name);
        Check(value == Wide(expected.value), Narrow(expected.name) + " is \"" + expected.value +
                                                 "\", not \"" + Narrow(value) + "\"");
    }
    WORD* translation = nullptr;
    // Four bytes are one pair of language and code page. 0x0409 and 1252, which is 0x04E4, spell
    // the block name that VersionString looks under; this is the language of the strings, apart
    // from the one the resource is stored under.
    Check(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                         reinterpret_cast<void**>(&translation), &length) &&
              length == 4 && translation[0] == 0x0409 && translation[1] == 1252,
          "the translation names the string block 040904e4");
}

void ManifestIsInForce() {
    // The loader activated the manifest's context: it sends comctl32 to the
    // side-by-side store's version 6, not the system folder's (whose own
    // version numbers Wine does not tell apart).
    ACTCTX_SECTION_KEYED_DATA redirection{};
    redirection.cbSize = sizeof redirection;
    Check(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                   L"comctl32.dll", &redirection),
          "the program's activation context redirects comctl32");
    // Loaded by its bare name, so that the redirection decides which copy it is; the path then
    // tells. If loading fails, the path stays empty and the check fails.
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    wchar_t path[MAX_PATH] = L"";
    if (controls) GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring loaded = path;
    // Lower case for the search only; the message keeps the path as it was.
    CharLowerW(loaded.data());
    Check(loaded.find(L"common-controls_6595b64144ccf1df_6.") != std::wstring::npos,
          "the common controls in use are version 6, not " + Narrow(path));
    if (controls) FreeLibrary(controls);
    Check(GetACP() == CP_UTF8, "the ANSI code page is UTF-8, not " + std::to_string(GetACP()));
}

// Walks types, then names, then languages: CheckTypes starts CheckNames, which starts
// CheckLanguage, where the comparison is made.
void EveryResourceIsInOneLanguage() {
    EnumResourceTypesW(GetModuleHandleW(nullptr), CheckTypes, 0);
}
