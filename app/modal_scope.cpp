/*
 * Counts open scopes in one shared depth; when it returns to zero, waiting work is woken by
 * message.
 */
#include "modal_scope.h"

#include "thread_message_pump.h"

namespace {

int s_modalDepth = 0;

}  // namespace

ModalScope::ModalScope() { ++s_modalDepth; }

ModalScope::~ModalScope() {
    if (--s_modalDepth == 0) ThreadMessagePump::PostToCurrent({WM_MODAL_LOOPS_ENDED, 0, nullptr});
}

bool ModalScope::IsOpen() { return s_modalDepth > 0; }
