// Widgets and events whose ownership passes to Qt.
#pragma once

#include <memory>
#include <utility>

// Makes a child widget; its parent owns it from here on and deletes it.
template <class Widget, class Parent, class... Args>
Widget* MakeChild(Parent* parent, Args&&... args) {
    auto widget = std::make_unique<Widget>(std::forward<Args>(args)...);
    widget->setParent(parent);
    return widget.release();
}
