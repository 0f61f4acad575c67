#include "platform/win32/registry_key.h"

#include <windows.h>

#include <utility>

#include "platform/utf16.h"

namespace platform {

namespace {

HKEY Key(void* key) { return static_cast<HKEY>(key); }

// As the system expands such a value: each %NAME% that is set, the rest as written.
std::wstring Expanded(const std::wstring& text) {
    DWORD units = ::ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    while (units > 0) {
        std::wstring expanded(units, L'\0');
        const DWORD needed = ::ExpandEnvironmentStringsW(text.c_str(), expanded.data(), units);
        if (needed == 0) break;
        if (needed <= units) {
            expanded.resize(needed - 1);
            return expanded;
        }
        units = needed;
    }
    return text;
}

}  // namespace

Result<RegistryKey> RegistryKey::OpenCurrentUser(const std::wstring& subKey, Access access,
                                                 Operation attempted) {
    RegistryKey opened;
    opened.m_attempted = attempted;
    opened.m_path = "HKEY_CURRENT_USER\\" + Utf8FromUtf16(subKey);
    // Reading asks for no more: a key the user may only read is still read.
    const REGSAM rights = access == Access::Read ? KEY_READ : KEY_READ | KEY_WRITE;
    HKEY key = nullptr;
    const LSTATUS status =
        access == Access::Create
            ? ::RegCreateKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, nullptr, 0, rights, nullptr,
                                &key, nullptr)
            : ::RegOpenKeyExW(HKEY_CURRENT_USER, subKey.c_str(), 0, rights, &key);
    if (status != ERROR_SUCCESS) return *opened.Outcome(status);
    opened.m_key = key;
    return opened;
}

RegistryKey::RegistryKey(RegistryKey&& other) noexcept
    : m_key(std::exchange(other.m_key, nullptr)),
      m_attempted(other.m_attempted),
      m_path(std::move(other.m_path)) {}

RegistryKey& RegistryKey::operator=(RegistryKey&& other) noexcept {
    if (this != &other) {
        Close();
        m_key = std::exchange(other.m_key, nullptr);
        m_attempted = other.m_attempted;
        m_path = std::move(other.m_path);
    }
    return *this;
}

std::optional<Failure> RegistryKey::Outcome(long status) const {
    if (status == ERROR_SUCCESS) return std::nullopt;
    return Failure{m_attempted, static_cast<int>(status), m_path};
}

RegistryKey::~RegistryKey() { Close(); }

void RegistryKey::Close() {
    // The member is cleared as the key is handed over, so a second Close does nothing.
    if (m_key != nullptr) ::RegCloseKey(Key(std::exchange(m_key, nullptr)));
}

std::optional<std::uint32_t> RegistryKey::ValueType(const std::wstring& name) const {
    DWORD type = 0;
    if (::RegQueryValueExW(Key(m_key), name.c_str(), nullptr, &type, nullptr, nullptr) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return type;
}

std::optional<std::string> RegistryKey::ReadString(const std::wstring& name) const {
    DWORD type = 0;
    DWORD bytes = 0;
    if (::RegQueryValueExW(Key(m_key), name.c_str(), nullptr, &type, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // The value may change between the two calls; a larger one is asked for again.
    for (;;) {
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        const LSTATUS status = ::RegQueryValueExW(Key(m_key), name.c_str(), nullptr, &type,
                                                  reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) {
            bytes = size;
            continue;
        }
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
            return std::nullopt;
        }
        // A stored string need not end in a zero, or may hold one before its end.
        data.resize(size / sizeof(wchar_t));
        if (const std::size_t end = data.find(L'\0'); end != std::wstring::npos) data.resize(end);
        return Utf8FromUtf16(type == REG_EXPAND_SZ ? Expanded(data) : data);
    }
}

std::optional<std::uint32_t> RegistryKey::ReadDword(const std::wstring& name) const {
    DWORD type = 0;
    DWORD value = 0;
    // Goes in as the buffer's capacity and comes back as the stored length, which has to be
    // exactly four bytes.
    DWORD size = sizeof value;
    if (::RegQueryValueExW(Key(m_key), name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return std::nullopt;
    }
    return value;
}

std::optional<Failure> RegistryKey::WriteString(const std::wstring& name,
                                                const std::string& value) const {
    const std::wstring data = Utf16FromUtf8(value);
    const auto size = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return Outcome(::RegSetValueExW(Key(m_key), name.c_str(), 0, REG_SZ,
                                    reinterpret_cast<const BYTE*>(data.c_str()), size));
}

std::optional<Failure> RegistryKey::WriteDword(const std::wstring& name,
                                               std::uint32_t value) const {
    const DWORD data = value;
    return Outcome(::RegSetValueExW(Key(m_key), name.c_str(), 0, REG_DWORD,
                                    reinterpret_cast<const BYTE*>(&data), sizeof data));
}

std::string RegistryTypeName(std::uint32_t type) {
    switch (type) {
        case REG_NONE:
            return "REG_NONE";
        case REG_SZ:
            return "REG_SZ";
        case REG_EXPAND_SZ:
            return "REG_EXPAND_SZ";
        case REG_BINARY:
            return "REG_BINARY";
        case REG_DWORD:
            return "REG_DWORD";
        case REG_DWORD_BIG_ENDIAN:
            return "REG_DWORD_BIG_ENDIAN";
        case REG_LINK:
            return "REG_LINK";
        case REG_MULTI_SZ:
            return "REG_MULTI_SZ";
        case REG_QWORD:
            return "REG_QWORD";
        default:
            return std::to_string(type);
    }
}

std::optional<Failure> RegistryKey::DeleteValue(const std::wstring& name) const {
    const LSTATUS status = ::RegDeleteValueW(Key(m_key), name.c_str());
    return Outcome(status == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : status);
}

}  // namespace platform
