// Nested modal loops of ours, and holding back the thread's messages.
#pragma once

#include "platform/thread_messages.h"

// Posted to the user-interface thread when the last nested modal loop of ours
// has ended, so that what had to wait for the user can come now.
#pragma push_macro("WM_USER")
#undef WM_USER
inline constexpr unsigned WM_MODAL_LOOPS_ENDED = platform::WM_USER + 2;
#pragma pop_macro("WM_USER")

// Held around every nested modal loop of ours (a message box, the file
// dialog, a menu, a command's wait). What needs the user waits while one is
// open; WM_MODAL_LOOPS_ENDED follows the end of the last.
class ModalScope {
  public:
    ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;
    ~ModalScope();

    static bool IsOpen();
};
