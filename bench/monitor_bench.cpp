// Prints how quickly the application monitor stops, how often its thread wakes
// while the application runs, and what a launch costs beyond the survival wait,
// each beside its target. Only prints: a slow machine is no reason to fail.

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"
#include "monitor/app_monitor.h"
#include "plain_relaunch_loop.h"
#include "platform/command_line.h"
#include "platform/executable_path.h"
#include "platform/process.h"
#include "platform/user_profile.h"
#include "res/messages.h"

namespace {

using namespace bench_support;
using namespace std::chrono_literals;
using FractionalMilliseconds = std::chrono::duration<double, std::milli>;
using FractionalSeconds = std::chrono::duration<double>;

std::string OurProgramPath() {
    const platform::Result<std::string> self = platform::ExecutablePath();
    if (!self) throw "Cannot find our own program: " + SystemErrorText(self.Failure().code);
    return *self;
}

std::size_t FileNameStart(const std::string& path) {
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? 0 : separator + 1;
}

#ifdef _WIN32
// Wine runs a Windows program as a Linux process and its threads as Linux
// threads, and /proc is there through the drive that maps the root folder.
// But Wine's server opens the files for its clients, so Z:\proc\self is the
// server: ours is among the processes that bear our program's name (of which
// the kernel keeps 15 bytes), and the thread that Start makes tells it apart.
constexpr const char* kProcesses = R"(Z:\proc)";
constexpr const char* kThreadCountsNote = ", read through Wine";

std::vector<std::filesystem::path> OurProcessFolders() {
    const std::string path = OurProgramPath();
    const std::string name = path.substr(FileNameStart(path), 15);
    std::vector<std::filesystem::path> namesakes;
    for (const auto& entry : std::filesystem::directory_iterator(kProcesses)) {
        const std::string pid = entry.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream comm(entry.path() / "comm");
        std::string processName;
        if (std::getline(comm, processName) && processName == name) {
            namesakes.push_back(entry.path());
        }
    }
    if (namesakes.empty()) throw Format("No process in %s is named %s", kProcesses, name.c_str());
    return namesakes;
}
#else
constexpr const char* kThreadCountsNote = "";

std::vector<std::filesystem::path> OurProcessFolders() { return {"/proc/self"}; }
#endif

// A program of ours, built beside the benchmark, that sleeps for ten minutes:
// it never exits by itself within a run, so the monitor relaunches it only
// when it is killed.
std::string SleeperPath() {
    const std::string path = OurProgramPath();
#ifdef _WIN32
    return path.substr(0, FileNameStart(path)) + "sleeper.exe";
#else
    return path.substr(0, FileNameStart(path)) + "sleeper";
#endif
}

std::string ApplicationCommandLine() { return platform::QuoteCommandWord(SleeperPath()); }

struct Options {
    int stopRuns = 20;
    int wakeSeconds = 60;
    int launchRuns = 200;
    int kills = 20;
};

// The folders of our threads in /proc.
std::set<std::string> ListOurThreads() {
    std::set<std::string> threads;
    for (const std::filesystem::path& process : OurProcessFolders()) {
        // A namesake of ours may end meanwhile.
        std::error_code gone;
        for (const auto& entry : std::filesystem::directory_iterator(process / "task", gone)) {
            threads.insert(entry.path().string());
        }
    }
    return threads;
}

// Each time the thread is woken it goes back to sleep afterwards, which the
// kernel counts as a voluntary switch; being preempted counts as involuntary.
long long ReadContextSwitches(const std::string& thread) {
    std::ifstream status(thread + "/status");
    long long total = 0;
    int found = 0;
    std::string line;
    while (std::getline(status, line)) {
        for (const std::string_view key :
             {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
            if (!line.starts_with(key)) continue;
            std::istringstream value(line.substr(key.size()));
            long long count = 0;
            if (value >> count) {
                total += count;
                ++found;
            }
        }
    }
    if (found != 2) throw "Cannot read the context switches in " + thread;
    return total;
}

struct Distribution {
    double median = 0;
    double p95 = 0;
    double max = 0;
    std::vector<double> samples;  // in order
};

Distribution Describe(std::vector<double> samples) {
    if (samples.empty()) throw std::string("No samples were taken");
    std::sort(samples.begin(), samples.end());
    const std::size_t count = samples.size();
    Distribution result;
    result.median =
        count % 2 != 0 ? samples[count / 2] : (samples[count / 2 - 1] + samples[count / 2]) / 2;
    // Nearest rank: the smallest sample that at least 95 % of them do not exceed.
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(count)));
    result.p95 = samples[std::clamp<std::size_t>(rank, 1, count) - 1];
    result.max = samples.back();
    result.samples = std::move(samples);
    return result;
}

struct Row {
    std::string figure;
    std::string measured;
    std::string target;
    std::string verdict;
};

std::string Verdict(bool met) { return met ? "met" : "MISSED"; }

// Runs `timeOne` `runs` times and gives the durations it returns, in
// milliseconds; an end asked for is taken between two runs.
std::vector<double> TimeRuns(int runs, const std::function<Clock::duration()>& timeOne) {
    std::vector<double> durations;
    for (int run = 0; run < runs; ++run) {
        ThrowIfInterrupted();
        durations.push_back(FractionalMilliseconds(timeOne()).count());
    }
    return durations;
}

// As TimeRuns, each run with a monitor of its own with the survival wait
// `survival`, and every child it started killed after the run.
std::vector<double> TimeMonitorRuns(int runs, std::chrono::milliseconds survival,
                                    const std::function<Clock::duration(CAppMonitor&)>& timeOne) {
    MonitorTimings timings;
    timings.survival = survival;
    return TimeRuns(runs, [&] {
        CAppMonitor monitor(timings);
        ChildKiller killer;
        return timeOne(monitor);
    });
}

Row MeasureStopLatency(const std::string& application, int runs) {
    Progress(Format("Timing Stop %d times...", runs));
    // The survival wait is not what is measured here; a short one saves time.
    const Distribution stop = Describe(TimeMonitorRuns(runs, 100ms, [&](CAppMonitor& monitor) {
        monitor.Start(application);
        // Lets the monitoring thread settle into the wait in which a Stop finds it.
        Pause(50ms);
        const Clock::time_point begin = Clock::now();
        monitor.Stop(platform::kWaitForever);
        return Clock::now() - begin;
    }));
    constexpr double targetMs = 50;
    return {Format("1. Stop, no relaunch under way (%d runs)", runs),
            Format("median %.3f ms, max %.3f ms", stop.median, stop.max),
            Format("< %.0f ms", targetMs), Verdict(stop.max < targetMs)};
}

Row MeasureWakeups(const std::string& application, int seconds) {
    Progress(Format("Counting the monitoring thread's wake-ups: 5 s survival wait, then %d s...",
                    seconds));
    CAppMonitor monitor;  // the real timings, whose wake-ups are what counts
    ChildKiller killer;
    const std::set<std::string> threadsBefore = ListOurThreads();
    monitor.Start(application);
    const std::set<std::string> threadsAfter = ListOurThreads();
    std::vector<std::string> newThreads;
    std::set_difference(threadsAfter.begin(), threadsAfter.end(), threadsBefore.begin(),
                        threadsBefore.end(), std::back_inserter(newThreads));
    if (newThreads.size() != 1) {
        throw Format("Start made %zu threads; cannot tell the monitoring one", newThreads.size());
    }
    const std::string& monitorThread = newThreads.front();
    // Its first sleep, right after it starts, is no wake-up.
    Pause(200ms);
    // A wake-up is a sampling period in which the switches grew: one check may
    // switch more than once (preempted; under Wine every call into its server
    // waits for the reply), all within a few milliseconds.
    constexpr Clock::duration kSamplingPeriod = 100ms;
    const long long switchesBefore = ReadContextSwitches(monitorThread);
    long long switches = switchesBefore;
    long long wakeups = 0;
    const Clock::time_point begin = Clock::now();
    const Clock::time_point end = begin + std::chrono::seconds(seconds);
    for (Clock::time_point sample = begin + kSamplingPeriod;; sample += kSamplingPeriod) {
        Pause(std::min(sample, end) - Clock::now());
        const long long now = ReadContextSwitches(monitorThread);
        if (now > switches) ++wakeups;
        switches = now;
        if (sample >= end) break;
    }
    const double measuredSeconds = FractionalSeconds(Clock::now() - begin).count();
    monitor.Stop(platform::kWaitForever);

    const double perMinute = static_cast<double>(wakeups) * 60.0 / measuredSeconds;
    constexpr double targetPerMinute = 6;
    return {Format("2. Monitoring thread wake-ups (%.1f s)", measuredSeconds),
            Format("%.1f per minute (%lld in all, %lld context switches%s)", perMinute, wakeups,
                   switches - switchesBefore, kThreadCountsNote),
            Format("<= %.0f per minute", targetPerMinute), Verdict(perMinute <= targetPerMinute)};
}

constexpr double kLaunchTargetMs = 5;

Row MeasureStartWithoutSurvival(const std::string& application, int runs) {
    Progress(Format("Timing Start with no survival wait %d times...", runs));
    const Distribution start = Describe(TimeMonitorRuns(runs, 0ms, [&](CAppMonitor& monitor) {
        const Clock::time_point begin = Clock::now();
        monitor.Start(application);
        const Clock::duration took = Clock::now() - begin;
        monitor.Stop(platform::kWaitForever);
        return took;
    }));
    return {Format("3. Start, survival 0 ms (%d runs)", runs),
            Format("median %.3f ms, p95 %.3f ms", start.median, start.p95),
            Format("< %.0f ms", kLaunchTargetMs), Verdict(start.p95 < kLaunchTargetMs)};
}

Row MeasureSpawnAlone(const std::string& application, int runs) {
    Progress(Format("Timing SpawnProcess %d times...", runs));
    // Prepared once, as the monitor does on Start.
    const platform::Result<platform::PreparedCommand, platform::CommandLineRefusal> prepared =
        platform::PrepareCommand(application);
    if (!prepared) throw CommandLineErrorText(prepared.Failure());
    const platform::PreparedCommand& command = *prepared;
    const Distribution spawn = Describe(TimeRuns(runs, [&] {
        const Clock::time_point begin = Clock::now();
        const platform::Result<platform::ProcessHandle> spawned = platform::SpawnProcess(command);
        const Clock::duration took = Clock::now() - begin;
        ChildKiller killer;
        if (!spawned) throw SystemErrorText(spawned.Failure().code);
        return took;
    }));
    return {Format("   SpawnProcess alone (%d runs)", runs),
            Format("median %.3f ms, p95 %.3f ms", spawn.median, spawn.p95),
            Format("< %.0f ms", kLaunchTargetMs), Verdict(spawn.p95 < kLaunchTargetMs)};
}

// When each copy of the sleeper began to run, in the order they began, from
// the lines they appended to the record.
struct SleeperStart {
    ProcessId pid = 0;
    long long beganNs = 0;
};

std::vector<SleeperStart> ReadStarts(const std::filesystem::path& record) {
    std::ifstream in(record);
    std::vector<SleeperStart> starts;
    std::string line;
    // A line still being written has no line end yet.
    while (std::getline(in, line) && !in.eof()) {
        std::istringstream fields(line);
        unsigned long pid = 0;
        SleeperStart start;
        if (fields >> pid >> start.beganNs) {
            start.pid = static_cast<ProcessId>(pid);
            starts.push_back(start);
        }
    }
    return starts;
}

std::vector<SleeperStart> WaitForStarts(const std::filesystem::path& record, std::size_t count) {
    const Clock::time_point giveUp = Clock::now() + 60s;
    for (;;) {
        std::vector<SleeperStart> starts = ReadStarts(record);
        if (starts.size() >= count) return starts;
        if (Clock::now() > giveUp) {
            throw Format("The program was not running again 60 s after kill %zu", count - 1);
        }
        // The time taken is the replacement's own; how often we look does not change it.
        Pause(1ms);
    }
}

// One supervisor of a sleeper of its own, whose kills are timed.
struct Subject {
    std::string name;
    std::filesystem::path record;
    // How long a new sleeper must have run before it is killed: a kill inside
    // the survival wait would be a failed relaunch.
    Clock::duration settle;
    std::vector<double> latencies;  // kill to the replacement's own start, in ms
};

long long SteadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Kills each subject's sleeper once a round, `rounds` times, the subjects in
// turn and each first in its share of the rounds, so that all meet the same
// moments of the machine: each at a random moment once it has run its settle
// time and up to half a second more.
void KillInRounds(std::vector<Subject>& subjects, int rounds) {
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> extraMs(0, 500);
    for (std::size_t round = 0; round < static_cast<std::size_t>(rounds); ++round) {
        Progress(Format("Round %zu of %d: killing each program once...", round + 1, rounds));
        for (std::size_t turn = 0; turn < subjects.size(); ++turn) {
            Subject& subject = subjects[(round + turn) % subjects.size()];
            const SleeperStart running = WaitForStarts(subject.record, round + 1).back();
            const long long killAtNs =
                running.beganNs + std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      subject.settle + std::chrono::milliseconds(extraMs(random)))
                                      .count();
            if (const long long now = SteadyNowNs(); killAtNs > now) {
                Pause(std::chrono::nanoseconds(killAtNs - now));
            }
            const long long killedNs = SteadyNowNs();
            KillProcess(running.pid);
            const SleeperStart replacement = WaitForStarts(subject.record, round + 2)[round + 1];
            subject.latencies.push_back(static_cast<double>(replacement.beganNs - killedNs) / 1e6);
        }
    }
}

#ifndef _WIN32
// The utility itself, started with "-auto" on Qt's offscreen platform in a
// folder of its own, with a profile there that names the sleeper: it monitors
// as it does at logon, with the real timings. Ended with the sleeper it keeps.
class RealProgram {
  public:
    RealProgram(const std::string& program, const std::filesystem::path& folder,
                const std::filesystem::path& record)
        : m_record(record) {
        const std::filesystem::path config = folder / "config";
        std::filesystem::create_directories(config);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string name = program.substr(FileNameStart(program));
        if (const std::optional<platform::Failure> failed = platform::MakeUserProfile(name)->Save(
                {platform::QuoteCommandWord(SleeperPath()) + " " +
                     platform::QuoteCommandWord(record.string()),
                 false, folder.string()})) {
            throw "Cannot write the profile at " + failed->subject;
        }
        std::fflush(nullptr);
        m_pid = ::fork();
        if (m_pid < 0) throw std::string("Cannot start ") + program;
        if (m_pid == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            if (::chdir(folder.c_str()) == 0) {
                ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
                ::execl(program.c_str(), program.c_str(), "-auto", static_cast<char*>(nullptr));
            }
            ::_exit(127);
        }
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;
    ~RealProgram() {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        // Its sleeper runs in a session of its own, no child of ours.
        for (const SleeperStart& start : ReadStarts(m_record)) KillProcess(start.pid);
    }

  private:
    std::filesystem::path m_record;
    pid_t m_pid = -1;
};

std::string RealProgramPath() {
    const std::string self = OurProgramPath();
    return self.substr(0, FileNameStart(self)) + "../frontend/qt/Boltmender";
}
#endif

// The median, the best and the worst of the ratios of each round's pair.
Distribution PairedRatios(const std::vector<double>& of, const std::vector<double>& to) {
    std::vector<double> ratios;
    for (std::size_t index = 0; index < std::min(of.size(), to.size()); ++index) {
        if (to[index] > 0) ratios.push_back(of[index] / to[index]);
    }
    return Describe(ratios);
}

double Least(const std::vector<double>& sorted) { return sorted.empty() ? 0 : sorted.front(); }

// The monitor in this process, the real program where there is one, and the
// plain loop, all at once, their kills taking turns.
std::vector<Row> RelaunchRows(int kills) {
    const std::string sleeper = SleeperPath();
    ScratchFolder folder("boltmender-relaunch-bench");
    std::vector<Subject> subjects;
    const MonitorTimings timings;
    const Clock::duration monitorSettle = timings.survival + 300ms;
    subjects.push_back({"the monitor in this process", folder / "monitor", monitorSettle, {}});
    subjects.push_back(
        {Format("plain %s loop", PlainRelaunchLoop::Name()), folder / "plain", 500ms, {}});
    std::string realNote;
#ifndef _WIN32
    const std::string program = RealProgramPath();
    const bool real = std::filesystem::exists(program);
    if (real) {
        subjects.push_back({"the real program (-auto)", folder / "real", monitorSettle, {}});
    } else {
        realNote = "not measured: no " + program + " (configure with -DBOLTMENDER_WITH_APP=ON)";
    }
#else
    const bool real = false;
    realNote = "not measured: its window needs a display, which this run has not";
#endif
    {
        CAppMonitor monitor(timings);
        ChildKiller killer;
        monitor.Start(platform::QuoteCommandWord(sleeper) + " " +
                      platform::QuoteCommandWord(subjects[0].record.string()));
        PlainRelaunchLoop loop(sleeper, subjects[1].record.string());
#ifndef _WIN32
        std::optional<RealProgram> realProgram;
        if (real) {
            std::filesystem::create_directories(folder / "real-work");
            realProgram.emplace(program, folder / "real-work", subjects[2].record);
        }
#endif
        KillInRounds(subjects, kills);
        monitor.Stop(platform::kWaitForever);
    }
    constexpr double medianTargetMs = 10;
    constexpr double worstTargetMs = 50;
    const Subject& plain = subjects[1];
    const Distribution plainFigures = Describe(plain.latencies);
    std::vector<Row> rows;
    const auto supervisorRow = [&](const std::string& figure, const Subject& subject) {
        const Distribution figures = Describe(subject.latencies);
        const Distribution ratios = PairedRatios(subject.latencies, plain.latencies);
        rows.push_back(
            {figure,
             Format("median %.2f ms, worst %.2f ms; each round's over the plain loop's: median "
                    "%.2fx (%.2f..%.2fx)",
                    figures.median, figures.max, ratios.median, Least(ratios.samples), ratios.max),
             Format("median <= %.0f ms, worst <= %.0f ms", medianTargetMs, worstTargetMs),
             Verdict(figures.median <= medianTargetMs && figures.max <= worstTargetMs)});
    };
    supervisorRow(Format("4. Kill to running again (%d rounds, interleaved): monitor", kills),
                  subjects[0]);
    if (real) {
        supervisorRow("   the real program with -auto", subjects[2]);
    } else {
        rows.push_back({"   the real program with -auto", realNote, "", ""});
    }
    rows.push_back({Format("   plain loop (%s)", PlainRelaunchLoop::Name()),
                    Format("median %.2f ms, worst %.2f ms", plainFigures.median, plainFigures.max),
                    "", ""});
    return rows;
}

std::string WithoutTrailingSpace(std::string text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text;
}

// A figure that cannot be measured gets a row saying why, and the others are
// still measured.
Row MeasureOrExplain(const std::string& figure, const std::function<Row()>& measure) {
    try {
        return measure();
    } catch (const std::string& failure) {
        return {figure, "not measured: " + WithoutTrailingSpace(failure), "", ""};
    } catch (const Interrupted&) {
        throw;
    } catch (const std::exception& failure) {
        return {figure, std::string("not measured: ") + failure.what(), "", ""};
    }
}

void PrintTable(const std::vector<Row>& rows) {
    const Row header{"Figure", "Measured", "Target", "Result"};
    std::size_t figureWidth = header.figure.size();
    std::size_t measuredWidth = header.measured.size();
    std::size_t targetWidth = header.target.size();
    for (const Row& row : rows) {
        figureWidth = std::max(figureWidth, row.figure.size());
        measuredWidth = std::max(measuredWidth, row.measured.size());
        targetWidth = std::max(targetWidth, row.target.size());
    }
    const auto print = [&](const Row& row) {
        const std::string line =
            Format("%-*s  %-*s  %-*s  %s", static_cast<int>(figureWidth), row.figure.c_str(),
                   static_cast<int>(measuredWidth), row.measured.c_str(),
                   static_cast<int>(targetWidth), row.target.c_str(), row.verdict.c_str());
        std::printf("%s\n", WithoutTrailingSpace(line).c_str());
    };
    print(header);
    std::printf("%s\n", std::string(figureWidth + measuredWidth + targetWidth + 14, '-').c_str());
    for (const Row& row : rows) print(row);
}

// What follows "Usage: <program> " when the options cannot be read.
constexpr const char* kUsage =
    "[--wake-seconds N] [--stop-runs N] [--launch-runs N] [--kills N]\n"
    "  --wake-seconds N  how long to count wake-ups (default 60)\n"
    "  --stop-runs N     how many times to time Stop (default 20)\n"
    "  --launch-runs N   how many times to time each launch (default 200)\n"
    "  --kills N         how many times to kill the program and time its return (default 20)\n";

}  // namespace

int main(int argc, char** argv) {
    HoldEndRequests();
    Options options;
    if (!ReadOptions(argc, argv,
                     {{"--wake-seconds", &options.wakeSeconds, 1},
                      {"--stop-runs", &options.stopRuns, 1},
                      {"--launch-runs", &options.launchRuns, 1},
                      {"--kills", &options.kills, 1}},
                     kUsage)) {
        return 2;
    }
    std::string application;
    try {
        application = ApplicationCommandLine();
    } catch (const std::string& failure) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        return 1;
    }
    return RunThenCountChildren([&] {
        std::vector<Row> rows;
        rows.push_back(MeasureOrExplain("1. Stop, no relaunch under way", [&] {
            return MeasureStopLatency(application, options.stopRuns);
        }));
        rows.push_back(MeasureOrExplain("2. Monitoring thread wake-ups", [&] {
            return MeasureWakeups(application, options.wakeSeconds);
        }));
        rows.push_back(MeasureOrExplain("3. Start, survival 0 ms", [&] {
            return MeasureStartWithoutSurvival(application, options.launchRuns);
        }));
        rows.push_back(MeasureOrExplain("   SpawnProcess alone", [&] {
            return MeasureSpawnAlone(application, options.launchRuns);
        }));
        try {
            for (Row& row : RelaunchRows(options.kills)) rows.push_back(std::move(row));
        } catch (const std::string& failure) {
            rows.push_back({"4. Kill to running again",
                            "not measured: " + WithoutTrailingSpace(failure), "", ""});
        }
        std::printf("\nApplication monitor benchmark (application: %s)\n\n", application.c_str());
        PrintTable(rows);
    });
}
