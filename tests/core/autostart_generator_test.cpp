// The written entry as systemd's session reads it: the real
// systemd-xdg-autostart-generator turns it into a user unit, systemd-analyze
// verifies that unit, and its ExecStart= must run exactly the program with the
// one argument "-auto".
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "platform/posix/autostart_entry.h"
#include "scoped_environment.h"
#include "test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace test_support;

constexpr char kGenerator[] = "/usr/lib/systemd/user-generators/systemd-xdg-autostart-generator";
constexpr char kEntryName[] = "Boltmender";
// The generator names the unit after the entry's file.
constexpr char kUnitName[] = "app-Boltmender@autostart.service";

// The paths of the quoting table in autostart_entry_test.cpp and a few more,
// each placed under a temporary folder, because the generator only writes
// units for programs that exist.
const char* const kProgramPaths[] = {
    "/usr/bin/boltmender",
    "/opt/Grüße/ñandú/日本",
    "/opt/Bolt Mender/run",
    R"(/opt/say"hi"/run)",
    "/opt/it's/run",
    "/opt/$HOME/run",
    R"(/opt/back\slash/run)",
    "/opt/back`tick/run",
    "/opt/100%/run",
    "/opt/100% sure/run",
    "/opt/a=b%/run",
    "/opt/a=b/run",
    "/opt/~me/a#b;c&d|e<f>g*h?i(j)",
    "/opt/tab\there/new\nline",
    "/opt/carriage\rreturn",
    "/opt/delete\x7f/run",
};

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program (no shell) with extra environment variables, collecting its
// standard output and standard error.
CommandResult RunProgram(const std::vector<std::string>& arguments,
                         const std::vector<std::string>& extraEnvironment,
                         const fs::path& outputFile) {
    std::vector<std::string> environment = extraEnvironment;
    for (char** variable = environ; *variable != nullptr; ++variable)
        environment.push_back(*variable);
    std::vector<char*> argv, envp;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    for (const std::string& variable : environment)
        envp.push_back(const_cast<char*>(variable.c_str()));
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    CommandResult result;
    pid_t pid = -1;
    const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.output = "cannot start " + arguments[0] + ": " + std::strerror(error);
        return result;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.output = ReadFile(outputFile);
    return result;
}

// The value of the first "<key>=" line of a unit file, or nothing.
std::optional<std::string> UnitValue(const std::string& unit, const std::string& key) {
    std::istringstream lines(unit);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return std::nullopt;
}

// One C escape after a backslash, as systemd's cunescape_one reads it; false for
// one it refuses.
bool UnescapeOne(const std::string& text, std::size_t& at, std::string& word) {
    if (at >= text.size()) return false;
    const char c = text[at++];
    static const std::string_view kSimple = "abfnrtv\\\"'s";
    static const std::string_view kMeaning = "\a\b\f\n\r\t\v\\\"' ";
    if (const std::size_t simple = kSimple.find(c); simple != std::string_view::npos) {
        word += kMeaning[simple];
        return true;
    }
    auto digits = [&](std::size_t count, int base) -> std::optional<unsigned> {
        if (at + count > text.size()) return std::nullopt;
        unsigned value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char d = text[at + i];
            const int digit = std::isdigit(static_cast<unsigned char>(d))
                                  ? d - '0'
                                  : (std::isxdigit(static_cast<unsigned char>(d))
                                         ? std::tolower(static_cast<unsigned char>(d)) - 'a' + 10
                                         : 99);
            if (digit >= base) return std::nullopt;
            value = value * base + digit;
        }
        at += count;
        return value;
    };
    if (c == 'x') {
        const std::optional<unsigned> value = digits(2, 16);
        if (!value || *value == 0) return false;
        word += static_cast<char>(*value);
        return true;
    }
    if (c >= '0' && c <= '7') {
        --at;
        const std::optional<unsigned> value = digits(3, 8);
        if (!value || *value == 0 || *value > 255) return false;
        word += static_cast<char>(*value);
        return true;
    }
    // \u and \U name code points; no generated unit here needs them.
    return false;
}

// Expands the specifiers of a unit file word: only "%%" is expected here, as
// every other one would make the word depend on the machine.
std::optional<std::string> ExpandSpecifiers(const std::string& word) {
    std::string expanded;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%') {
            expanded += word[i];
            continue;
        }
        if (i + 1 < word.size() && word[i + 1] == '%') {
            expanded += '%';
            ++i;
            continue;
        }
        return std::nullopt;
    }
    return expanded;
}

// The program and arguments that systemd runs for an ExecStart= value, by the
// rules of systemd.service(5) "Command lines": words split at blanks, single and
// double quotes, C escapes, "%" specifiers, and the prefixes of the first word.
// Error text for a value systemd would refuse or read as more than one command,
// or whose "$" words it would expand.
struct ParsedCommand {
    std::vector<std::string> argv;
    std::string error;
};

ParsedCommand ParseExecStart(const std::string& value) {
    static const std::string_view kBlanks = " \t\n\r";
    ParsedCommand parsed;
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        while (at < value.size() && kBlanks.find(value[at]) != std::string_view::npos) ++at;
        if (at >= value.size()) break;
        // An unquoted ";" on its own separates commands.
        if (value[at] == ';' &&
            (at + 1 == value.size() || kBlanks.find(value[at + 1]) != std::string_view::npos)) {
            parsed.error = "more than one command";
            return parsed;
        }
        std::string word;
        char quote = 0;
        while (at < value.size()) {
            const char c = value[at++];
            if (c == '\\') {
                if (!UnescapeOne(value, at, word)) {
                    parsed.error = "an escape systemd refuses";
                    return parsed;
                }
            } else if (quote != 0) {
                if (c == quote)
                    quote = 0;
                else
                    word += c;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (kBlanks.find(c) != std::string_view::npos) {
                break;
            } else {
                word += c;
            }
        }
        if (quote != 0) {
            parsed.error = "an unterminated quote";
            return parsed;
        }
        words.push_back(std::move(word));
    }
    if (words.empty()) {
        parsed.error = "no command";
        return parsed;
    }
    // "-", "@", ":", "+" and "!" in front of the path change how it runs; ":" turns
    // off the expansion of $VARIABLE words, which would otherwise apply.
    std::string& path = words.front();
    const std::size_t prefixLength = path.find_first_not_of("-@:+!");
    const std::string prefixes = path.substr(0, prefixLength);
    path.erase(0, prefixLength);
    if (prefixes.find('@') != std::string::npos) {
        parsed.error = "the \"@\" prefix, which moves argv[0]";
        return parsed;
    }
    const bool expandsVariables = prefixes.find(':') == std::string::npos;
    for (const std::string& word : words) {
        if (expandsVariables && word.find('$') != std::string::npos) {
            parsed.error = "\"$\" without the \":\" prefix, which systemd expands";
            return parsed;
        }
        const std::optional<std::string> expanded = ExpandSpecifiers(word);
        if (!expanded) {
            parsed.error = "a \"%\" specifier other than %%";
            return parsed;
        }
        parsed.argv.push_back(*expanded);
    }
    return parsed;
}

class AutostartGeneratorTest : public testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        if (::access(kGenerator, X_OK) != 0)
            GTEST_SKIP() << kGenerator << " is missing (package systemd)";
    }

    // Why the session would not run exactly the program with "-auto" from the
    // entry, or nothing when it would.
    std::optional<std::string> WhyNotRun(const fs::path& program, const std::string& entry,
                                         const std::string& folder = {}) {
        const fs::path units = m_temp / "units";
        fs::remove_all(units);
        fs::create_directories(units);
        fs::create_directories(m_temp / "runtime");
        fs::permissions(m_temp / "runtime", fs::perms::owner_all);
        const std::vector<std::string> environment = {
            "XDG_CONFIG_HOME=" + m_configHome.string(),
            "XDG_CONFIG_DIRS=" + (m_temp / "system-config").string(),
            "XDG_RUNTIME_DIR=" + (m_temp / "runtime").string(), "SYSTEMD_LOG_LEVEL=info"};
        const CommandResult generated =
            RunProgram({kGenerator, units.string(), units.string(), units.string()}, environment,
                       m_temp / "generator.out");
        if (generated.exitCode != 0) return "the generator failed:\n" + generated.output;
        const fs::path unit = units / kUnitName;
        if (!fs::exists(unit)) return "no unit; the generator said:\n" + generated.output;
        if (!fs::is_symlink(units / "xdg-desktop-autostart.target.wants" / kUnitName))
            return "the unit is not started with the session";
        const std::string unitText = ReadFile(unit);
        const std::optional<std::string> execStart = UnitValue(unitText, "ExecStart");
        if (!execStart) return "no ExecStart=:\n" + unitText;
        const ParsedCommand command = ParseExecStart(*execStart);
        if (!command.error.empty()) return command.error + ":\n" + unitText;
        if (command.argv != std::vector<std::string>{program.string(), "-auto"})
            return "another command:\n" + unitText + "\nentry:\n" + entry;
        // systemd expands specifiers in the folder too; "-" lets a missing one be.
        if (!folder.empty()) {
            const std::optional<std::string> workingDirectory =
                UnitValue(unitText, "WorkingDirectory");
            if (!workingDirectory || !workingDirectory->starts_with('-'))
                return "no WorkingDirectory=-:\n" + unitText;
            if (ExpandSpecifiers(workingDirectory->substr(1)) != folder)
                return "another folder:\n" + unitText;
        }
        // systemd's own reading of the unit: it refuses a command it cannot
        // parse and one whose program does not exist.
        const CommandResult verified = RunProgram({"/usr/bin/systemd-analyze", "--user", "verify",
                                                   "--man=no", "--generators=no", unit.string()},
                                                  environment, m_temp / "verify.out");
        if (verified.exitCode != 0) return "systemd-analyze verify:\n" + verified.output;
        return std::nullopt;
    }

    TempDir m_temp;
    const fs::path m_configHome = m_temp / "config";
    test_support::ScopedEnvironment m_configured{"XDG_CONFIG_HOME", m_configHome.string()};
};

using AutostartGeneratorFolderTest = AutostartGeneratorTest;

TEST(AutostartExecStartParser, ReadsSystemdWords) {
    using Argv = std::vector<std::string>;
    EXPECT_EQ(ParseExecStart(R"(:"/a b/c" -auto)").argv, (Argv{"/a b/c", "-auto"}));
    EXPECT_EQ(ParseExecStart(R"(/a\x20b/c' 'd%% '-au'to)").argv, (Argv{"/a b/c d%", "-auto"}));
    EXPECT_EQ(ParseExecStart(R"(/a\\b\"c\n)").argv, (Argv{"/a\\b\"c\n"}));
    EXPECT_NE(ParseExecStart("/a/$HOME -auto").error, "");
    EXPECT_NE(ParseExecStart("/a/%h -auto").error, "");
    EXPECT_NE(ParseExecStart(R"(:/a ; /b)").error, "");
    EXPECT_NE(ParseExecStart(R"(:"/a)").error, "");
}

// The entry as it would be written, placed by hand: the save must write it
// exactly when the session can run it, and say why not otherwise.
TEST_P(AutostartGeneratorTest, EntryIsWrittenExactlyWhenTheSessionRunsTheProgramFromIt) {
    const fs::path program = m_temp.Path().string() + GetParam();
    fs::create_directories(program.parent_path());
    WriteFile(program, "#!/bin/sh\n", 0755);
    const fs::path entryPath = platform::AutostartEntryPath(kEntryName);
    fs::create_directories(entryPath.parent_path());
    const std::string entry = platform::AutostartEntryText(program.string());
    WriteFile(entryPath, entry);
    const std::optional<std::string> whyNot = WhyNotRun(program, entry);
    fs::remove(entryPath);

    const std::optional<platform::Failure> refused =
        platform::WriteAutostartEntry(kEntryName, program.string());
    EXPECT_EQ(!refused, !whyNot) << whyNot.value_or("the session runs it, yet it is refused");
    if (!refused) {
        EXPECT_EQ(ReadFile(entryPath), entry);
    } else {
        EXPECT_NE(refused->circumstance, platform::Circumstance::None);
        EXPECT_FALSE(fs::exists(entryPath));
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramPaths, AutostartGeneratorTest, testing::ValuesIn(kProgramPaths));

// The folder it starts in, where the log is kept, the same way.
TEST_F(AutostartGeneratorFolderTest, EntryIsWrittenExactlyWhenTheSessionStartsItInTheFolder) {
    const fs::path program = m_temp / "run";
    WriteFile(program, "#!/bin/sh\n", 0755);
    const fs::path entryPath = platform::AutostartEntryPath(kEntryName);
    fs::create_directories(entryPath.parent_path());
    for (const char* folder :
         {"/home/u/work", "/home/u/with blanks", "/home/u/$me `x` ~ &", "/home/u/it's",
          "/home/u/say \"hi\"", "/home/u/100%", "/home/u/%h"}) {
        SCOPED_TRACE(folder);
        const std::string entry = platform::AutostartEntryText(program.string(), folder);
        WriteFile(entryPath, entry);
        const std::optional<std::string> whyNot = WhyNotRun(program, entry, folder);
        fs::remove(entryPath);
        const std::optional<platform::Failure> refused =
            platform::WriteAutostartEntry(kEntryName, program.string(), folder);
        EXPECT_EQ(!refused, !whyNot) << whyNot.value_or("the session runs it, yet it is refused");
    }
}

}  // namespace
