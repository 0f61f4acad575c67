#include "platform/text_file.h"

#include <algorithm>

namespace platform {

namespace {

// The translation of a text-mode stream, byte for byte, as readers of the log
// expect it: an LF that already follows a CR still gains one of its own.
std::string TextModeBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() +
                  static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
    for (const char c : text) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    return bytes;
}

}  // namespace

std::optional<Failure> TextFile::WriteString(std::string_view text) {
    if (std::optional<Failure> refusal = PrepareWrite()) return refusal;
    // One write for the whole text, and no buffer of ours: what a call has
    // written is in the file even if the process is killed right after.
    // After an entry that was cut short, the next one starts on a line of its
    // own: the cut stays visible and no two entries ever run together.
    std::string bytes = m_bEndsInsideAnEntry ? TextModeBytes("\r\n") : std::string();
    bytes += TextModeBytes(StoredText(text));
    std::size_t written = 0;
    if (const int error = WriteBytes(bytes, written); error != 0) {
        if (written > 0) m_bEndsInsideAnEntry = true;
        return Failure{Operation::Write, error, m_fileName, Circumstance::None, m_folder};
    }
    m_bEndsInsideAnEntry = false;
    return std::nullopt;
}

}  // namespace platform
