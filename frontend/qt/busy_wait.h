// Waiting for a blocking call without freezing the windows.
#pragma once

#include <functional>

#include "app/busy_wait_frame.h"

// Runs `call` on a thread of its own and returns once it has returned,
// rethrowing what it threw. Meanwhile the calling user-interface thread runs a
// local event loop: windows repaint and the window manager is answered, but
// input to our windows (buttons, keys, closing, the context menu) is dropped,
// not queued, and thread messages are held. Those are handled before this
// returns, so that whatever the caller logs next comes after them. `call` must
// not touch widgets, nor anything the user-interface thread uses meanwhile.
void RunWhileBusy(const std::function<void()>& call);
