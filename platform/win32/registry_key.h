// An open registry key, closed when it goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"

namespace platform {

// A key is opened for one purpose, `attempted`: the failures of opening it and
// of every change made through it are that operation's, with the key's path
// as their subject and the LSTATUS as their code.
class RegistryKey {
  public:
    enum class Access {
        Read,    // its values
        Change,  // its values, written or deleted
        Create,  // the same, the key and those on the way made when missing
    };
    // HKEY_CURRENT_USER\<subKey>; a key that is not there fails with
    // ERROR_FILE_NOT_FOUND unless it is made.
    static Result<RegistryKey> OpenCurrentUser(const std::wstring& subKey, Access access,
                                               Operation attempted);

    RegistryKey() = default;
    RegistryKey(RegistryKey&& other) noexcept;
    RegistryKey& operator=(RegistryKey&& other) noexcept;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;
    ~RegistryKey();

    // The value's type (REG_SZ, ...); nullopt when it is missing.
    std::optional<std::uint32_t> ValueType(const std::wstring& name) const;
    // A REG_SZ value, or a REG_EXPAND_SZ value with the environment variables
    // in it expanded, in UTF-8; nullopt when it is missing or of another type.
    std::optional<std::string> ReadString(const std::wstring& name) const;
    // A REG_DWORD value; nullopt when it is missing or of another type.
    std::optional<std::uint32_t> ReadDword(const std::wstring& name) const;
    // The string's stored length counts its terminating zero, as the API expects.
    std::optional<Failure> WriteString(const std::wstring& name, const std::string& value) const;
    std::optional<Failure> WriteDword(const std::wstring& name, std::uint32_t value) const;
    // A value that is missing is no failure.
    std::optional<Failure> DeleteValue(const std::wstring& name) const;

  private:
    void Close();
    std::optional<Failure> Outcome(long status) const;

    void* m_key = nullptr;  // HKEY, kept out of this header as HANDLE is
    Operation m_attempted = Operation::ReadProfile;
    std::string m_path;  // "HKEY_CURRENT_USER\...", UTF-8, as reports name it
};

// The system's name of a value type: "REG_DWORD", or the number for one it has no name for.
std::string RegistryTypeName(std::uint32_t type);

}  // namespace platform
