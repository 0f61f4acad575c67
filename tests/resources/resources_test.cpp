// The compiled resources of the Windows program, read back through the
// system's own loaders and compared with the C++ data they were written from.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "awkward_texts.h"
#include "res/dialog_template.h"
#include "res/product_version.h"
#include "res/resource.h"
#include "res/string_table.h"

namespace {

int g_failures = 0;

void Check(bool condition, const std::string& what) {
    if (!condition) {
        ++g_failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

std::wstring Wide(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                           int(utf8.size()), nullptr, 0);
    std::wstring wide(std::size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), int(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string Narrow(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string narrow(std::size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), narrow.data(), length, nullptr,
                        nullptr);
    return narrow;
}

constexpr WORD kResourceLanguage = MAKELANGID(LANG_ITALIAN, SUBLANG_ITALIAN);

std::string_view ResourceBytes(LPCWSTR type, LPCWSTR name) {
    HRSRC found = FindResourceExW(nullptr, type, name, kResourceLanguage);
    if (!found) return {};
    const void* data = LockResource(LoadResource(nullptr, found));
    return {static_cast<const char*>(data), SizeofResource(nullptr, found)};
}

// --- The string table -------------------------------------------------------

// The entry's text as stored, in the program's language.
void StringIsStoredAs(unsigned id, std::string_view expected) {
    // With no buffer, LoadStringW hands out the resource's own text and
    // length, so embedded line ends and trailing blanks are compared too.
    const wchar_t* text = nullptr;
    const int length =
        LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    const std::wstring loaded = text ? std::wstring(text, std::size_t(length)) : L"";
    Check(loaded == Wide(expected), "string " + std::to_string(id) + " is \"" +
                                        std::string(expected) + "\", loaded \"" + Narrow(loaded) +
                                        "\"");
    Check(FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(id / 16 + 1), kResourceLanguage) !=
              nullptr,
          "string " + std::to_string(id) + " is stored under language 0x0410");
}

void StringsAreTheTableTexts() {
    Check(StringTableEntries().size() == 14, "the table has the 14 entries 101 to 114");
    for (unsigned id = IDS_ABOUT_MENU; id <= IDS_CONFIRM_CLOSE; ++id) {
        const std::string expected = LoadResourceString(id);
        Check(!expected.empty(), "the C++ table has string " + std::to_string(id));
        StringIsStoredAs(id, expected);
    }
}

void AwkwardTextsKeepEveryCharacter() {
    for (const StringTableEntry& entry : kAwkwardTexts) StringIsStoredAs(entry.id, entry.text);
}

// --- The dialog templates ---------------------------------------------------

// A reader of the packed words of an extended dialog template.
class TemplateReader {
  public:
    explicit TemplateReader(std::string_view bytes) : m_bytes(bytes) {}

    bool Ok() const { return m_ok; }

    template <typename T>
    T Read() {
        T value{};
        if (m_position + sizeof(T) > m_bytes.size()) {
            m_ok = false;
            return value;
        }
        std::memcpy(&value, m_bytes.data() + m_position, sizeof(T));
        m_position += sizeof(T);
        return value;
    }

    std::wstring ReadString() {
        std::wstring text;
        for (wchar_t c = wchar_t(Read<WORD>()); m_ok && c != 0; c = wchar_t(Read<WORD>())) {
            text += c;
        }
        return text;
    }

    // A name or an ordinal: empty for none, "#n" for an ordinal.
    std::wstring ReadNameOrOrdinal() {
        const WORD first = Read<WORD>();
        if (first == 0) return {};
        if (first == 0xFFFF) return L"#" + std::to_wstring(Read<WORD>());
        m_position -= sizeof(WORD);
        return ReadString();
    }

    void AlignToDword() { m_position = (m_position + 3) & ~std::size_t(3); }
    void Skip(std::size_t count) { m_position += count; }

  private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
    bool m_ok = true;
};

// The class name of an item: the predefined ordinals as their names.
std::wstring ClassName(std::wstring nameOrOrdinal) {
    if (nameOrOrdinal == L"#128") return L"BUTTON";
    if (nameOrOrdinal == L"#129") return L"EDIT";
    if (nameOrOrdinal == L"#130") return L"STATIC";
    CharUpperW(nameOrOrdinal.data());
    return nameOrOrdinal;
}

struct StyleValue {
    unsigned bit;
    DWORD value;
};

constexpr StyleValue kDialogStyles[] = {
    {dialog_style::kPopup, WS_POPUP},
    {dialog_style::kVisible, WS_VISIBLE},
    {dialog_style::kCaption, WS_CAPTION},
    {dialog_style::kSystemMenu, WS_SYSMENU},
    {dialog_style::kMinimizeBox, WS_MINIMIZEBOX},
    {dialog_style::kModalFrame, DS_MODALFRAME},
};
constexpr StyleValue kDialogExtendedStyles[] = {{dialog_style::kAppWindow, WS_EX_APPWINDOW}};
constexpr StyleValue kControlStyles[] = {
    {control_style::kMultiline, ES_MULTILINE},
    {control_style::kReadOnly, ES_READONLY},
    {control_style::kVerticalScrollBar, WS_VSCROLL},
    {control_style::kAutoVerticalScroll, ES_AUTOVSCROLL},
    {control_style::kAutoHorizontalScroll, ES_AUTOHSCROLL},
    {control_style::kBorder, WS_BORDER},
    {control_style::kTabStop, WS_TABSTOP},
    {control_style::kDisabled, WS_DISABLED},
    {control_style::kNoPrefix, SS_NOPREFIX},
    {control_style::kWrapText, BS_MULTILINE},
};

template <std::size_t N>
DWORD Win32Style(unsigned bits, const StyleValue (&values)[N], unsigned* unknown = nullptr) {
    DWORD style = 0;
    for (const StyleValue& value : values) {
        if (bits & value.bit) style |= value.value;
        bits &= ~value.bit;
    }
    if (unknown) *unknown = bits;
    return style;
}

struct Win32Class {
    std::wstring_view name;
    DWORD kindStyle;
};

Win32Class ClassOf(ControlKind kind) {
    switch (kind) {
        case ControlKind::Edit:
            return {L"EDIT", ES_LEFT};
        case ControlKind::Static:
            return {L"STATIC", SS_LEFT};
        case ControlKind::PushButton:
            return {L"BUTTON", BS_PUSHBUTTON};
        case ControlKind::DefaultPushButton:
            return {L"BUTTON", BS_DEFPUSHBUTTON};
        case ControlKind::AutoCheckBox:
            return {L"BUTTON", BS_AUTOCHECKBOX};
        case ControlKind::GroupBox:
            return {L"BUTTON", BS_GROUPBOX};
        case ControlKind::Icon:
            return {L"STATIC", SS_ICON};
    }
    return {};
}

void ControlIsTheData(TemplateReader& reader, const ControlTemplate& control,
                      const std::string& where) {
    reader.AlignToDword();
    reader.Read<DWORD>();  // help id
    const DWORD exStyle = reader.Read<DWORD>();
    const DWORD style = reader.Read<DWORD>();
    const short x = reader.Read<short>(), y = reader.Read<short>();
    const short cx = reader.Read<short>(), cy = reader.Read<short>();
    const DWORD id = reader.Read<DWORD>();
    const std::wstring windowClass = ClassName(reader.ReadNameOrOrdinal());
    const std::wstring title = reader.ReadNameOrOrdinal();
    reader.Skip(reader.Read<WORD>());  // creation data
    Check(reader.Ok(), where + " is complete");

    unsigned unknown = 0;
    const Win32Class expectedClass = ClassOf(control.kind);
    const DWORD expectedStyle = WS_CHILD | WS_VISIBLE | expectedClass.kindStyle |
                                Win32Style(control.style, kControlStyles, &unknown);
    Check(unknown == 0, where + " has only style bits this test knows");
    Check(id == DWORD(control.id), where + " has id " + std::to_string(control.id));
    Check(windowClass == expectedClass.name,
          where + " is of class " + Narrow(expectedClass.name) + ", not " + Narrow(windowClass));
    Check(style == expectedStyle,
          where + " has style " + std::to_string(expectedStyle) + ", not " + std::to_string(style));
    Check(exStyle == 0, where + " has no extended style");
    Check(x == control.x && y == control.y && cx == control.width && cy == control.height,
          where + " has its place and size in dialog units");
    const std::wstring expectedTitle = control.kind == ControlKind::Icon
                                           ? L"#" + std::to_wstring(control.iconId)
                                           : Wide(control.text);
    Check(title == expectedTitle,
          where + " shows \"" + Narrow(expectedTitle) + "\", not \"" + Narrow(title) + "\"");
}

void TemplatesAreTheData() {
    const auto dialogs = DialogTemplates();
    Check(dialogs.size() == 2, "there are the two templates 100 and 102");
    for (const DialogTemplate& dialog : dialogs) {
        const std::string where = "template " + std::to_string(dialog.id);
        const std::string_view bytes = ResourceBytes(RT_DIALOG, MAKEINTRESOURCEW(dialog.id));
        Check(!bytes.empty(), where + " is stored under language 0x0410");
        if (bytes.empty()) continue;
        TemplateReader reader(bytes);
        const WORD version = reader.Read<WORD>();
        const WORD signature = reader.Read<WORD>();
        Check(version == 1 && signature == 0xFFFF, where + " is an extended template");
        reader.Read<DWORD>();  // help id
        const DWORD exStyle = reader.Read<DWORD>();
        const DWORD style = reader.Read<DWORD>();
        const WORD count = reader.Read<WORD>();
        const short x = reader.Read<short>(), y = reader.Read<short>();
        const short cx = reader.Read<short>(), cy = reader.Read<short>();
        const std::wstring menu = reader.ReadNameOrOrdinal();
        const std::wstring windowClass = reader.ReadNameOrOrdinal();
        const std::wstring caption = reader.ReadString();

        unsigned unknown = 0;
        const DWORD expectedStyle = DS_SETFONT | Win32Style(dialog.style, kDialogStyles, &unknown);
        unknown &= ~dialog_style::kAppWindow;
        Check(unknown == 0, where + " has only style bits this test knows");
        Check(style == expectedStyle, where + " has style " + std::to_string(expectedStyle) +
                                          ", not " + std::to_string(style));
        Check(exStyle == Win32Style(dialog.style, kDialogExtendedStyles),
              where + " has its extended style");
        Check(x == 0 && y == 0, where + " is placed at 0, 0, to be centred");
        Check(cx == dialog.width && cy == dialog.height, where + " has its size in dialog units");
        Check(menu.empty() && windowClass.empty(), where + " has no menu and the dialog class");
        Check(caption == Wide(dialog.caption),
              where + " has caption \"" + std::string(dialog.caption) + "\"");
        if (style & DS_SETFONT) {
            const WORD points = reader.Read<WORD>();
            reader.Read<WORD>();  // weight
            reader.Read<BYTE>();  // italic
            reader.Read<BYTE>();  // character set
            const std::wstring face = reader.ReadString();
            Check(points == dialog.font.pointSize && face == Wide(dialog.font.face),
                  where + " has its font, " + std::to_string(dialog.font.pointSize) + " point " +
                      std::string(dialog.font.face));
        }
        Check(count == dialog.controls.size(), where + " has " +
                                                   std::to_string(dialog.controls.size()) +
                                                   " controls, not " + std::to_string(count));
        int index = 0;
        for (const ControlTemplate& control : dialog.controls) {
            if (index == count) break;
            ControlIsTheData(reader, control,
                             where + ", control " + std::to_string(index++) + " (" +
                                 std::string(ControlSymbolName(control.id)) + ")");
        }
    }
}

// What the system's dialog manager makes of the templates.
INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void DialogsAreMadeAsTheData() {
    for (const DialogTemplate& dialog : DialogTemplates()) {
        const std::string where = "dialog " + std::to_string(dialog.id);
        HWND window = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(dialog.id),
                                         nullptr, NoHandling, 0);
        Check(window != nullptr, where + " is made from its template");
        if (!window) continue;
        wchar_t text[512] = L"";
        GetWindowTextW(window, text, 512);
        Check(text == Wide(dialog.caption), where + " has its caption");
        // The template's size is the client area's, in the font's dialog units.
        RECT client{}, expected{0, 0, dialog.width, dialog.height};
        GetClientRect(window, &client);
        MapDialogRect(window, &expected);
        Check(SameRect(client, expected), where + " has its size");

        HWND child = GetWindow(window, GW_CHILD);
        int index = 0;
        for (const ControlTemplate& control : dialog.controls) {
            const std::string item = where + ", control " + std::to_string(index++) + " (" +
                                     std::string(ControlSymbolName(control.id)) + ")";
            Check(child != nullptr, item + " exists, in template order");
            if (!child) break;
            wchar_t windowClass[64] = L"";
            GetClassNameW(child, windowClass, 64);
            Check(lstrcmpiW(windowClass, ClassOf(control.kind).name.data()) == 0,
                  item + " is of class " + Narrow(ClassOf(control.kind).name) + ", not " +
                      Narrow(windowClass));
            Check(int(GetWindowLongPtrW(child, GWLP_ID)) == control.id, item + " has its id");
            if (control.kind == ControlKind::Icon) {
                // An icon control takes the icon's own size, whatever the template says.
                Check(SendMessageW(child, STM_GETICON, 0, 0) != 0, item + " shows its icon");
            } else {
                // Place and size are scaled each on its own, as the dialog manager does.
                RECT place{}, units{control.x, control.y, control.width, control.height};
                MapDialogRect(window, &units);
                const RECT expectedPlace{units.left, units.top, units.left + units.right,
                                         units.top + units.bottom};
                GetWindowRect(child, &place);
                MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
                Check(SameRect(place, expectedPlace), item + " has its place and size");
                GetWindowTextW(child, text, 512);
                Check(text == Wide(control.text), item + " shows its text");
            }
            child = GetWindow(child, GW_HWNDNEXT);
        }
        Check(child == nullptr, where + " has no controls beyond the data's");
        DestroyWindow(window);
    }
}

// --- The icon group ---------------------------------------------------------

#pragma pack(push, 2)
struct IconGroupEntry {
    BYTE width, height, colourCount, reserved;
    WORD planes, bitCount;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

void IconImageIsABitmapWithMask(const IconGroupEntry& entry) {
    const int size = entry.width ? entry.width : 256;
    const std::string where =
        std::to_string(size) + " pixel " + std::to_string(entry.bitCount) + "-bit icon image";
    const std::string_view image = ResourceBytes(RT_ICON, MAKEINTRESOURCEW(entry.id));
    Check(image.size() >= sizeof(BITMAPINFOHEADER) && image.size() == entry.bytes,
          where + " is stored, as large as its group entry says");
    if (image.size() < sizeof(BITMAPINFOHEADER)) return;
    BITMAPINFOHEADER header;
    std::memcpy(&header, image.data(), sizeof header);
    Check(header.biSize == sizeof header && header.biWidth == size && header.biHeight == 2 * size &&
              header.biPlanes == 1 && header.biBitCount == entry.bitCount &&
              header.biCompression == BI_RGB,
          where + " is an uncompressed bitmap of its size and depth, colour above mask");
    const std::size_t paletteBytes = header.biBitCount <= 8 ? 4u << header.biBitCount : 0;
    const std::size_t colourStride = (std::size_t(size) * header.biBitCount + 31) / 32 * 4;
    const std::size_t maskStride = (std::size_t(size) + 31) / 32 * 4;
    const std::size_t colourBytes = colourStride * std::size_t(size);
    Check(image.size() == sizeof header + paletteBytes + colourBytes + maskStride * size,
          where + " holds its palette, colours and AND mask");
    if (image.size() != sizeof header + paletteBytes + colourBytes + maskStride * size) return;

    const unsigned char* palette = reinterpret_cast<const unsigned char*>(image.data()) + 40;
    const unsigned char* colours = palette + paletteBytes;
    const unsigned char* mask = colours + colourBytes;
    int transparent = 0, drawnInBlack = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const bool masked = mask[y * maskStride + x / 8] & (0x80 >> (x % 8));
            const unsigned char* row = colours + y * colourStride;
            unsigned colour = 0;
            if (header.biBitCount == 24) {
                colour = row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
            } else {
                const unsigned index =
                    header.biBitCount == 8 ? row[x] : (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
                colour =
                    palette[index * 4] | palette[index * 4 + 1] << 8 | palette[index * 4 + 2] << 16;
            }
            if (masked) {
                ++transparent;
                if (colour == 0) ++drawnInBlack;
            }
        }
    }
    // The image's rounded corners are transparent; its middle is not.
    Check(transparent > 0 && transparent < size * size,
          where + " has an AND mask from the image's transparency");
    Check(drawnInBlack == transparent,
          where + " is black wherever it is transparent, so the screen shows through");
}

void IconGroupHoldsEveryImage() {
    const std::string_view group = ResourceBytes(RT_GROUP_ICON, MAKEINTRESOURCEW(IDI_MAIN));
    Check(group.size() >= 6, "icon group 128 is stored under language 0x0410");
    if (group.size() < 6) return;
    WORD header[3];
    std::memcpy(header, group.data(), sizeof header);
    const std::size_t count = header[2];
    Check(header[1] == 1 && group.size() == 6 + count * sizeof(IconGroupEntry),
          "icon group 128 is a directory of icon images");
    if (group.size() != 6 + count * sizeof(IconGroupEntry)) return;
    std::vector<IconGroupEntry> entries(count);
    std::memcpy(entries.data(), group.data() + 6, count * sizeof(IconGroupEntry));

    for (const int size : {16, 32, 48}) {
        for (const int bits : {4, 8, 24}) {
            int found = 0;
            for (const IconGroupEntry& entry : entries) {
                if (entry.width == size && entry.height == size && entry.bitCount == bits) {
                    ++found;
                    IconImageIsABitmapWithMask(entry);
                }
            }
            Check(found == 1, "icon group 128 has one " + std::to_string(size) + " pixel " +
                                  std::to_string(bits) + "-bit image");
        }
        // What the system picks for that size is an image of that size.
        const int picked =
            LookupIconIdFromDirectoryEx(reinterpret_cast<PBYTE>(const_cast<char*>(group.data())),
                                        TRUE, size, size, LR_DEFAULTCOLOR);
        bool pickedRightSize = false;
        for (const IconGroupEntry& entry : entries) {
            if (entry.id == picked) pickedRightSize = entry.width == size;
        }
        Check(pickedRightSize, "the system picks a " + std::to_string(size) + " pixel image");
        HICON icon =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_MAIN),
                                          IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
        ICONINFO info{};
        BITMAP colour{};
        const bool loaded = icon && GetIconInfo(icon, &info) &&
                            GetObjectW(info.hbmColor, sizeof colour, &colour) &&
                            colour.bmWidth == size;
        Check(loaded, "icon 128 loads at " + std::to_string(size) + " pixels");
        if (info.hbmColor) DeleteObject(info.hbmColor);
        if (info.hbmMask) DeleteObject(info.hbmMask);
        if (icon) DestroyIcon(icon);
    }
}

// --- Version information and manifest --------------------------------------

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

void VersionInformationIsTheProjects() {
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    std::vector<BYTE> info(GetFileVersionInfoSizeW(path, &ignored));
    Check(!info.empty() && GetFileVersionInfoW(path, 0, DWORD(info.size()), info.data()),
          "the program has version information");
    Check(!ResourceBytes(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO)).empty(),
          "the version information is stored under language 0x0410");
    if (info.empty()) return;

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
    HMODULE controls = LoadLibraryW(L"comctl32.dll");
    wchar_t path[MAX_PATH] = L"";
    if (controls) GetModuleFileNameW(controls, path, MAX_PATH);
    std::wstring loaded = path;
    CharLowerW(loaded.data());
    Check(loaded.find(L"common-controls_6595b64144ccf1df_6.") != std::wstring::npos,
          "the common controls in use are version 6, not " + Narrow(path));
    if (controls) FreeLibrary(controls);
    Check(GetACP() == CP_UTF8, "the ANSI code page is UTF-8, not " + std::to_string(GetACP()));
}

// Nothing in the program is stored under a language other than 0x0410.
BOOL CALLBACK CheckLanguage(HMODULE, LPCWSTR type, LPCWSTR name, WORD language, LONG_PTR) {
    const std::string typeName = IS_INTRESOURCE(type) ? std::to_string(ULONG_PTR(type)) : "named";
    const std::string resourceName =
        IS_INTRESOURCE(name) ? std::to_string(ULONG_PTR(name)) : "named";
    Check(language == kResourceLanguage, "resource " + resourceName + " of type " + typeName +
                                             " is stored under language 0x0410, not " +
                                             std::to_string(language));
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

void EveryResourceIsInOneLanguage() {
    EnumResourceTypesW(GetModuleHandleW(nullptr), CheckTypes, 0);
}

}  // namespace

// With --make-dialogs, the checks that need a display; without, the others.
int main(int argc, char** argv) {
    if (argc == 2 && std::string_view(argv[1]) == "--make-dialogs") {
        DialogsAreMadeAsTheData();
        std::printf("%s: %d failed checks\n", g_failures ? "FAILED" : "PASSED", g_failures);
        return g_failures ? 1 : 0;
    }
    StringsAreTheTableTexts();
    AwkwardTextsKeepEveryCharacter();
    TemplatesAreTheData();
    IconGroupHoldsEveryImage();
    VersionInformationIsTheProjects();
    ManifestIsInForce();
    EveryResourceIsInOneLanguage();
    std::printf("%s: %d failed checks\n", g_failures ? "FAILED" : "PASSED", g_failures);
    return g_failures ? 1 : 0;
}
