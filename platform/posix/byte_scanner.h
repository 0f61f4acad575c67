// Finds, in a text, each next place of a few bytes at memchr's speed. No
// stretch is searched twice for a byte, and none past the nearest place found
// for another: a profile line of megabytes is read in a pass or so for each
// byte, not in a loop over its every byte.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace platform {

class ByteScanner {
  public:
    static constexpr std::size_t kMostBytes = 4;

    // `bytes`: the bytes looked for, at most kMostBytes of them.
    ByteScanner(std::string_view text, std::string_view bytes)
        : m_text(text), m_bytes(bytes.substr(0, kMostBytes)) {
        m_found.fill(std::string_view::npos);
        m_searchedTo.fill(0);
    }

    // The first place at or after `from` holding one of the bytes; npos when
    // none does. `from` never goes back from one call to the next.
    std::size_t NextFrom(std::size_t from) {
        std::size_t first = m_text.size();
        for (std::size_t index = 0; index < m_bytes.size(); ++index) {
            std::size_t& found = m_found[index];
            std::size_t& searchedTo = m_searchedTo[index];
            if (found != std::string_view::npos && found >= from) {
                first = std::min(first, found);
                continue;
            }
            // Up to the nearest place found: anything further cannot come first.
            const std::size_t start = std::max(from, searchedTo);
            if (start >= first) continue;
            found = Find(m_bytes[index], start, first);
            searchedTo = found == std::string_view::npos ? first : found;
            first = std::min(first, found);
        }
        return first < m_text.size() ? first : std::string_view::npos;
    }

  private:
    // In [start, stop).
    std::size_t Find(char byte, std::size_t start, std::size_t stop) const {
        const void* place = std::memchr(m_text.data() + start, byte, stop - start);
        return place ? static_cast<std::size_t>(static_cast<const char*>(place) - m_text.data())
                     : std::string_view::npos;
    }

    std::string_view m_text;
    std::string_view m_bytes;
    // Each byte's place last found, and how far it has been searched for.
    std::array<std::size_t, kMostBytes> m_found;
    std::array<std::size_t, kMostBytes> m_searchedTo;
};

}  // namespace platform
