// Large buffers handed back to the system as soon as they are freed.
#pragma once

// The log box's text lives in one buffer that is moved whole as the box grows
// at its end and is cut at its start. By default the allocator raises the size
// from which it maps buffers apart to the largest one freed, so such buffers
// come to live in the heap among small blocks, and the memory they leave when
// moved stays the process's own. Fixed, every large buffer is mapped apart and
// goes back to the system when freed.
void ReturnLargeBuffersWhenFreed();
