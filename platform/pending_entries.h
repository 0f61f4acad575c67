// Log entries that could not be written yet, oldest first, kept within a
// bound: past it the oldest make way, and are counted.
#pragma once

#include <cstddef>
#include <deque>
#include <string>

namespace platform {

class PendingEntries {
  public:
    static constexpr std::size_t kMaxEntries = 1000;
    static constexpr std::size_t kMaxBytes = std::size_t(1) << 20;

    explicit PendingEntries(std::size_t maxEntries = kMaxEntries, std::size_t maxBytes = kMaxBytes);

    // The newest entry is always kept, however long.
    void Add(std::string entry);
    bool Empty() const { return m_entries.empty(); }
    std::size_t Count() const { return m_entries.size(); }
    const std::string& Oldest() const { return m_entries.front(); }
    void RemoveOldest();

    // How many entries were dropped since the last ClearDropped.
    std::size_t Dropped() const { return m_dropped; }
    void ClearDropped() { m_dropped = 0; }

  private:
    std::size_t m_maxEntries;
    std::size_t m_maxBytes;
    std::deque<std::string> m_entries;
    std::size_t m_bytes = 0;
    std::size_t m_dropped = 0;
};

}  // namespace platform
