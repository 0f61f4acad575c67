// Waiting for a blocking call without freezing the windows.
#pragma once

#include <memory>

#include "app/busy_wait_frame.h"

// The loop of a command's wait: a local event loop in which windows repaint
// and the window manager is answered, but input to our windows (buttons, keys,
// closing, the context menu) is dropped, not queued.
std::unique_ptr<BusyLoop> MakeBusyLoop();
