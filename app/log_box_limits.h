// How much of the event log the window's log box keeps, on every front end.
#pragma once

// Lines of entries the box keeps at most, below its notice. A relaunch entry is
// one line, shown on two in a box of the usual width; 2,000 of them add about a
// sixth to the window's private memory on Qt. That is months of a handful of entries a day, weeks
// of fifty, and still the last nine hours of a program that crashes right after
// its survival wait; the log file keeps every entry anyway.
inline constexpr int kEventLogMaxLines = 2000;
// Lines dropped at once when the box is past its bound.
inline constexpr int kEventLogDropLines = 100;

// How many of the box's oldest `lines` go once it holds more than
// kEventLogMaxLines: down to kEventLogDropLines fewer than the bound.
constexpr int EventLogLinesToDrop(int lines) {
    static_assert(kEventLogMaxLines > kEventLogDropLines);
    return lines <= kEventLogMaxLines ? 0 : lines - (kEventLogMaxLines - kEventLogDropLines);
}
