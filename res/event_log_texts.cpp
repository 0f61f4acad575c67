/*
 * Returns a view of a literal, valid for the whole run.
 */
#include "event_log_texts.h"

std::string_view OlderEntriesNotice() {
    return "Only the newest entries are shown here; older entries are in Boltmender.log.";
}
