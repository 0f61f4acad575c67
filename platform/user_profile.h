// The per-user profile: the command line and the autostart choice, kept where
// the system keeps a user's settings.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/failure.h"

namespace platform {

struct ProfileSettings {
    std::string commandLine;  // UTF-8
    bool autoStart = false;
    // UTF-8: the folder the autostart choice was saved from, where "-auto"
    // starts, kept where the logon entry cannot say it (Windows); empty when
    // not kept, and "-auto" starts wherever the system starts it.
    std::string autoStartFolder = {};
};

// A stored value that Load could not take as its setting.
struct UnreadProfileValue {
    std::string name;      // as stored: "CmdLine"
    std::string type;      // the system's name of the type it has: "REG_DWORD"
    std::string location;  // where it is, as a report names it
    // Not 0: the value is longer than this, the longest command line the
    // system runs (in CommandLineLimit's units), and is left unread for it.
    std::size_t longerThan = 0;
};

class UserProfile {
  public:
    virtual ~UserProfile() = default;
    // What is stored; missing values read as empty and unchecked, and so do
    // values that cannot be read, which a Save then leaves as they are unless
    // their setting has changed since. No profile at all is no failure; one
    // that is there but cannot be read fails (ReadProfile, on where it is).
    virtual Result<ProfileSettings> Load() = 0;
    // Fails (WriteProfile) on where the settings were to go.
    virtual std::optional<Failure> Save(const ProfileSettings& settings) = 0;
    // The values the last Load could not read, for the log.
    virtual std::vector<UnreadProfileValue> UnreadValues() const { return {}; }
};

// This system's profile for the application, named as the executable's file
// is without its extension.
std::unique_ptr<UserProfile> MakeUserProfile(const std::string& applicationName);

}  // namespace platform
