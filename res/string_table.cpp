#include "string_table.h"

#include <iterator>
#include <string_view>

#include "resource.h"

namespace {

// The texts are kept byte for byte, odd spellings and line ends included:
// entries are composed from them and readers of the log file rely on the result.
constexpr StringTableEntry kStringTable[] = {
    {IDS_ABOUT_MENU, "&About Boltmender..."},
    {IDS_CLOSED, "Boltnemder was closed.\n"},
    {IDS_ENDED_AT_ONCE, "The process was started and then terminated immediately."},
    {IDS_EMPTY_COMMAND_LINE, "The command line is empty."},
    {IDS_ERROR_ENTRY, "* ERROR: %1!s!"},
    {IDS_STARTING, "Starting the application...\n\rCommand line: %1!s!"},
    {IDS_STARTED, "The application was started successfully."},
    {IDS_STOPPING, "Stopping monitoring the application..."},
    {IDS_STOPPED, "The monitoring was stopped successfully."},
    {IDS_RESTARTED, "The application was restarted successfully."},
    {IDS_TERMINATION_DETECTED, "The termination of the application was detected. "},
    {IDS_RESTART_FAILED,
     "\r\nWARNING! An error occured during the attempt to restart the application. The "
     "monitoring will be stopped.\r\nError details: %s"},
    {IDS_ALREADY_MONITORING,
     "The application was already started and it is being currently monitored."},
    {IDS_CONFIRM_CLOSE,
     "Closing Boltmender will cause the monitoring of the application to stop.\nDo you want to "
     "stop monitoring and close Boltmender?"},
};

}  // namespace

std::string LoadResourceString(unsigned id) {
    for (const StringTableEntry& entry : kStringTable) {
        if (entry.id == id) return std::string(entry.text);
    }
    return {};
}

std::span<const StringTableEntry> StringTableEntries() { return kStringTable; }
