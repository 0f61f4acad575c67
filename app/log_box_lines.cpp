#include "log_box_lines.h"

int LogBoxLines::Add(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool lineBreak = text[i] == '\r' || text[i] == '\n';
        if (!m_bLastLineOpen) ++m_lines;
        m_bLastLineOpen = !lineBreak;
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    const int drop = EventLogLinesToDrop(m_lines);
    m_lines -= drop;
    return drop;
}

std::string WithLineBreaks(std::string_view text, std::string_view lineBreak) {
    std::string shown;
    shown.reserve(text.size() + lineBreak.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            shown += lineBreak;
            // Takes CR LF as one break: "a\r\n\nb" gets two, not three.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}
