// The log box's cut of overlong lines, on Qt's strings.
#pragma once

#include <QString>

#include "app/log_box_lines.h"

// The text with each line (lines end with LF) longer than kLongestShownLine
// cut to that many characters, followed by an ellipsis.
QString CutOverlongLines(const QString& text);
