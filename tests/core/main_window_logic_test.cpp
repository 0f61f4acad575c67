// The window's logic through its seam: a recording view answers the boxes and
// the file dialog from a script and records what the window was told, while
// the real logic drives the real monitor on real processes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_window_logic.h"
#include "app/restart_switch.h"
#include "platform/command_line.h"
#include "platform/message_format.h"
#include "platform/user_profile.h"
#include "res/messages.h"
#include "res/resource.h"
#include "res/string_table.h"
#include "test_support.h"

#ifdef _WIN32
#include "win32_test_support.h"
#else
#include <signal.h>

#include "scoped_environment.h"
#endif

namespace {

using namespace std::chrono_literals;

// --- The programs the logic starts, on each system ---------------------------

#ifdef _WIN32
// Long enough for Wine to have started a program.
constexpr std::chrono::milliseconds kSurvival = 3000ms;
constexpr std::chrono::milliseconds kPastSurvival = kSurvival + 2000ms;

struct Programs {
    std::filesystem::path ids;
    std::filesystem::path marker;
    std::string Step(std::chrono::milliseconds ms) const {
        return "sleep " + std::to_string(ms.count());
    }
    std::string Recorded(const std::string& steps) const {
        return win32_test::Command("record \"" + win32_test::Utf8(ids) + "\" " + steps);
    }
    std::string LivesLong() const { return Recorded(Step(600s)); }
    std::string EndsAtOnce() const { return Recorded("exit 3"); }
    std::string LivesThenEnds(std::chrono::milliseconds life) const {
        return Recorded(Step(life) + " exit 0");
    }
    // Lives `life` the first time; later runs end at once.
    std::string OnceThenEndsAtOnce(std::chrono::milliseconds life) const {
        return Recorded("once \"" + win32_test::Utf8(marker) + "\" " + Step(life) + " exit 0");
    }
    std::size_t Started() const { return win32_test::ReadIds(ids).size(); }
    // The process id of run `run` (from 1).
    std::uint64_t Id(std::size_t run) const { return win32_test::ReadIds(ids).at(run - 1); }
    bool Running(std::size_t run) const {
        return win32_test::IsRunning(win32_test::ReadIds(ids).at(run - 1));
    }
    void End(std::size_t run) const {
        const DWORD id = win32_test::ReadIds(ids).at(run - 1);
        win32_test::TerminateAll({id});
        test_support::WaitUntil([id] { return !win32_test::IsRunning(id); }, 30s);
    }
    void EndAll() const { win32_test::TerminateAll(win32_test::ReadIds(ids)); }
};
#else
constexpr std::chrono::milliseconds kSurvival = 300ms;
constexpr std::chrono::milliseconds kPastSurvival = kSurvival + 700ms;

std::string Seconds(std::chrono::milliseconds ms) {
    return std::to_string(ms.count() / 1000) + "." + std::to_string(ms.count() % 1000 / 100);
}

struct Programs {
    std::filesystem::path ids;
    std::filesystem::path marker;
    std::string LivesLong() const { return test_support::Recorded(ids, "exec sleep 600"); }
    std::string EndsAtOnce() const { return test_support::Recorded(ids, "exit 3"); }
    std::string LivesThenEnds(std::chrono::milliseconds life) const {
        return test_support::Recorded(ids, "exec sleep " + Seconds(life));
    }
    std::string OnceThenEndsAtOnce(std::chrono::milliseconds life) const {
        return test_support::RecordedOnceThen(ids, marker, "exec sleep " + Seconds(life), "exit 7");
    }
    std::size_t Started() const { return test_support::ReadPids(ids).size(); }
    // The pid of run `run` (from 1).
    std::uint64_t Id(std::size_t run) const {
        return static_cast<std::uint64_t>(test_support::ReadPids(ids).at(run - 1));
    }
    bool Running(std::size_t run) const {
        return test_support::IsAlive(test_support::ReadPids(ids).at(run - 1));
    }
    void End(std::size_t run) const {
        const pid_t pid = test_support::ReadPids(ids).at(run - 1);
        ::kill(pid, SIGKILL);
        // Gone from the system, not only ended: the zombie of a child is reaped.
        test_support::WaitUntil(
            [pid] { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }, 30s);
    }
    void EndAll() const {
        test_support::KillAll(test_support::ReadPids(ids));
        test_support::WaitUntil([] { return test_support::ZombieChildren().empty(); }, 5s);
    }
};
#endif

// --- The recording view ----------------------------------------------------

// What the window was told, one line each: its kind and its text; for an entry
// of the log box, how many of its oldest lines were to go, and the notice that
// was to head it then.
struct Told {
    std::string kind;
    std::string text;
    int dropped = 0;
    std::string notice = {};
};

class RecordingView : public MainWindowView {
  public:
    MainWindowLogic* logic = nullptr;
    std::vector<Told> told;
    // The restart's arguments as registered, in order.
    std::vector<std::string> restarts;
    std::string commandLine;
    bool autoStart = false;
    bool stopEnabled = false;
    bool iconic = false;
    // The token this launch was given, for a copy already running in the folder.
    std::string launchToken;
    // Answers to Yes/No questions, in order; No once they run out.
    std::deque<MessageAnswer> answers;
    // Runs inside the first box, while it is open.
    std::function<void()> whileFirstBoxIsOpen;
    // Answers of the file dialog, in order; cancelled once they run out.
    std::deque<std::optional<std::string>> files;
    // Runs inside each command's wait.
    std::function<void()> whileBusy;
    // Runs once the start-up is done, as the user would; must end the window.
    std::function<void()> body;

    void Wake() {
        {
            const std::lock_guard lock(m_mutex);
            m_woken = true;
        }
        m_changed.notify_all();
    }

    // The window's loop, until `condition` holds: the thread's messages are
    // handled as they come. False after the time-out.
    bool RunLoopUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = 60s) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait_for(lock, 50ms, [this] { return m_woken; });
                m_woken = false;
            }
            logic->DeliverThreadMessages();
        }
        return true;
    }

    bool HasTold(const std::string& kind) const {
        for (const Told& line : told) {
            if (line.kind == kind) return true;
        }
        return false;
    }

    int DoModal() override {
        logic->CompleteStartup();
        if (!logic->HasEnded() && body) body();
        if (!logic->HasEnded()) {
            ADD_FAILURE() << "the window was still open";
            EndDialog(IDCANCEL);
        }
        return m_result;
    }
    std::string CommandLineText() const override { return commandLine; }
    void SetCommandLineText(const std::string& text) override { commandLine = text; }
    bool IsAutoStartChecked() const override { return autoStart; }
    void SetAutoStartChecked(bool checked) override { autoStart = checked; }
    void ShowMonitoringState(bool monitoring) override {
        stopEnabled = monitoring;
        Tell(monitoring ? "monitoring" : "idle");
    }
    bool IsStopEnabled() const override { return stopEnabled; }
    // Kept apart from what is told: the latest is what an installer's restart would pass.
    void RegisterRestart(const std::string& arguments) override { restarts.push_back(arguments); }
    void AppendToLogBox(const std::string& entry, int dropOldestLines,
                        const std::string& notice) override {
        // The thread's messages wait until a command's wait is over.
        Tell(m_waiting ? "log during a wait" : "log", WithoutTimestamp(entry));
        told.back().dropped = dropOldestLines;
        if (dropOldestLines > 0) told.back().notice = notice;
    }
    MessageAnswer ShowMessageBox(const std::string& text, MessageIcon,
                                 MessageButtons buttons) override {
        // A box over another is told as such: a failure's box is to wait for the first.
        Tell(m_openBoxes > 0 ? "box over a box" : "box", text);
        ++m_openBoxes;
        if (std::function<void()> action = std::exchange(whileFirstBoxIsOpen, nullptr)) action();
        --m_openBoxes;
        if (buttons == MessageButtons::Ok) return MessageAnswer::Ok;
        if (answers.empty()) return MessageAnswer::No;
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::optional<std::string> ChooseProgramFile() override {
        Tell("file dialog");
        if (files.empty()) return std::nullopt;
        std::optional<std::string> chosen = files.front();
        files.pop_front();
        return chosen;
    }
    void ShowAboutBox() override { Tell("about"); }
    std::unique_ptr<BusyLoop> MakeBusyLoop() override { return std::make_unique<Loop>(*this); }
    void BeginWaitCursor() override {}
    void EndWaitCursor() override {}
    bool IsIconic() const override { return iconic; }
    void Minimize() override {
        iconic = true;
        Tell("minimize");
    }
    void Restore() override {
        iconic = false;
        Tell("restore");
    }
    void SetForegroundWindow() override { Tell("foreground"); }
    void BringToFrontForLaunch(const std::string& launchToken) override {
        iconic = false;
        Tell("front for launch", launchToken);
    }
    std::string LaunchToken() const override { return launchToken; }
    void NotifyDesktop(const std::string& text) override { Tell("notify", text); }
    void EndDialog(int result) override {
        logic->OnDialogEnded();
        m_result = result;
        Tell("end");
    }

  private:
    // A command's wait: what the script does meanwhile, then the window's loop
    // until the call's thread is done, as a front end's loop runs.
    class Loop : public BusyLoop {
      public:
        explicit Loop(RecordingView& view) : m_view(view) {}
        void RunUntilDone() override {
            if (m_view.whileBusy) m_view.whileBusy();
            m_view.m_waiting = true;
            m_view.RunLoopUntil([this] {
                const std::lock_guard lock(m_view.m_mutex);
                return m_done;
            });
            m_view.m_waiting = false;
        }
        void Done() override {
            {
                const std::lock_guard lock(m_view.m_mutex);
                m_done = true;
            }
            m_view.Wake();
        }

      private:
        RecordingView& m_view;
        bool m_done = false;
    };

    // The entry without the "dd/mm/yy hh.mm.ss" it starts with, if it has one.
    static std::string WithoutTimestamp(const std::string& entry) {
        constexpr std::string_view kShape = "00/00/00 00.00.00";
        if (entry.size() < kShape.size()) return entry;
        for (std::size_t i = 0; i < kShape.size(); ++i) {
            const bool digit = entry[i] >= '0' && entry[i] <= '9';
            if (kShape[i] == '0' ? !digit : entry[i] != kShape[i]) return entry;
        }
        return entry.substr(kShape.size());
    }

    void Tell(std::string kind, std::string text = {}) {
        told.push_back({std::move(kind), std::move(text)});
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_woken = false;
    int m_result = 0;
    int m_openBoxes = 0;
    bool m_waiting = false;
};

// A profile kept in memory; its saves fail with `saveError` when it is set.
class ScriptedProfile : public platform::UserProfile {
  public:
    ScriptedProfile(platform::ProfileSettings stored, int saveError, int& saves)
        : m_stored(std::move(stored)), m_saveError(saveError), m_saves(saves) {}
    platform::Result<platform::ProfileSettings> Load() override { return m_stored; }
    std::optional<platform::Failure> Save(const platform::ProfileSettings& settings) override {
        ++m_saves;
        if (m_saveError != 0) {
            return platform::Failure{platform::Operation::WriteProfile, m_saveError,
                                     "the test's profile"};
        }
        m_stored = settings;
        return std::nullopt;
    }

  private:
    platform::ProfileSettings m_stored;
    int m_saveError;
    int& m_saves;
};

// --- The scenarios ---------------------------------------------------------

struct Window;

struct Scenario {
    const char* name;
    const char* arguments;
    // The command line the profile holds.
    std::string (*commandLine)(const Programs& programs);
    std::chrono::milliseconds survival;
    int saveError;
    void (*script)(Window& run);
    // What the window is told, in order: each kind, and a text its text holds.
    std::vector<Told> (*expected)(const Window& run);
    int exitCode = 0;
    int saves = 0;
    // Runs with no descriptor left at times, which a sanitizer's runtime cannot.
    bool exhaustsDescriptors = false;
    // Runs in the working folder before the window starts.
    void (*prepare)() = nullptr;
};

struct Window {
    RecordingView view;
    Programs programs;
    std::string commandLine;
    // Fails the test unless `condition` comes true while the window runs.
    void Until(const std::function<bool()>& condition) {
        EXPECT_TRUE(view.RunLoopUntil(condition));
    }
    void Command(int id) { EXPECT_TRUE(view.logic->OnCommand(id)); }
};

std::string Text(unsigned id) { return LoadResourceString(id); }
Told Log(std::string text) { return {"log", std::move(text)}; }
Told Box(std::string text) { return {"box", std::move(text)}; }
Told Said(std::string kind) { return {std::move(kind), {}}; }

std::string Starting(const Window& run) {
    return platform::FormatInsert(Text(IDS_STARTING), {run.commandLine});
}
std::string Restarted() { return Text(IDS_TERMINATION_DETECTED) + Text(IDS_RESTARTED); }
// The detail of a failed relaunch: its entry, its notification and its box say it.
std::string RestartFailed() {
    return platform::FormatPrintf(Text(IDS_RESTART_FAILED), {Text(IDS_ENDED_AT_ONCE)});
}

// The entry of a relaunch whose five seconds the end of the session cut short.
std::string RestartedBeforeClose() {
    return Text(IDS_TERMINATION_DETECTED) + ComposeMessage(MessageId::RestartedBeforeClose);
}

// What the log says of a program whose end cannot be awaited, and why.
std::string EndNotAwaited(const std::string& why) {
    return ComposeMessage(MessageId::EndNotAwaited, {why});
}

// An entry of one line in the log box, which counts lines, not entries.
std::string Entry(int number) { return "entry " + std::to_string(number); }
std::string EntryLine(int number) { return Entry(number) + "\r\n"; }
// The box passes its bound at the first of these and again at the last.
constexpr int kEntriesPastTwoDrops = kEventLogMaxLines + 1 + kEventLogDropLines + 1;

// The beginning every monitoring scenario shares.
std::vector<Told> Started(const Window& run, std::vector<Told> then) {
    std::vector<Told> told{Log(Starting(run)), Said("foreground"), Log(Text(IDS_STARTED)),
                           Said("monitoring")};
    told.insert(told.end(), then.begin(), then.end());
    return told;
}

const Scenario kScenarios[] = {
    {"StartThenStopIgnoringCommandsMeanwhile", "", [](const Programs& p) { return p.LivesLong(); },
     kSurvival, 0,
     [](Window& run) {
         // Commands given during a wait are dropped: the file dialog never opens.
         run.view.whileBusy = [&run] { EXPECT_TRUE(run.view.logic->OnCommand(IDC_BROWSE)); };
         run.Command(IDC_START);
         run.Command(IDC_STOP);
         run.view.whileBusy = nullptr;
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return Started(
             run, {Log(Text(IDS_STOPPING)), Log(Text(IDS_STOPPED)), Said("idle"), Said("end")});
     }},
    {"StartThatFailsLogsAndAsks", "", [](const Programs& p) { return p.EndsAtOnce(); }, kSurvival,
     0,
     [](Window& run) {
         run.Command(IDC_START);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return std::vector<Told>{Log(Starting(run)), Log(Text(IDS_ENDED_AT_ONCE)),
                                  Box(Text(IDS_ENDED_AT_ONCE)), Said("end")};
     }},
    {"AutoStartsMinimized", "-auto", [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_STOP);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return std::vector<Told>{Said("minimize"),
                                  Log(Starting(run)),
                                  Log(Text(IDS_STARTED)),
                                  Said("monitoring"),
                                  Log(Text(IDS_STOPPING)),
                                  Log(Text(IDS_STOPPED)),
                                  Said("idle"),
                                  Said("end")};
     }},
    {"AutoStartThatFailsRestoresAndNotifies", "-AUTO",
     [](const Programs& p) { return p.EndsAtOnce(); }, kSurvival, 0,
     [](Window& run) { run.Command(IDCANCEL); },
     [](const Window& run) {
         return std::vector<Told>{Said("minimize"),
                                  Log(Starting(run)),
                                  Log(Text(IDS_ENDED_AT_ONCE)),
                                  {"notify", Text(IDS_ENDED_AT_ONCE)},
                                  Said("restore"),
                                  Said("foreground"),
                                  Box(Text(IDS_ENDED_AT_ONCE)),
                                  Said("end")};
     }},
    {"RelaunchIsLogged", "", [](const Programs& p) { return p.LivesThenEnds(kPastSurvival); },
     kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         run.Until([&run] { return run.view.told.size() > 4; });
         run.Command(IDC_STOP);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return Started(run, {Log(Restarted()), Log(Text(IDS_STOPPING)), Log(Text(IDS_STOPPED)),
                              Said("idle"), Said("end")});
     }},
    {"FailedRelaunchWaitsBehindTheOpenBox", "",
     [](const Programs& p) { return p.OnceThenEndsAtOnce(kPastSurvival); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         // Escape while monitoring asks; the relaunch fails while the question is open.
         run.view.whileFirstBoxIsOpen = [&run] {
             run.Until([&run] { return run.view.HasTold("notify"); });
         };
         run.Command(IDCANCEL);
         // Answered No: the failure's box comes once the question has gone.
         run.Until([&run] { return run.view.HasTold("idle"); });
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return Started(run, {Box(Text(IDS_CONFIRM_CLOSE)),
                              Log(RestartFailed()),
                              {"notify", RestartFailed()},
                              Box(RestartFailed()),
                              Said("idle"),
                              Said("end")});
     }},
    {"StopDuringARelaunchLogsTheRelaunchFirst", "",
     [](const Programs& p) { return p.LivesThenEnds(4000ms); }, 3000ms, 0,
     [](Window& run) {
         run.Command(IDC_START);
         // The second run has started: its relaunch waits out its survival time.
         EXPECT_TRUE(test_support::WaitUntil([&run] { return run.programs.Started() == 2; }, 60s));
         run.Command(IDC_STOP);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return Started(run, {Log(Text(IDS_STOPPING)), Log(Restarted()), Log(Text(IDS_STOPPED)),
                              Said("idle"), Said("end")});
     }},
    {"CloseWhileMonitoringAsksNoKeepsYesLogsSavesAndEnds", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         run.view.answers = {MessageAnswer::No, MessageAnswer::Yes};
         run.view.logic->OnClose();
         EXPECT_TRUE(run.view.stopEnabled);
         run.view.logic->OnClose();
     },
     [](const Window& run) {
         return Started(run, {Box(Text(IDS_CONFIRM_CLOSE)), Box(Text(IDS_CONFIRM_CLOSE)),
                              Log(Text(IDS_CLOSED)), Said("end")});
     },
     0, 1},
    {"EscapeWhileMonitoringAsksNoKeepsYesLogsAndEndsUnsaved", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         run.view.answers = {MessageAnswer::No, MessageAnswer::Yes};
         run.Command(IDCANCEL);
         EXPECT_TRUE(run.view.stopEnabled);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return Started(run, {Box(Text(IDS_CONFIRM_CLOSE)), Box(Text(IDS_CONFIRM_CLOSE)),
                              Log(Text(IDS_CLOSED)), Said("end")});
     }},
    {"AnEndThatCannotBeAwaitedIsLoggedAndMonitoringGoesOn", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         // As the monitor's thread tells it after a relaunch.
         platform::CurrentThreadQueue()->Post({WM_MONITOR_NOTIFY, kMonitorEndNotAwaited,
                                               std::make_unique<std::string>("the system's words"),
                                               std::time(nullptr)});
         run.Until([&run] { return run.view.told.size() > 4; });
         run.Command(IDC_STOP);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return Started(run, {Log(EndNotAwaited("the system's words")), Log(Text(IDS_STOPPING)),
                              Log(Text(IDS_STOPPED)), Said("idle"), Said("end")});
     }},
#ifndef _WIN32
    {"AStartWithNoDescriptorLeftSaysTheEndIsNotAwaited", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         {
             const test_support::DescriptorLimit exhausted;
             run.Command(IDC_START);
         }
         run.Command(IDC_STOP);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         return std::vector<Told>{Log(Starting(run)),
                                  Said("foreground"),
                                  Log(Text(IDS_STARTED)),
                                  Log(EndNotAwaited(DescribeSystemError(EMFILE))),
                                  Said("monitoring"),
                                  Log(Text(IDS_STOPPING)),
                                  Log(Text(IDS_STOPPED)),
                                  Said("idle"),
                                  Said("end")};
     },
     0, 0, true},
#endif
    {"SaveThatFailsLogsAndSays", "", [](const Programs& p) { return p.LivesLong(); }, kSurvival, 5,
     [](Window& run) {
         run.Command(IDC_SAVE_SETTINGS);
         run.Command(IDCANCEL);
     },
     [](const Window&) {
         const std::string failure =
             ProfileNotWrittenText({platform::Operation::WriteProfile, 5, "the test's profile"});
         return std::vector<Told>{Log(failure), Box(failure), Said("end")};
     },
     0, 1},
    {"SessionEndWhileMonitoringAsksNothingLogsTheCloseAndSavesNothing", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         run.view.logic->OnSessionEnd();
     },
     [](const Window& run) {
         return Started(run, {Log(Text(IDS_CLOSED)), Said("end")});
     }},
    {"SessionEndDuringARelaunchsCheckLogsItAsFarAsKnownWithoutWaitingItOut", "",
     [](const Programs& p) { return p.LivesThenEnds(4000ms); }, 3000ms, 0,
     [](Window& run) {
         run.Command(IDC_START);
         EXPECT_TRUE(test_support::WaitUntil([&run] { return run.programs.Started() == 2; }, 60s));
         run.view.logic->OnSessionEnd();
     },
     [](const Window& run) {
         return Started(run, {Log(RestartedBeforeClose()), Log(Text(IDS_CLOSED)), Said("end")});
     }},
    // The system may end the program as soon as the end returns (Windows after
    // WM_ENDSESSION, Qt's exit once the display is gone), also in a wait: the
    // rest of the command and the end are written before it returns.
    {"SessionEndDuringTheStartsWaitCutsItShortAndWritesTheStartAndTheEndBeforeItReturns", "",
     [](const Programs& p) { return p.LivesLong(); }, 20s, 0,
     [](Window& run) {
         run.view.whileBusy = [&run] {
             // Once the program runs, so that it can be ended after the test.
             EXPECT_TRUE(
                 test_support::WaitUntil([&run] { return run.programs.Started() == 1; }, 60s));
             run.view.logic->OnSessionEnd();
             EXPECT_TRUE(run.view.logic->HasEnded());
             // An installer that closed us is to take the program over.
             ASSERT_FALSE(run.view.restarts.empty());
             const std::optional<platform::ProcessIdentity> named =
                 ResumedProcess(run.view.restarts.back());
             ASSERT_TRUE(named) << run.view.restarts.back();
             EXPECT_EQ(named->id, run.programs.Id(1));
         };
         run.Command(IDC_START);
     },
     [](const Window& run) {
         return std::vector<Told>{Log(Starting(run)),
                                  Log(ComposeMessage(MessageId::StartedBeforeClose)),
                                  Log(Text(IDS_CLOSED)), Said("end")};
     }},
    {"SessionEndDuringAStopsWaitWritesTheRelaunchTheStopAndTheEndBeforeItReturns", "",
     [](const Programs& p) { return p.LivesThenEnds(4000ms); }, 3000ms, 0,
     [](Window& run) {
         run.Command(IDC_START);
         // The second run has started: the stop waits for its relaunch.
         EXPECT_TRUE(test_support::WaitUntil([&run] { return run.programs.Started() == 2; }, 60s));
         run.view.whileBusy = [&run] {
             run.view.logic->OnSessionEnd();
             EXPECT_TRUE(run.view.logic->HasEnded());
         };
         run.Command(IDC_STOP);
     },
     [](const Window& run) {
         return Started(
             run, {Log(Text(IDS_STOPPING)), Log(RestartedBeforeClose()), Log(Text(IDS_STOPPED)),
                   Said("idle"), Log(Text(IDS_CLOSED)), Said("end")});
     }},
    {"AutoWithALogThatCannotBeOpenedStartsFirstAndSaysSoAfter", "-auto",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Until([&run] { return run.view.HasTold("box"); });
         run.view.logic->OnSessionEnd();
     },
     [](const Window&) {
         return std::vector<Told>{Said("minimize"),
                                  Log("Starting the application"),
                                  Log(Text(IDS_STARTED)),
                                  Said("monitoring"),
                                  Box(MainWindowLogic::kLogFileName),
                                  Log(ComposeMessage(MessageId::LogFailuresWhileBoxShown, {"2"})),
                                  Log(Text(IDS_CLOSED)),
                                  Said("end")};
     },
     0, 0, false, [] { std::filesystem::create_directory(MainWindowLogic::kLogFileName); }},
#ifndef _WIN32
    // The private runtime folder, where the door would be, is a file.
    {"ADoorThatCannotBeOpenedIsLoggedAndMonitoringGoesOn", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.Command(IDC_START);
         run.Command(IDC_STOP);
         run.Command(IDCANCEL);
     },
     [](const Window& run) {
         const std::string folder =
             (run.programs.ids.parent_path() / "runtime" / "Boltmender").string();
         std::vector<Told> told{Log(
             InstanceDoorNotOpenedText({platform::Operation::OpenInstanceDoor, EPERM, folder}))};
         const std::vector<Told> then = Started(
             run, {Log(Text(IDS_STOPPING)), Log(Text(IDS_STOPPED)), Said("idle"), Said("end")});
         told.insert(told.end(), then.begin(), then.end());
         return told;
     },
     0, 0, false, [] { test_support::WriteFile("../runtime/Boltmender", "not a folder"); }},
#endif
    {"OldestLogLinesGoABatchAtATimeUnderTheNotice", "",
     [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         for (int number = 1; number <= kEntriesPastTwoDrops; ++number) {
             run.view.logic->LogEvent(Entry(number));
         }
         run.Command(IDCANCEL);
     },
     [](const Window&) {
         const std::string notice =
             ComposeMessage(MessageId::OlderEntriesNotice, {MainWindowLogic::kLogFileName});
         std::vector<Told> told;
         for (int number = 1; number <= kEntriesPastTwoDrops; ++number) {
             told.push_back(Log(EntryLine(number)));
         }
         // Past the bound, the box goes down to a batch below it, the oldest first.
         constexpr int kDropped = kEventLogDropLines + 1;
         told[kEventLogMaxLines] = {"log", EntryLine(kEventLogMaxLines + 1), kDropped, notice};
         told.back() = {"log", EntryLine(kEntriesPastTwoDrops), kDropped, notice};
         told.push_back(Said("end"));
         return told;
     }},
    {"BrowseAndAbout", "", [](const Programs& p) { return p.LivesLong(); }, kSurvival, 0,
     [](Window& run) {
         run.view.files = {std::string("/a folder/the program"), std::nullopt};
         run.Command(IDC_BROWSE);
         EXPECT_EQ(run.view.commandLine, platform::QuoteCommandWord("/a folder/the program"));
         // Cancelled, the field stays.
         run.Command(IDC_BROWSE);
         EXPECT_EQ(run.view.commandLine, platform::QuoteCommandWord("/a folder/the program"));
         run.Command(IDM_ABOUT);
         EXPECT_FALSE(run.view.logic->OnCommand(IDC_EVENT_LOG));
         run.Command(IDCANCEL);
     },
     [](const Window&) {
         return std::vector<Told>{Said("file dialog"), Said("file dialog"), Said("about"),
                                  Said("end")};
     }},
};

void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

// Each window in a folder of its own, with the programs it starts recorded there.
class WindowTest : public testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(m_dir / "work");
        std::filesystem::current_path(m_dir / "work");
        // Whatever an earlier window left in this thread's queue is not this one's.
        while (platform::CurrentThreadQueue()->Take()) {
        }
    }
    void TearDown() override { std::filesystem::current_path(m_previousDir); }

    Programs TestPrograms() const { return {m_dir / "ids", m_dir / "ran-once"}; }

    // Runs a window with `arguments` on a profile holding run.commandLine until
    // `script` has ended it; its exit code.
    static int RunWindow(Window& run, const std::string& arguments,
                         std::chrono::milliseconds survival, int saveError, int& saves,
                         const std::function<void(Window&)>& script) {
        MainWindowLogic logic(
            run.view, arguments,
            std::make_unique<ScriptedProfile>(platform::ProfileSettings{run.commandLine, false},
                                              saveError, saves),
            {survival, 200ms}, [&run] { run.view.Wake(); });
        run.view.logic = &logic;
        run.view.body = [&run, &script] { script(run); };
        const int exitCode = logic.RunMainWindow();
        run.view.logic = nullptr;
        return exitCode;
    }

    static void ExpectTold(const std::vector<Told>& told, const std::vector<Told>& expected) {
        std::string shown;
        for (const Told& line : told) {
            shown += "\n  " + line.kind + ": " + line.text;
            if (line.dropped > 0) shown += " (" + std::to_string(line.dropped) + " dropped)";
        }
        ASSERT_EQ(told.size(), expected.size()) << shown;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(told[i].kind, expected[i].kind) << i << shown;
            EXPECT_NE(told[i].text.find(expected[i].text), std::string::npos)
                << i << ": " << expected[i].text << shown;
            EXPECT_EQ(told[i].dropped, expected[i].dropped) << i << shown;
            EXPECT_EQ(told[i].notice, expected[i].notice) << i << shown;
        }
    }

    test_support::TempDir m_dir;
    std::filesystem::path m_previousDir = std::filesystem::current_path();
#ifndef _WIN32
    // The autostart entry a save removes is the test's own.
    test_support::ScopedEnvironment m_configHome{"XDG_CONFIG_HOME", (m_dir / "config").string()};
    // So are the door and the locks.
    const bool m_runtimeMade = std::filesystem::create_directory(m_dir / "runtime");
    test_support::ScopedEnvironment m_runtime{"XDG_RUNTIME_DIR", (m_dir / "runtime").string()};
#endif
};

class MainWindowLogicTest : public WindowTest, public testing::WithParamInterface<Scenario> {};

TEST_P(MainWindowLogicTest, TellsTheWindowWhatHappensInOrder) {
    const Scenario& scenario = GetParam();
#ifndef _WIN32
    if (scenario.exhaustsDescriptors && test_support::SanitizerRuntimeLoaded())
        GTEST_SKIP() << "the sanitizer needs descriptors of its own";
#endif
    Window run;
    run.programs = TestPrograms();
    run.commandLine = scenario.commandLine(run.programs);
    if (scenario.prepare) scenario.prepare();
    int saves = 0;
    const int exitCode = RunWindow(run, scenario.arguments, scenario.survival, scenario.saveError,
                                   saves, scenario.script);
    run.programs.EndAll();

    ExpectTold(run.view.told, scenario.expected(run));
    EXPECT_EQ(exitCode, scenario.exitCode);
    EXPECT_EQ(saves, scenario.saves);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, MainWindowLogicTest, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

// --- An installer's restart: the program left running is taken over --------

// How the copy that is started again gets its arguments from those the closed
// copy registered, and whether the program that copy left running still runs
// and is its own.
struct Takeover {
    const char* name;
    std::string (*arguments)(const std::string& registered);
    bool programEndsFirst;
    bool takenOver;
};

std::string AsRegistered(const std::string& registered) { return registered; }

// The identity of `registered` with another start: the id has passed to another process.
std::string WithAnotherStart(const std::string& registered) {
    std::optional<platform::ProcessIdentity> named = ResumedProcess(registered);
    if (!named) return registered;
    ++named->started;
    return RestartArguments(true, named);
}

const Takeover kTakeovers[] = {
    {"TheProgramLeftRunningIsMonitoredAndRelaunchedAtItsEnd", &AsRegistered, false, true},
    {"TheSwitchesAreReadInAnyCase",
     [](const std::string& registered) {
         std::string upper = registered;
         std::transform(upper.begin(), upper.end(), upper.begin(),
                        [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
         return upper;
     },
     false, true},
    {"AProgramThatHasEndedIsStartedAnew", &AsRegistered, true, false},
    {"AnIdThatNamesAnotherProcessNowStartsTheProgramAnew", &WithAnotherStart, false, false},
    {"AResumeWithoutAnIdentityIsPlainAuto",
     [](const std::string& registered) { return registered.substr(0, registered.rfind(' ')); },
     false, false},
    {"AMalformedIdentityIsPlainAuto",
     [](const std::string& registered) { return registered + "x"; }, false, false},
};

void PrintTo(const Takeover& takeover, std::ostream* out) { *out << takeover.name; }

class TakeoverTest : public WindowTest, public testing::WithParamInterface<Takeover> {};

TEST_P(TakeoverTest, TheCopyStartedAgainKeepsOneProgramRunning) {
    const Takeover& takeover = GetParam();
    const Programs programs = TestPrograms();
    // The copy an installer closes: it monitors, and the end leaves the program running.
    Window closed;
    closed.programs = programs;
    closed.commandLine = programs.LivesLong();
    int saves = 0;
    RunWindow(closed, "-auto", kSurvival, 0, saves, [](Window& run) {
        run.Until([&run] { return run.view.HasTold("monitoring"); });
        run.view.logic->OnSessionEnd();
    });
    ASSERT_FALSE(closed.view.restarts.empty());
    const std::string registered = closed.view.restarts.back();
    const std::optional<platform::ProcessIdentity> named = ResumedProcess(registered);
    ASSERT_TRUE(named) << registered;
    ASSERT_EQ(named->id, programs.Id(1));
    ASSERT_TRUE(programs.Running(1));
    if (takeover.programEndsFirst) programs.End(1);

    Window again;
    again.programs = programs;
    again.commandLine = closed.commandLine;
    const std::string arguments = takeover.arguments(registered);
    RunWindow(again, arguments, kSurvival, 0, saves, [&takeover](Window& run) {
        run.Until([&run] { return run.view.HasTold("monitoring"); });
        if (takeover.takenOver) {
            EXPECT_EQ(run.programs.Started(), 1u);
            // Monitored as if it had passed its check: started again at its end.
            run.programs.End(1);
            run.Until([&run] { return run.view.told.size() > 4; });
            EXPECT_EQ(run.programs.Started(), 2u);
            // The restart now names the new process.
            const std::optional<platform::ProcessIdentity> relaunched =
                ResumedProcess(run.view.restarts.back());
            EXPECT_TRUE(relaunched && relaunched->id == run.programs.Id(2))
                << run.view.restarts.back();
        } else {
            EXPECT_EQ(run.programs.Started(), 2u);
        }
        run.Command(IDC_STOP);
        run.Command(IDCANCEL);
    });
    // The program runs on after the stop; one not taken over is left alone.
    if (!takeover.programEndsFirst) {
        EXPECT_TRUE(programs.Running(takeover.takenOver ? 2 : 1));
    }
    programs.EndAll();

    std::vector<Told> expected{Said("minimize"), Log(Starting(again))};
    if (takeover.takenOver) {
        expected.insert(expected.end(), {Log(ComposeMessage(MessageId::MonitoredAgain)),
                                         Said("monitoring"), Log(Restarted())});
    } else {
        expected.insert(expected.end(), {Log(Text(IDS_STARTED)), Said("monitoring")});
    }
    expected.insert(expected.end(),
                    {Log(Text(IDS_STOPPING)), Log(Text(IDS_STOPPED)), Said("idle"), Said("end")});
    ExpectTold(again.view.told, expected);
    EXPECT_EQ(again.view.restarts.back(), "");
}

INSTANTIATE_TEST_SUITE_P(Restarts, TakeoverTest, testing::ValuesIn(kTakeovers),
                         [](const testing::TestParamInfo<Takeover>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
