// The window's logic together with the front end's object that wakes the
// window's thread for the monitor's messages (a posted event, a window
// message), in one owner: the order of the two is this type's, not the
// dialog's that holds it.
#pragma once

#include <functional>
#include <utility>

#include "main_window_logic.h"

namespace woken_logic_detail {

// A base of its own, so that it is made before the logic and goes after it.
template <class Wake>
struct WakeFirst {
    explicit WakeFirst(std::function<void()> onWake) : wake(std::move(onWake)) {}
    Wake wake;
};

}  // namespace woken_logic_detail

// `Wake` is made from the function it runs on the thread that made it and has
// a thread-safe Wake(). The logic's monitor thread may call it until the logic
// is gone, and what it runs needs the logic: bases are made in the order they
// are listed and go in the reverse one, whatever the constructor says.
template <class Wake>
class WokenMainWindowLogic : private woken_logic_detail::WakeFirst<Wake>, public MainWindowLogic {
  public:
    // MainWindowLogic's arguments but the last, the wake, which this gives it.
    template <class... LogicArguments>
    explicit WokenMainWindowLogic(LogicArguments&&... arguments)
        : woken_logic_detail::WakeFirst<Wake>([this] { DeliverThreadMessages(); }),
          MainWindowLogic(std::forward<LogicArguments>(arguments)...,
                          [this] { this->wake.Wake(); }) {}

    const Wake& Waker() const { return this->wake; }
};
