// The system's headers, for every file of this front end. They define WM_USER
// and INFINITE as macros, which the shared headers name as constants of their
// own: those headers come first, so that the macros do not rewrite them.
#pragma once

// clang-format off
#include "app/modal_scope.h"
#include "monitor/app_monitor.h"
#include "platform/thread_messages.h"
#include "platform/worker_thread.h"

#include <windows.h>
// clang-format on
