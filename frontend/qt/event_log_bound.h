// Keeps the event log box to its newest lines, so that a program relaunched
// every few seconds for months costs the box no more than a quiet week does.
#pragma once

#include <QPlainTextEdit>
#include <QString>

#include "app/log_box_limits.h"

// Adds `text` at the end of `box`. Past `maxLines` it drops the oldest lines,
// down to kEventLogDropLines fewer, and keeps `notice` as the box's first line.
// The newest entry stays in view unless the user has scrolled up, and then the
// text in view stays put.
void AppendBounded(QPlainTextEdit& box, const QString& text, const QString& notice,
                   int maxLines = kEventLogMaxLines);
