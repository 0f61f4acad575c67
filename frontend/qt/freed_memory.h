// Large buffers handed back to the system as soon as they are freed.
#pragma once

// Buffers of hundreds of KB come and go while the window runs: the window
// icon's pixels as the window manager takes them, the log box's whole text
// each time an assistive technology reads it. By default the allocator raises
// the size from which it maps buffers apart to the largest one freed, so such
// buffers come to live in the heap among small blocks, and the memory they
// leave stays the process's own. Fixed, every large buffer is mapped apart and
// goes back to the system when freed.
void ReturnLargeBuffersWhenFreed();
