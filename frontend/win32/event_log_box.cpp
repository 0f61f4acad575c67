#include "event_log_box.h"

#include <algorithm>
#include <numeric>

#include "platform/utf16.h"
#include "res/messages.h"

namespace {

std::wstring CutOverlongLines(const std::wstring& text) {
    static const std::wstring ellipsis =
        platform::Utf16FromUtf8(ComposeMessage(MessageId::CutLineEllipsis));
    return ::CutOverlongLines<wchar_t>(text, L"\r\n", ellipsis);
}

}  // namespace

void EventLogBox::Attach(HWND edit) {
    m_hWnd = edit;
    // 0 is the largest limit the control has.
    SendMessageW(m_hWnd, EM_SETLIMITTEXT, 0, 0);
}

// Selects the range and replaces it, which loses the user's selection; Append saves that
// beforehand and restores it afterwards. `begin` must not exceed `end`. FALSE keeps the edit from
// being undone.
void EventLogBox::Replace(std::size_t begin, std::size_t end, const std::wstring& text) {
    SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(begin), static_cast<LPARAM>(end));
    SendMessageW(m_hWnd, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
    m_textLength = m_textLength - (end - begin) + text.size();
}

void EventLogBox::Append(std::string_view text, int dropOldestLines, std::string_view notice) {
    if (m_hWnd == nullptr) return;
    // The edit control breaks lines only at CR LF.
    const std::wstring shown =
        CutOverlongLines(platform::Utf16FromUtf8(WithLineBreaks(text, "\r\n")));
    if (shown.empty() && dropOldestLines <= 0) return;
    const View before = SaveView();
    Replace(m_textLength, m_textLength, shown);
    RecordLines(shown);
    // A batch at a time: every cut at the top makes the control lay out and
    // paint anew all it holds.
    Cut cut;
    if (dropOldestLines > 0) {
        cut = DropOldestLines(
            std::min(static_cast<std::size_t>(dropOldestLines), m_lineLengths.size()), notice);
    }
    RestoreView(before, cut);
}

// Splits at CR LF and counts the pair with its line. "ab\r\ncd" records 4 and 2 and leaves the
// last line open; a following "e\r\n" then makes that 2 a 5 and closes it.
void EventLogBox::RecordLines(std::wstring_view shown) {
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
}

EventLogBox::Cut EventLogBox::DropOldestLines(std::size_t count, std::string_view notice) {
    Cut cut;
    if (m_noticeLength == 0) {
        const std::wstring shownNotice = platform::Utf16FromUtf8(notice) + L"\r\n";
        Replace(0, 0, shownNotice);
        m_noticeLength = shownNotice.size();
        cut.inserted = m_noticeLength;
    }
    cut.at = m_noticeLength;
    cut.removed =
        std::accumulate(m_lineLengths.begin(),
                        m_lineLengths.begin() + static_cast<std::ptrdiff_t>(count), std::size_t{0});
    m_lineLengths.erase(m_lineLengths.begin(),
                        m_lineLengths.begin() + static_cast<std::ptrdiff_t>(count));
    Replace(cut.at, cut.at + cut.removed, L"");
    return cut;
}

// With a new notice of 20 units and 42 removed, `at` is 20: position 50 becomes 70, past the cut's
// end at 62, and so 28; position 10 becomes 30, inside the cut, and so 20.
std::size_t EventLogBox::Cut::Moved(std::size_t position) const {
    position += inserted;
    if (position >= at + removed) return position - removed;
    return position > at ? at : position;
}

EventLogBox::View EventLogBox::SaveView() const {
    View view;
    SCROLLINFO scroll{};
    scroll.cbSize = sizeof scroll;
    scroll.fMask = SIF_ALL;
    // At the bottom nPos + nPage is nMax + 1: with nMax 99 and nPage 20, position 80 follows the
    // end and 79 does not. A failed call counts as following.
    view.followingTheEnd = !GetScrollInfo(m_hWnd, SB_VERT, &scroll) ||
                           scroll.nPos + static_cast<int>(scroll.nPage) > scroll.nMax;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                 reinterpret_cast<LPARAM>(&end));
    view.selectionStart = start;
    view.selectionEnd = end;
    view.textLength = m_textLength;
    const LRESULT topLine = SendMessageW(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0);
    view.topCharacter = static_cast<std::size_t>(
        std::max<LRESULT>(0, SendMessageW(m_hWnd, EM_LINEINDEX, topLine, 0)));
    return view;
}

void EventLogBox::RestoreView(const View& before, const Cut& cut) {
    // The user's selection stays on the text it covered; a caret at the end
    // stays at the end.
    const bool caretAtEnd =
        before.selectionStart == before.selectionEnd && before.selectionEnd == before.textLength;
    const std::size_t start = caretAtEnd ? m_textLength : cut.Moved(before.selectionStart);
    const std::size_t end = caretAtEnd ? m_textLength : cut.Moved(before.selectionEnd);
    SendMessageW(m_hWnd, EM_SETSEL, static_cast<WPARAM>(start), static_cast<LPARAM>(end));
    // The newest entry stays in view unless the user has scrolled up to read;
    // then the text in view stays put, or the oldest line left if it went.
    if (before.followingTheEnd) {
        SendMessageW(m_hWnd, WM_VSCROLL, SB_BOTTOM, 0);
        return;
    }
    // Line numbers shift when lines are dropped, so the top line is found again from its
    // character. EM_LINESCROLL is relative: wanted 3 with 10 shown scrolls up by 7.
    const LRESULT wanted = SendMessageW(m_hWnd, EM_LINEFROMCHAR,
                                        static_cast<WPARAM>(cut.Moved(before.topCharacter)), 0);
    const LRESULT shown = SendMessageW(m_hWnd, EM_GETFIRSTVISIBLELINE, 0, 0);
    if (wanted != shown) SendMessageW(m_hWnd, EM_LINESCROLL, 0, wanted - shown);
}
