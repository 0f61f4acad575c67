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

// The paths of the quoting table in autostart_entry_test.cpp, each placed
// under a temporary folder, because the generator only writes units for
// programs that exist. Some cannot be run through the generator of systemd 252
// at all, whatever the entry says; those rows say why.
struct ProgramPath {
    const char* path;
    const char* unrepresentable = nullptr;
};

constexpr char kUnsafeForSystemd[] =
    "systemd refuses a program path holding quotes, backslashes or control characters "
    "(\"Executable name contains special characters\")";

const ProgramPath kProgramPaths[] = {
    {"/usr/bin/boltmender"},
    {"/opt/Grüße/ñandú/日本"},
    {"/opt/Bolt Mender/run"},
    {R"(/opt/say"hi"/run)", kUnsafeForSystemd},
    {"/opt/it's/run", kUnsafeForSystemd},
    {"/opt/$HOME/run",
     "the generator writes \"\\$\", an escape systemd does not know, so the path it runs is "
     "wrong"},
    {R"(/opt/back\slash/run)", kUnsafeForSystemd},
    {"/opt/back`tick/run",
     "the generator writes \"\\`\", an escape systemd does not know, so the path it runs is "
     "wrong"},
    {"/opt/100%/run",
     "the generator looks for the program with the entry's \"%%\" left in, and writes no unit"},
    {"/opt/100% sure/run",
     "the generator looks for the program with the entry's \"%%\" left in, and writes no unit"},
    {"/opt/~me/a#b;c&d|e<f>g*h?i(j)"},
    {"/opt/tab\there/new\nline", kUnsafeForSystemd},
    {"/opt/carriage\rreturn", kUnsafeForSystemd},
};

void PrintTo(const ProgramPath& program, std::ostream* out) {
    *out << testing::PrintToString(std::string(program.path));
}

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

class AutostartGeneratorTest : public testing::TestWithParam<ProgramPath> {
  protected:
    void SetUp() override {
        if (::access(kGenerator, X_OK) != 0)
            GTEST_SKIP() << kGenerator << " is missing (package systemd)";
    }

    TempDir m_temp;
    const fs::path m_configHome = m_temp / "config";
    test_support::ScopedEnvironment m_configured{"XDG_CONFIG_HOME", m_configHome.string()};
};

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

TEST_P(AutostartGeneratorTest, UnitRunsExactlyTheProgramWithTheOneArgumentAuto) {
    {
        const char* const path = GetParam().path;
        if (GetParam().unrepresentable != nullptr)
            GTEST_SKIP() << "cannot be started through systemd-xdg-autostart-generator: "
                         << GetParam().unrepresentable;
        TempDir& row = m_temp;
        const fs::path program = row.Path().string() + path;
        fs::create_directories(program.parent_path());
        WriteFile(program, "#!/bin/sh\n", 0755);
        ASSERT_TRUE(platform::WriteAutostartEntry(kEntryName, program.string()));
        const std::string entry = ReadFile(platform::AutostartEntryPath(kEntryName));

        const fs::path units = row / "units";
        fs::create_directories(units);
        fs::create_directories(row / "runtime");
        fs::permissions(row / "runtime", fs::perms::owner_all);
        const std::vector<std::string> environment = {
            "XDG_CONFIG_HOME=" + m_configHome.string(),
            "XDG_CONFIG_DIRS=" + (row / "system-config").string(),
            "XDG_RUNTIME_DIR=" + (row / "runtime").string(), "SYSTEMD_LOG_LEVEL=info"};
        const CommandResult generated =
            RunProgram({kGenerator, units.string(), units.string(), units.string()}, environment,
                       row / "generator.out");
        ASSERT_EQ(generated.exitCode, 0) << generated.output;
        const fs::path unit = units / kUnitName;
        ASSERT_TRUE(fs::exists(unit)) << "no unit; the generator said:\n"
                                      << generated.output << "\nentry:\n"
                                      << entry;
        EXPECT_TRUE(fs::is_symlink(units / "xdg-desktop-autostart.target.wants" / kUnitName))
            << "the unit is not started with the session";
        const std::string unitText = ReadFile(unit);

        const std::optional<std::string> execStart = UnitValue(unitText, "ExecStart");
        ASSERT_TRUE(execStart) << unitText;
        const ParsedCommand command = ParseExecStart(*execStart);
        EXPECT_EQ(command.error, "") << unitText;
        EXPECT_EQ(command.argv, (std::vector<std::string>{program.string(), "-auto"}))
            << unitText << "\nentry:\n"
            << entry;

        // systemd's own reading of the unit: it refuses a command it cannot
        // parse and one whose program does not exist.
        const CommandResult verified = RunProgram({"/usr/bin/systemd-analyze", "--user", "verify",
                                                   "--man=no", "--generators=no", unit.string()},
                                                  environment, row / "verify.out");
        EXPECT_EQ(verified.exitCode, 0) << verified.output << "\n" << unitText;
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramPaths, AutostartGeneratorTest, testing::ValuesIn(kProgramPaths));

}  // namespace
