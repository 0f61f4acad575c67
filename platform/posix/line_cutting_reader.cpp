#include "platform/posix/line_cutting_reader.h"

#include <utility>

#include "platform/posix/byte_scanner.h"

namespace platform {

LineCuttingReader::LineCuttingReader(std::size_t longestLine, std::size_t headLength,
                                     std::string_view marks, std::string_view blanks)
    : m_longestLine(longestLine), m_headLength(headLength), m_marks(marks), m_blanks(blanks) {}

void LineCuttingReader::Add(std::string_view piece) {
    ByteScanner lineEnds(piece, "\n\r");
    std::size_t at = 0;
    while (at < piece.size()) {
        const std::size_t end = lineEnds.NextFrom(at);
        AddToLine(piece.substr(at, end == std::string_view::npos ? end : end - at));
        if (end == std::string_view::npos) return;
        EndLine();
        m_text += piece[end];
        m_lineStart = m_text.size();
        at = end + 1;
    }
}

void LineCuttingReader::AddToLine(std::string_view segment) {
    // From the end: only the blanks there are looked at.
    if (const std::size_t last = segment.find_last_not_of(m_blanks);
        last != std::string_view::npos) {
        m_unblankLength = m_lineLength + last + 1;
    }
    m_lineLength += segment.size();
    const auto holdsMarks = [this](std::string_view text) {
        return ByteScanner(text, m_marks).NextFrom(0) != std::string_view::npos;
    };
    if (m_cutting) {
        m_marksLeftOut = m_marksLeftOut || holdsMarks(segment);
        return;
    }
    m_text += segment;
    if (m_lineLength <= m_longestLine) return;
    const std::size_t headEnd = m_lineStart + m_headLength;
    m_marksLeftOut = holdsMarks(std::string_view(m_text).substr(headEnd));
    m_text.resize(headEnd);
    m_cutting = true;
}

void LineCuttingReader::EndLine() {
    if (m_cutting) m_cuts.push_back({m_lineStart, m_marksLeftOut, m_unblankLength});
    m_lineLength = 0;
    m_cutting = false;
    m_marksLeftOut = false;
    m_unblankLength = 0;
}

std::string LineCuttingReader::TakeText() {
    EndLine();
    return std::move(m_text);
}

}  // namespace platform
