// The dialog templates, read as stored and as the dialog manager makes them.
#include <windows.h>

#include <cstring>
#include <string>
#include <string_view>

#include "check.h"
#include "res/dialog_template.h"
#include "res/resource.h"
#include "resource_checks.h"

namespace {

// A reader of the packed words of an extended dialog template.
class TemplateReader {
  public:
    // Keeps a view, not a copy: the bytes have to outlive the reader.
    explicit TemplateReader(std::string_view bytes) : m_bytes(bytes) {}

    // Turns false at the first read past the end and stays so, which lets a caller read a whole
    // record and ask once.
    bool Ok() const { return m_ok; }

    template <typename T>
    T Read() {
        // A read that does not fit gives zero and leaves the position alone: with 10 bytes and the
        // position at 8, a DWORD fails. Zero may also be real data, so only Ok tells whether the
        // bytes ran out.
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
        // The word was the first letter of a name, so it is given back. A failed read gives 0 and
        // has returned by now, so the position cannot drop below the start.
        m_position -= sizeof(WORD);
        return ReadString();
    }

    // Rounds the offset from the template's start up to a multiple of 4: 13 becomes 16, 16 stays.
    void AlignToDword() { m_position = (m_position + 3) & ~std::size_t(3); }
    // Goes ahead unchecked; the next Read notices a position past the end.
    void Skip(std::size_t count) { m_position += count; }

  private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
    bool m_ok = true;
};

// The class name of an item: the predefined ordinals as their names.
std::wstring ClassName(std::wstring nameOrOrdinal) {
    // Ordinals arrive in decimal, so the button's 0x80 is "#128". Other names are put in upper
    // case, as Windows ignores case in class names; an ordinal not listed matches no expected
    // class.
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

// kAppWindow is missing here because it becomes an extended style; TemplatesAreTheData takes it
// out of the unknown bits itself.
constexpr StyleValue kDialogStyles[] = {
    {dialog_style::kPopup, WS_POPUP},
    {dialog_style::kVisible, WS_VISIBLE},
    {dialog_style::kCaption, WS_CAPTION},
    {dialog_style::kSystemMenu, WS_SYSMENU},
    {dialog_style::kMinimizeBox, WS_MINIMIZEBOX},
    {dialog_style::kModalFrame, DS_MODALFRAME},
};
constexpr StyleValue kDialogExtendedStyles[] = {{dialog_style::kAppWindow, WS_EX_APPWINDOW}};
// Some of these flags share a value and mean different things by class: ES_AUTOHSCROLL and
// SS_NOPREFIX are both 0x80. The table does not look at the control's kind.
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

// Known bits are turned into flags and struck out; what remains goes to `unknown`, so a style bit
// missing from the table can be told. With a table that knows only 0x1, bits 0x5 give that entry's
// value and leave 0x4.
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

// Several kinds share a window class, and only the type in the low style bits tells them apart,
// such as BS_GROUPBOX from BS_PUSHBUTTON.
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

// Reads one item record in full before checking it, so that a mismatch in a value still leaves the
// reader at the end of the record for the next control.
void ControlIsTheData(TemplateReader& reader, const ControlTemplate& control,
                      const std::string& where) {
    // Records start on a 4-byte boundary, but the strings before them may end 2 bytes short of
    // one.
    reader.AlignToDword();
    reader.Read<DWORD>();  // help id
    const DWORD exStyle = reader.Read<DWORD>();
    const DWORD style = reader.Read<DWORD>();
    // Declarators in one statement are evaluated from left to right, so x is read before y.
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
    // An icon control's title is the icon's ordinal, which the reader gives as "#128" for icon
    // 128.
    const std::wstring expectedTitle = control.kind == ControlKind::Icon
                                           ? L"#" + std::to_wstring(control.iconId)
                                           : Wide(control.text);
    Check(title == expectedTitle,
          where + " shows \"" + Narrow(expectedTitle) + "\", not \"" + Narrow(title) + "\"");
}

// The dialogs' own procedure: nothing handled, the dialog manager's defaults only.
INT_PTR CALLBACK NoHandling(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

}  // namespace

void TemplatesAreTheData() {
    const auto dialogs = DialogTemplates();
    Check(dialogs.size() == 2, "there are the two templates 100 and 102");
    for (const DialogTemplate& dialog : dialogs) {
        const std::string where = "template " + std::to_string(dialog.id);
        const std::string_view bytes = ResourceBytes(RT_DIALOG, MAKEINTRESOURCEW(dialog.id));
        Check(!bytes.empty(), where + " is stored under language 0x0410");
        if (bytes.empty()) continue;
        TemplateReader reader(bytes);
        // An extended template starts with 1 and 0xFFFF. The fields below are read in that
        // format's order, and one read left out would shift the rest.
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
        // DS_SETFONT is not among the data's style bits but is expected of each template, since
        // the data names a font for it.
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
        // Goes by the stored style, since the font fields are in the bytes only when that flag is
        // set; reading them otherwise would eat into the first control.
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
            // Stops at the stored number of controls when the data has more; the count check has
            // already told of it, and reading on would only add failures.
            if (index == count) break;
            ControlIsTheData(reader, control,
                             where + ", control " + std::to_string(index++) + " (" +
                                 std::string(ControlSymbolName(control.id)) + ")");
        }
    }
}

// Makes each dialog for real and compares its windows with the data. CreateDialogParamW returns
// once the controls exist, so no message loop is needed.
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
        // Dialog units are a quarter of the font's average width and an eighth of its height: with
        // 8 by 16 pixels, 200 by 100 units become 400 by 200.
        MapDialogRect(window, &expected);
        Check(SameRect(client, expected), where + " has its size");

        // The dialog manager makes the controls in template order and each new one goes behind the
        // others, so first child and next sibling follow the data.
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
                // Right and bottom hold width and height here, not edges, as the rounding differs:
                // at 6 pixels for 4 units, x = 1 and width 1 each become 2, so the edge is at 4,
                // while an edge of 2 units would map to 3.
                MapDialogRect(window, &units);
                const RECT expectedPlace{units.left, units.top, units.left + units.right,
                                         units.top + units.bottom};
                GetWindowRect(child, &place);
                // GetWindowRect answers in screen coordinates, while the expected place is
                // relative to the dialog's client area. The RECT is passed as its two corner
                // points.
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
