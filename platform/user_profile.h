// The per-user profile: the command line and the autostart choice, kept where
// the system keeps a user's settings.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct ProfileSettings {
    std::string commandLine;  // UTF-8
    bool autoStart = false;
    // UTF-8: the folder the autostart choice was saved from, where "-auto"
    // starts, kept where the logon entry cannot say it (Windows); empty when
    // not kept, and "-auto" starts wherever the system starts it.
    std::string autoStartFolder = {};
};

struct ProfileSaveResult {
    int error = 0;         // the system's error code of the failure, 0 on success
    std::string location;  // where the settings were to go, to name it in the report
    explicit operator bool() const { return error == 0; }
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
    // their setting has changed since.
    virtual ProfileSettings Load() = 0;
    virtual ProfileSaveResult Save(const ProfileSettings& settings) = 0;
    // The values the last Load could not read, for the log.
    virtual std::vector<UnreadProfileValue> UnreadValues() const { return {}; }
};

// This system's profile for the application, named as the executable's file
// is without its extension.
std::unique_ptr<UserProfile> MakeUserProfile(const std::string& applicationName);

}  // namespace platform
