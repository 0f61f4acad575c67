// Text read a piece at a time, each line longer than a bound kept only as its
// head: a line of megabytes then costs neither their memory nor their copy,
// and what was left out of it is told in brief.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class LineCuttingReader {
  public:
    // A line ends at LF or CR. One longer than `longestLine` bytes keeps its
    // first `headLength` (fewer than `longestLine`), then its line end.
    LineCuttingReader(std::size_t longestLine, std::size_t headLength, std::string_view marks,
                      std::string_view blanks);

    void Reserve(std::size_t bytes) { m_text.reserve(bytes); }
    void Add(std::string_view piece);

    // A line kept as its head.
    struct Cut {
        std::size_t headOffset;     // in the text
        bool marksLeftOut;          // whether the part left out holds any of the marks
        std::size_t unblankLength;  // up to its last byte that is not a blank
    };
    // After the last piece: the text and its cut lines, in order.
    std::string TakeText();
    const std::vector<Cut>& Cuts() const { return m_cuts; }

  private:
    void AddToLine(std::string_view segment);
    void EndLine();

    const std::size_t m_longestLine;
    const std::size_t m_headLength;
    const std::string_view m_marks;
    const std::string_view m_blanks;
    std::string m_text;
    std::vector<Cut> m_cuts;
    // The line being read.
    std::size_t m_lineStart = 0;
    std::size_t m_lineLength = 0;
    bool m_cutting = false;
    bool m_marksLeftOut = false;
    std::size_t m_unblankLength = 0;
};

}  // namespace platform
