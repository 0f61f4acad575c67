// Finds, in a text, each next place of a few bytes at memchr's speed. Each
// byte's next place is kept until the reading passes it, so no stretch is
// searched twice, however many places there are: a profile line of megabytes
// is read in a few passes, not in a loop over its every byte.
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
    ByteScanner(std::string_view text, std::string_view bytes) : m_text(text), m_bytes(bytes) {
        m_next.fill(kUnknown);
    }

    // The first place at or after `from` holding one of the bytes; npos when none does.
    std::size_t NextFrom(std::size_t from) {
        std::size_t first = std::string_view::npos;
        for (std::size_t index = 0; index < m_bytes.size() && index < kMostBytes; ++index) {
            std::size_t& next = m_next[index];
            if (next == kUnknown || (next != std::string_view::npos && next < from)) {
                next = Find(m_bytes[index], from);
            }
            first = std::min(first, next);
        }
        return first;
    }

  private:
    static constexpr std::size_t kUnknown = std::string_view::npos - 1;

    std::size_t Find(char byte, std::size_t from) const {
        if (from >= m_text.size()) return std::string_view::npos;
        const void* found = std::memchr(m_text.data() + from, byte, m_text.size() - from);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - m_text.data())
                     : std::string_view::npos;
    }

    std::string_view m_text;
    std::string_view m_bytes;
    std::array<std::size_t, kMostBytes> m_next;
};

}  // namespace platform
