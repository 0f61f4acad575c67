// How the log box shows an entry's lines, on every front end: a line too long
// to lay out quickly is cut there, and only there; the log file keeps every byte.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "log_box_limits.h"

// Which lines the log box keeps: it counts the lines of what the box is given
// and says when the oldest are to go, a batch at a time.
class LogBoxLines {
  public:
    // Counts the lines `text` adds to the box (each line break, CR LF, a lone
    // CR or a lone LF, ends one; a last line without one is continued by the
    // next text); how many of the oldest lines go now.
    int Add(std::string_view text);

  private:
    int m_lines = 0;
    bool m_bLastLineOpen = false;
};

// `text` with each of its line breaks (CR LF, a lone CR or a lone LF) written
// as `lineBreak`, the one the box breaks its lines at.
std::string WithLineBreaks(std::string_view text, std::string_view lineBreak);

// Lines longer than this, in UTF-16 units, are shown cut. Laying out a line
// costs more than its length once it holds no place to wrap: about 5 s for
// 250,000 characters in Qt's box, and 20 s for 65,536 in the edit control of
// Wine's; 4,096 take milliseconds in both.
inline constexpr std::size_t kLongestShownLine = 4096;

// `text` (UTF-16 units, the text a box shows) with each line that ends at
// `lineEnd` or at the end and is longer than kLongestShownLine cut there and
// followed by `ellipsis`; never inside a surrogate pair.
template <class Char>
std::basic_string<Char> CutOverlongLines(std::basic_string_view<Char> text,
                                         std::basic_string_view<Char> lineEnd,
                                         std::basic_string_view<Char> ellipsis) {
    if (text.size() <= kLongestShownLine) return std::basic_string<Char>(text);
    std::basic_string<Char> shown;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(lineEnd, start);
        if (end == std::basic_string_view<Char>::npos) end = text.size();
        const std::size_t next = std::min(end + lineEnd.size(), text.size());
        if (end - start <= kLongestShownLine) {
            shown.append(text.substr(start, next - start));
        } else {
            std::size_t cut = kLongestShownLine;
            // Never half a character: a surrogate pair stays whole or goes.
            if ((static_cast<unsigned>(text[start + cut - 1]) & 0xFC00u) == 0xD800u) --cut;
            shown.append(text.substr(start, cut));
            shown.append(ellipsis);
            shown.append(text.substr(end, next - end));
        }
        start = next;
    }
    return shown;
}
