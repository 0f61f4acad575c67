// How the log box shows an entry's lines: a line too long to lay out quickly
// is cut there, and only there; the log file keeps every byte.
#pragma once

#include <QString>

// Lines longer than this are shown cut. Laying out a line costs more than its
// length once it holds no place to wrap: about 5 s for 250,000 characters.
inline constexpr qsizetype kLongestShownLine = 4096;

// The text with each line (lines end with LF) longer than kLongestShownLine
// cut to that many characters, followed by an ellipsis.
QString CutOverlongLines(const QString& text);
