// The per-user profile on Linux: an INI file in the user's configuration
// folder, Fenwyk/<application>.conf, in section [Boltmender] with the keys
// CmdLine and AutoStart, in the form Qt's QSettings reads and writes.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/user_profile.h"

namespace platform {

class IniProfile final : public UserProfile {
  public:
    // The application name is the executable's file name.
    explicit IniProfile(std::string applicationName);

    // A file that is not a regular one (a FIFO, a device, a folder) or cannot
    // be opened fails, and is never replaced.
    Result<ProfileSettings> Load() override;
    // Rewrites only the lines of the keys it stores (adding those missing),
    // keeping every other line as it was, and replaces the file in one step.
    std::optional<Failure> Save(const ProfileSettings& settings) override;
    std::vector<UnreadProfileValue> UnreadValues() const override { return m_unread; }

    // Relative when no home folder is known: then there is no profile to read,
    // and none can be written.
    std::filesystem::path File() const;

  private:
    void LeaveCommandLineUnread();

    std::string m_applicationName;
    // The file's bytes for the command line when they are not text: a save
    // must not replace those unless the line was edited.
    std::optional<std::string> m_commandLineBytes;
    // A line too long to run is not read, and stays as it is while the field
    // shown for it stays empty.
    bool m_commandLineUnread = false;
    std::vector<UnreadProfileValue> m_unread;
};

}  // namespace platform
