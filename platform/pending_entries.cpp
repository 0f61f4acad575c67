#include "platform/pending_entries.h"

#include <utility>

namespace platform {

PendingEntries::PendingEntries(std::size_t maxEntries, std::size_t maxBytes)
    : m_maxEntries(maxEntries), m_maxBytes(maxBytes) {}

void PendingEntries::Add(std::string entry) {
    m_bytes += entry.size();
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > 1 && (m_entries.size() > m_maxEntries || m_bytes > m_maxBytes)) {
        RemoveOldest();
        ++m_dropped;
    }
}

void PendingEntries::RemoveOldest() {
    m_bytes -= m_entries.front().size();
    m_entries.pop_front();
}

}  // namespace platform
