// The per-user profile as Qt keeps it on Linux: an INI file under the user's
// configuration folder, named for the organisation and the application.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "platform/user_profile.h"

class QtUserProfile : public platform::UserProfile {
  public:
    platform::ProfileSettings Load() override;
    platform::ProfileSaveResult Save(const platform::ProfileSettings& settings) override;

  private:
    // The command line as loaded, and the profile's bytes for it when they are
    // not text: a save must not replace those unless the line was edited.
    std::string m_strLoadedCommandLine;
    std::optional<QByteArray> m_commandLineBytes;
};
