#include "event_log_box.h"

#include <numeric>

#include "wide_text.h"

namespace {

// The edit control breaks lines only at CR LF.
std::wstring WithCrLfLineBreaks(std::wstring_view text) {
    std::wstring shown;
    shown.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\r' || text[i] == L'\n') {
            shown += L"\r\n";
            if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

}  // namespace

void EventLogBox::Attach(HWND edit, std::string notice) {
    m_hWnd = edit;
    m_notice = ToWide(notice) + L"\r\n";
    // 0 is the largest limit the control has.
    SendMessageW(m_hWnd, EM_SETLIMITTEXT, 0, 0);
}

void EventLogBox::Replace(std::size_t begin, std::size_t end, const std::wstring& text) {
    SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(begin), static_cast<LPARAM>(end));
    SendMessageW(m_hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    m_textLength = m_textLength - (end - begin) + text.size();
}

void EventLogBox::Append(std::string_view text) {
    if (m_hWnd == nullptr) return;
    const std::wstring shown = WithCrLfLineBreaks(ToWide(text));
    if (shown.empty()) return;
    Replace(m_textLength, m_textLength, shown);

    std::size_t start = 0;
    while (start < shown.size()) {
        const std::size_t lineEnd = shown.find(L"\r\n", start);
        const std::size_t next = lineEnd == std::wstring::npos ? shown.size() : lineEnd + 2;
        if (m_bLastLineOpen) {
            m_lineLengths.back() += next - start;
        } else {
            m_lineLengths.push_back(next - start);
        }
        m_bLastLineOpen = lineEnd == std::wstring::npos;
        start = next;
    }

    // A batch at a time: every cut at the top makes the control lay out and
    // paint anew all it holds.
    if (m_lineLengths.size() > m_maxLines) {
        const auto drop = static_cast<std::size_t>(kEventLogDropLines);
        const std::size_t kept = m_maxLines > drop ? m_maxLines - drop : 1;
        DropOldestLines(m_lineLengths.size() - kept);
    }
    // The newest entry in view.
    SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(m_textLength),
                 static_cast<LPARAM>(m_textLength));
    SendMessageW(m_hWnd, EM_SCROLLCARET, 0, 0);
}

void EventLogBox::DropOldestLines(std::size_t count) {
    if (m_noticeLength == 0) {
        Replace(0, 0, m_notice);
        m_noticeLength = m_notice.size();
    }
    const std::size_t dropped =
        std::accumulate(m_lineLengths.begin(),
                        m_lineLengths.begin() + static_cast<std::ptrdiff_t>(count), std::size_t{0});
    m_lineLengths.erase(m_lineLengths.begin(),
                        m_lineLengths.begin() + static_cast<std::ptrdiff_t>(count));
    Replace(m_noticeLength, m_noticeLength + dropped, L"");
}
