// What this process holds, as /proc tells it.
#pragma once

namespace measure {

// Open descriptors, not counting the one used to list them.
int CountOpenFds();
int CountThreads();
// VmRSS, in KiB; -1 when /proc does not say.
long ResidentKiB();

}  // namespace measure
