// An open registry key, closed when it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

class RegistryKey {
  public:
    // Opens HKEY_CURRENT_USER\<subKey>, creating the keys on the way when
    // `create` says so; the error is the LSTATUS of the failure.
    static RegistryKey OpenCurrentUser(const std::wstring& subKey, bool create, int& error);

    RegistryKey() = default;
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    bool IsOpen() const { return m_key != nullptr; }

    // The value's type (REG_SZ, ...); nullopt when it is missing.
    std::optional<std::uint32_t> ValueType(const std::wstring& name) const;
    // A REG_SZ value, or a REG_EXPAND_SZ value with the environment variables
    // in it expanded, in UTF-8; nullopt when it is missing or of another type.
    std::optional<std::string> ReadString(const std::wstring& name) const;
    // A REG_DWORD value; nullopt when it is missing or of another type.
    std::optional<std::uint32_t> ReadDword(const std::wstring& name) const;
    // The LSTATUS of each, 0 on success; the string's stored length counts its
    // terminating zero, as the API expects.
    int WriteString(const std::wstring& name, const std::string& value) const;
    int WriteDword(const std::wstring& name, std::uint32_t value) const;
    // A value that is missing is no failure.
    int DeleteValue(const std::wstring& name) const;

  private:
    void Close();

    void* m_key = nullptr;  // HKEY, kept out of this header as HANDLE is
};

// The system's name of a value type: "REG_DWORD", or the number for one it has no name for.
std::string RegistryTypeName(std::uint32_t type);

}  // namespace platform
