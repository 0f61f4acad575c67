#include "message_box.h"

#include "platform/executable_path.h"
#include "platform/utf16.h"

namespace {

std::wstring FileNameWithoutExtension(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind(L'.');
    // A dot in first place is part of the name, so ".tool" stays whole, while "Boltmender.exe"
    // becomes "Boltmender".
    if (dot != std::wstring::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

const std::wstring& ApplicationName() {
    static const std::wstring name =
        FileNameWithoutExtension(platform::Utf16FromUtf8(platform::ExecutablePath().ValueOr({})));
    return name;
}

MessageAnswer AppMessageBox(HWND owner, const std::string& text, MessageIcon icon,
                            MessageButtons buttons) {
    UINT type = icon == MessageIcon::Warning ? MB_ICONWARNING : MB_ICONERROR;
    type |= buttons == MessageButtons::YesNo ? MB_YESNO : MB_OK;
    // Without an owner nothing of ours is disabled; the box must still be
    // answered before the thread's other windows are used.
    if (owner == nullptr) type |= MB_TASKMODAL;
    switch (MessageBoxW(owner, platform::Utf16FromUtf8(text).c_str(), ApplicationName().c_str(),
                        type)) {
        case IDYES:
            return MessageAnswer::Yes;
        case IDNO:
            return MessageAnswer::No;
        default:
            return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
}
