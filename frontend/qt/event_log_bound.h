// The event log box keeps its newest lines, so that a program relaunched every
// few seconds for months costs the box no more than a quiet week does; the
// window's logic says when the oldest go.
#pragma once

#include <QPlainTextEdit>
#include <QString>

// Adds `text` at the end of `box`, then drops its `dropOldestLines` oldest lines
// and keeps `notice` as the box's first line. The newest entry stays in view
// unless the user has scrolled up, and then the text in view stays put.
void AppendBounded(QPlainTextEdit& box, const QString& text, const QString& notice,
                   int dropOldestLines);
