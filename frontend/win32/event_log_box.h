// The event log box: a read-only multi-line edit control that keeps its
// newest lines, so that a program relaunched every few seconds for months
// costs the box no more than a quiet week does; the log file keeps every entry.
#pragma once

#include "win32_api.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "app/log_box_lines.h"

class EventLogBox {
  public:
    EventLogBox() = default;
    EventLogBox(const EventLogBox&) = delete;
    EventLogBox& operator=(const EventLogBox&) = delete;

    // Takes over the edit control `edit`, which holds no text yet, and lifts
    // its limit: the system's default of about 30,000 characters would
    // silently stop the log after a few hundred entries.
    void Attach(HWND edit);

    // Adds `text` (UTF-8) at the end; every line break in it (CR LF, a lone
    // CR or a lone LF) is one, and a line too long to show quickly is cut.
    // Then the `dropOldestLines` oldest lines go, and `notice` becomes the
    // box's first line if it is not yet.
    void Append(std::string_view text, int dropOldestLines, std::string_view notice);

  private:
    // What the user sees and has selected before an entry is added.
    struct View {
        bool followingTheEnd = true;
        std::size_t selectionStart = 0;
        std::size_t selectionEnd = 0;
        std::size_t topCharacter = 0;  // the first in view
        std::size_t textLength = 0;
    };
    // How the oldest lines went: the notice inserted at the start, then
    // `removed` characters from `at` on.
    struct Cut {
        std::size_t inserted = 0;
        std::size_t at = 0;
        std::size_t removed = 0;
        // Where the character at `position` before the cut is after it; one
        // that went is at the oldest line left.
        std::size_t Moved(std::size_t position) const;
    };

    void Replace(std::size_t begin, std::size_t end, const std::wstring& text);
    void RecordLines(std::wstring_view shown);
    Cut DropOldestLines(std::size_t count, std::string_view notice);
    View SaveView() const;
    void RestoreView(const View& before, const Cut& cut);

    HWND m_hWnd = nullptr;
    // The length of each line below the notice, its CR LF included, oldest
    // first; the last may be unfinished.
    std::deque<std::size_t> m_lineLengths;
    bool m_bLastLineOpen = false;
    // The notice's line, once shown; 0 before.
    std::size_t m_noticeLength = 0;
    std::size_t m_textLength = 0;
};
