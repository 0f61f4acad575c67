// The per-user profile on Windows, in the registry.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/user_profile.h"

namespace platform {

// HKEY_CURRENT_USER\Software\Fenwyk\<applicationName>\Boltmender, with the
// values CmdLine (REG_SZ written; REG_EXPAND_SZ read too, expanded) and
// AutoStart (REG_DWORD, any non-zero value read as checked, 1 or 0 written).
// Missing values read as empty and unchecked, and so do values of another
// type, which are reported and kept.
class RegistryProfile final : public UserProfile {
  public:
    // The application name is the executable's file name without its extension.
    explicit RegistryProfile(std::string applicationName);

    // A key there that cannot be opened for reading fails.
    Result<ProfileSettings> Load() override;
    std::optional<Failure> Save(const ProfileSettings& settings) override;
    std::vector<UnreadProfileValue> UnreadValues() const override { return m_unread; }

    // Where the values are, as the report names it.
    std::string Location() const;

  private:
    std::wstring SubKey() const;

    std::string m_applicationName;
    std::vector<UnreadProfileValue> m_unread;
    // What Load showed for a value that a Save writes only when it has
    // changed: one not read, or one whose stored form is not what we write.
    std::optional<std::string> m_keptCommandLine;
    std::optional<bool> m_keptAutoStart;
};

}  // namespace platform
