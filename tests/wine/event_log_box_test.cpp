// The log box on a real edit control of the system's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window_logic.h"
#include "frontend/win32/event_log_box.h"
#include "frontend/win32/win32_handles.h"
#include "platform/utf16.h"
#include "res/messages.h"

namespace {

// The notice the logic gives the box; the box's own tests give it too.
const std::string kNotice =
    ComposeMessage(MessageId::OlderEntriesNotice, {MainWindowLogic::kLogFileName});

std::string Line(int number) { return "entry " + std::to_string(number) + "\r\n"; }

// Lines first to last, each ending with CR LF.
std::string Lines(int first, int last) {
    std::string text;
    for (int number = first; number <= last; ++number) text += Line(number);
    return text;
}

// The window's logic filling the box, as the dialog's view passes its entries
// on: the logic's count of the lines says when the oldest go, and with what notice.
class LogBoxView : public MainWindowView {
  public:
    explicit LogBoxView(EventLogBox& box) : m_box(box) {}
    void AppendToLogBox(const std::string& entry, int dropOldestLines,
                        const std::string& notice) override {
        m_box.Append(entry, dropOldestLines, notice);
    }
    // The rest of the window is not there.
    int DoModal() override { return -1; }
    std::string CommandLineText() const override { return {}; }
    void SetCommandLineText(const std::string&) override {}
    bool IsAutoStartChecked() const override { return false; }
    void SetAutoStartChecked(bool) override {}
    void ShowMonitoringState(bool) override {}
    bool IsStopEnabled() const override { return false; }
    void RegisterRestart(const std::string&) override {}
    MessageAnswer ShowMessageBox(const std::string&, MessageIcon, MessageButtons) override {
        return MessageAnswer::Ok;
    }
    std::optional<std::string> ChooseProgramFile() override { return std::nullopt; }
    void ShowAboutBox() override {}
    std::unique_ptr<BusyLoop> MakeBusyLoop() override { return nullptr; }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    bool IsIconic() const override { return false; }
    void Minimize() override {}
    void Restore() override {}
    void SetForegroundWindow() override {}
    void NotifyDesktop(const std::string&) override {}
    void BringToFrontForLaunch(const std::string&) override {}
    std::string LaunchToken() const override { return {}; }
    void EndDialog(int) override {}

  private:
    EventLogBox& m_box;
};

class EventLogBoxTest : public testing::Test {
  protected:
    void SetUp() override {
        // The log box's styles, in a window that is never shown.
        m_window.Reset(CreateWindowExW(
            0, L"EDIT", L"", WS_POPUP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0,
            0, 400, 300, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
        ASSERT_TRUE(m_window);
        m_box.Attach(m_window.Get());
    }

    std::wstring ShownWide() const {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(m_window.Get())) + 1,
                          L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(m_window.Get(), text.data(), static_cast<int>(text.size()))));
        return text;
    }
    std::string Shown() const { return platform::Utf8FromUtf16(ShownWide()); }

    LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
        return SendMessageW(m_window.Get(), message, wParam, lParam);
    }

    // The line at the top of the view, without its line end.
    std::string TopLine() const {
        const std::wstring text = ShownWide();
        const auto start =
            static_cast<std::size_t>(Send(EM_LINEINDEX, Send(EM_GETFIRSTVISIBLELINE)));
        return platform::Utf8FromUtf16(text.substr(start, text.find(L"\r\n", start) - start));
    }

    bool ShowsTheEnd() const {
        SCROLLINFO scroll{};
        scroll.cbSize = sizeof scroll;
        scroll.fMask = SIF_ALL;
        GetScrollInfo(m_window.Get(), SB_VERT, &scroll);
        return scroll.nPos + static_cast<int>(scroll.nPage) > scroll.nMax;
    }

    // Scrolls the view so that the line holding `text` is at its top.
    void ScrollTo(const std::string& text) const {
        const std::size_t at = ShownWide().find(platform::Utf16FromUtf8(text));
        const LRESULT line = Send(EM_LINEFROMCHAR, at);
        Send(EM_LINESCROLL, 0, line - Send(EM_GETFIRSTVISIBLELINE));
    }

    void Select(const std::string& text) const {
        const std::size_t at = ShownWide().find(platform::Utf16FromUtf8(text));
        Send(EM_SETSEL, at, at + platform::Utf16FromUtf8(text).size());
    }

    std::string Selected() const {
        DWORD start = 0;
        DWORD end = 0;
        Send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return platform::Utf8FromUtf16(ShownWide().substr(start, end - start));
    }

    // What the window's logic adds: an entry's text as the log box is given it.
    void Add(const std::string& text) { m_logic.AppendToEventLog(text); }

    UniqueWindow m_window;
    EventLogBox m_box;
    LogBoxView m_view{m_box};
    MainWindowLogic m_logic{m_view, "", nullptr, {}, [] {}};
};

TEST_F(EventLogBoxTest, KeepsEveryLineUpToTheBoundPastTheSystemsDefaultLimit) {
    // About 60,000 characters in 2,000 lines: twice the control's default limit.
    const std::string padding(20, 'x');
    std::string expected;
    for (int number = 1; number <= kEventLogMaxLines; ++number) {
        const std::string entry = padding + Line(number);
        Add(entry);
        expected += entry;
    }
    EXPECT_EQ(Shown(), expected);
}

TEST_F(EventLogBoxTest, DropsTheOldestLinesABatchAtATimeUnderTheNotice) {
    // What the box shows once it has dropped lines and `last` is the newest.
    const auto shownAfterDrop = [](int last) {
        return kNotice + "\r\n" + Lines(last + 1 - (kEventLogMaxLines - kEventLogDropLines), last);
    };
    for (int number = 1; number <= kEventLogMaxLines; ++number) Add(Line(number));
    EXPECT_EQ(Shown(), Lines(1, kEventLogMaxLines));
    // One line past the bound: the box goes down to kEventLogDropLines fewer.
    Add(Line(kEventLogMaxLines + 1));
    EXPECT_EQ(Shown(), shownAfterDrop(kEventLogMaxLines + 1));

    // Nothing more goes until the bound is passed again; the notice stays one line.
    const int full = kEventLogMaxLines + 1 + kEventLogDropLines;
    for (int number = kEventLogMaxLines + 2; number <= full; ++number) Add(Line(number));
    EXPECT_EQ(Shown(), kNotice + "\r\n" + Lines(kEventLogDropLines + 2, full));
    Add(Line(full + 1));
    EXPECT_EQ(Shown(), shownAfterDrop(full + 1));
}

TEST_F(EventLogBoxTest, CountsLinesNotEntriesAndCharactersNotBytes) {
    std::vector<std::string> lines;
    for (int number = 1; lines.size() <= kEventLogMaxLines; ++number) {
        // Three lines per entry, with characters of two and four bytes in UTF-8,
        // one and two UTF-16 units in the control.
        std::string entry;
        for (const char* text : {"caf\xC3\xA9 ", "\xE2\x82\xAC ", "\xF0\x9F\x98\x80 "}) {
            lines.push_back(text + std::to_string(number) + "\r\n");
            entry += lines.back();
        }
        Add(entry);
    }
    std::string kept;
    for (std::size_t i = lines.size() - (kEventLogMaxLines - kEventLogDropLines); i < lines.size();
         ++i) {
        kept += lines[i];
    }
    EXPECT_EQ(Shown(), kNotice + "\r\n" + kept);
}

// An open line's two parts count as one line: it goes with the lines after it
// no sooner than a whole line would.
TEST_F(EventLogBoxTest, AnOpenLineCountsOnceWhenItIsContinued) {
    Add("open ");
    Add("line\r\n");
    Add(Lines(1, kEventLogMaxLines - 1));
    EXPECT_EQ(Shown(), "open line\r\n" + Lines(1, kEventLogMaxLines - 1));
    Add(Line(kEventLogMaxLines));
    EXPECT_EQ(Shown(), kNotice + "\r\n" + Lines(kEventLogDropLines + 1, kEventLogMaxLines));
}

// The box itself, told which lines go as the logic would tell it.
TEST_F(EventLogBoxTest, FollowsTheNewestEntryUnlessTheUserScrolledUpToRead) {
    m_box.Append(Lines(1, 100), 0, kNotice);
    ASSERT_NE(TopLine(), "entry 1") << "a box this small shows 100 lines scrolled";
    EXPECT_TRUE(ShowsTheEnd());

    ScrollTo("entry 50");
    m_box.Append(Lines(101, 200), 0, kNotice);
    EXPECT_EQ(TopLine(), "entry 50");
    EXPECT_FALSE(ShowsTheEnd());
    // The lines above it go; what the user reads stays in view.
    ScrollTo("entry 150");
    m_box.Append(Line(201), 101, kNotice);
    ASSERT_EQ(Shown().find("entry 101\r\n"), std::string::npos) << "no lines went";
    EXPECT_EQ(TopLine(), "entry 150");
    // Once it goes too, the view is at the oldest line left.
    m_box.Append(Lines(202, 302), 101, kNotice);
    EXPECT_EQ(TopLine(), "entry 203");

    Send(WM_VSCROLL, SB_BOTTOM);
    m_box.Append(Line(303), 0, kNotice);
    EXPECT_TRUE(ShowsTheEnd());
}

TEST_F(EventLogBoxTest, KeepsTheUsersSelectionOnItsTextWhileLinesGo) {
    m_box.Append(Lines(1, 200), 0, kNotice);
    Select("entry 150");
    m_box.Append(Line(201), 101, kNotice);
    EXPECT_EQ(Selected(), "entry 150");
}

struct LineBreakCase {
    const char* name;
    std::vector<std::string> appended;
    std::string shown;
};

class EventLogBoxLineBreaks : public EventLogBoxTest,
                              public testing::WithParamInterface<LineBreakCase> {};

TEST_P(EventLogBoxLineBreaks, EveryBreakIsOneCrLfAndAnOpenLineIsContinued) {
    for (const std::string& text : GetParam().appended) Add(text);
    EXPECT_EQ(Shown(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, EventLogBoxLineBreaks,
    testing::Values(LineBreakCase{"CrLf", {"a\r\nb\r\n"}, "a\r\nb\r\n"},
                    LineBreakCase{"LoneLf", {"a\nb\n"}, "a\r\nb\r\n"},
                    LineBreakCase{"LoneCr", {"a\rb\r"}, "a\r\nb\r\n"},
                    LineBreakCase{"LoneCrBeforeCrLf", {"a\r\r\n"}, "a\r\n\r\n"},
                    LineBreakCase{"OpenLineContinued", {"a", "b\r\n", "c\r\n"}, "ab\r\nc\r\n"}),
    [](const testing::TestParamInfo<LineBreakCase>& info) { return info.param.name; });

}  // namespace

namespace {

const std::string kEllipsis = "\xE2\x80\xA6";
const std::string kSmiley = "\xF0\x9F\x98\x80";  // two UTF-16 units

class EventLogBoxLongLines : public EventLogBoxTest,
                             public testing::WithParamInterface<LineBreakCase> {};

TEST_P(EventLogBoxLongLines, ALineTooLongToShowQuicklyIsCutWithAnEllipsis) {
    for (const std::string& text : GetParam().appended) Add(text);
    EXPECT_EQ(Shown(), GetParam().shown);
}

const std::string kLongest(kLongestShownLine, 'x');

INSTANTIATE_TEST_SUITE_P(
    Cuts, EventLogBoxLongLines,
    testing::Values(
        LineBreakCase{"AtTheLimitKept", {kLongest + "\r\nnext\r\n"}, kLongest + "\r\nnext\r\n"},
        LineBreakCase{"PastTheLimitCut",
                      {"short\r\n" + kLongest + "yyyy\r\nnext\r\n"},
                      "short\r\n" + kLongest + kEllipsis + "\r\nnext\r\n"},
        LineBreakCase{"LastLineWithoutItsEnd", {kLongest + "y"}, kLongest + kEllipsis},
        LineBreakCase{"NeverInsideASurrogatePair",
                      {kLongest.substr(1) + kSmiley + "\r\n"},
                      kLongest.substr(1) + kEllipsis + "\r\n"}),
    [](const testing::TestParamInfo<LineBreakCase>& info) { return info.param.name; });

}  // namespace
