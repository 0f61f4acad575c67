// Reports of a save that did not keep what the user asked for, in insert
// style: %1 is the file or folder, %2 the system's words for the cause.
#pragma once

namespace res {

extern const char kProfileNotWritten[];
extern const char kAutostartNotWritten[];
extern const char kAutostartNotRemoved[];
// No inserts.
extern const char kExecutableNotFound[];

}  // namespace res
