// Keeps the event log box to its newest lines, so that a program relaunched
// every few seconds for months costs the box no more than a quiet week does.
#pragma once

#include <QPlainTextEdit>
#include <QString>

// Lines (blocks) of entries the box keeps at most, below its notice. A relaunch
// entry is one line, shown on two in a box of the usual width, and each costs
// about 1.4 KiB in the box once laid out; 2,000 of them add about a tenth to the
// window's resident memory. That is months of a handful of entries a day, weeks
// of fifty, and still the last nine hours of a program that crashes right after
// its survival wait; the log file keeps every entry anyway.
inline constexpr int kEventLogMaxLines = 2000;
// Lines dropped at once when the box is past its bound.
inline constexpr int kEventLogDropLines = 100;

// Adds `text` at the end of `box`. Past `maxLines` it drops the oldest lines,
// down to kEventLogDropLines fewer, and keeps `notice` as the box's first line.
// The newest entry stays in view unless the user has scrolled up, and then the
// text in view stays put.
void AppendBounded(QPlainTextEdit& box, const QString& text, const QString& notice,
                   int maxLines = kEventLogMaxLines);
