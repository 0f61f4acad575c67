// Waiting for a blocking call without freezing the windows.
#pragma once

#include "win32_api.h"

#include <memory>

#include "app/busy_wait_frame.h"

// The loop of a command's wait: a loop of its own in which windows repaint and
// the system is answered, but input to our windows (keys, mouse buttons, the
// wheel, closing, the context menu) is dropped, not queued.
std::unique_ptr<BusyLoop> MakeBusyLoop();

// Whether `message` is the user's input (or a request to close), which a busy
// window drops.
bool IsUserInput(const MSG& message);
