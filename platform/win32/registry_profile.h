// The per-user profile on Windows, in the registry.
#pragma once

#include <string>

#include "platform/user_profile.h"

namespace platform {

// HKEY_CURRENT_USER\Software\Fenwyk\<applicationName>\Boltmender, with the
// values CmdLine (REG_SZ) and AutoStart (REG_DWORD, any non-zero value read as
// checked, 1 or 0 written). Missing values, or values of another type, read as
// empty and unchecked.
class RegistryProfile final : public UserProfile {
  public:
    // The application name is the executable's file name without its extension.
    explicit RegistryProfile(std::string applicationName);

    ProfileSettings Load() override;
    ProfileSaveResult Save(const ProfileSettings& settings) override;

    // Where the values are, as the report names it.
    std::string Location() const;

  private:
    std::wstring SubKey() const;

    std::string m_applicationName;
};

}  // namespace platform
