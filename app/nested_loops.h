// The loops of ours nested in the user-interface thread's main loop.
#pragma once

#include <functional>

#include "platform/thread_messages.h"

// Posted to the user-interface thread when the last nested modal loop of ours
// has ended, so that what had to wait for the user can come now.
inline constexpr unsigned WM_MODAL_LOOPS_ENDED = platform::kUserMessageBase + 2;

// How deep the user-interface thread is in loops of ours: modal ones (a box,
// the file dialog, a menu, the system's menu and move loops) and a command's
// wait, which is always inside a modal one. While a modal loop is open, what
// needs the user waits; while a wait is open, the thread's messages are held
// and no other command starts.
class NestedLoops {
  public:
    enum class Kind { Modal, Wait };

    // `lastModalEnded` runs when the last modal loop has ended.
    explicit NestedLoops(std::function<void()> lastModalEnded)
        : m_lastModalEnded(std::move(lastModalEnded)) {}
    NestedLoops(const NestedLoops&) = delete;
    NestedLoops& operator=(const NestedLoops&) = delete;

    // Held for as long as the loop runs.
    class Scope {
      public:
        Scope(NestedLoops& loops, Kind kind);
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        ~Scope();

      private:
        NestedLoops& m_loops;
        const Kind m_kind;
    };

    bool IsModalOpen() const { return m_depth[Index(Kind::Modal)] > 0; }
    bool IsWaiting() const { return m_depth[Index(Kind::Wait)] > 0; }

  private:
    static constexpr int Index(Kind kind) { return kind == Kind::Modal ? 0 : 1; }

    int m_depth[2] = {0, 0};
    std::function<void()> m_lastModalEnded;
};
