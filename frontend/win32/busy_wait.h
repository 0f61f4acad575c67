// Waiting for a blocking call without freezing the windows.
#pragma once

#include "win32_api.h"

#include <functional>

#include "app/busy_wait_frame.h"

// Runs `call` on a thread of its own and returns once it has returned,
// rethrowing what it threw. Meanwhile the calling user-interface thread runs a
// loop of its own: windows repaint and the system is answered, but input to
// our windows (keys, mouse buttons, the wheel, closing, the context menu) is
// dropped, not queued, and thread messages are held. Those are handled before
// this returns, so that whatever the caller logs next comes after them. `call`
// must not touch windows, nor anything the user-interface thread uses meanwhile.
void RunWhileBusy(const std::function<void()>& call);

// Whether `message` is the user's input (or a request to close), which a busy
// window drops.
bool IsUserInput(const MSG& message);
