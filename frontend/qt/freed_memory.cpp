#include "freed_memory.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

void ReturnLargeBuffersWhenFreed() {
#if defined(M_MMAP_THRESHOLD) && defined(M_TRIM_THRESHOLD)
    // The allocator's own starting sizes; set, they no longer move. Both, as
    // a raise of the first also raises the free memory kept at the heap's top.
    constexpr int kDefaultSize = 128 * 1024;
    ::mallopt(M_MMAP_THRESHOLD, kDefaultSize);
    ::mallopt(M_TRIM_THRESHOLD, kDefaultSize);
#endif
}
