// What this process holds, as /proc tells it.
#pragma once

namespace measure {

// Open descriptors, not counting the one used to list them.
int CountOpenFds();
int CountThreads();
// VmRSS, in KiB; -1 when /proc does not say.
long ResidentKiB();

// In KiB, -1 where /proc does not say. VmRSS counts every shared page in full;
// PSS shares each among the processes that map it; RssAnon and USS
// (Private_Clean + Private_Dirty) are what this process alone holds.
struct MemoryUsage {
    long vmRssKiB = -1;
    long rssAnonKiB = -1;
    long pssKiB = -1;
    long ussKiB = -1;
};
MemoryUsage ReadMemoryUsage();

}  // namespace measure
