// The splitter against a POSIX shell: command lines generated from the forms
// the splitter accepts, and the words compared with those dash gives for the
// same line with pathname expansion off.
#include <gtest/gtest.h>
#include <stdio.h>

#include <array>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/posix/command_words.h"
#include "res/messages.h"
#include "scoped_environment.h"
#include "test_support.h"

namespace {

using Words = std::vector<std::string>;

constexpr unsigned kSeed = 20261225;
constexpr int kLines = 6000;

// The variables the lines refer to, each a kind of value that splitting or
// quoting treats differently.
const std::array<std::pair<const char*, const char*>, 11> kVariables = {{
    {"BM_E", ""},
    {"BM_W", "word"},
    {"BM_B", "  two  words "},     // blank-edged
    {"BM_R", "ends in a blank "},  // a "~" after it starts no word as written
    {"BM_S", " \t "},              // blanks only
    {"BM_T", "tab\tinside"},
    {"BM_P", "*?[ab]* /[!x]"},       // patterns, matched against no file
    {"BM_Q", "'\"\\ $HOME `id` #"},  // quotes and the like, never read again
    {"BM_U", "caf\xc3\xa9 \xe2\x82\xac"},
    {"BM_L", "caf\xe9"},  // Latin-1: bytes that are not UTF-8
    {"BM_N", "line\nbreak"},
}};

// Builds one line for the splitter and the same line for the shell: they
// differ only where a rule of ours departs from a shell's on purpose.
class LineGenerator {
  public:
    explicit LineGenerator(unsigned seed) : m_random(seed) {}

    std::pair<std::string, std::string> Line() {
        m_ours.clear();
        m_shell.clear();
        if (Chance(4)) Blanks();
        const int words = 1 + Pick(5);
        for (int word = 0; word < words; ++word) {
            if (word > 0) Blanks();
            Word();
        }
        if (Chance(4)) Blanks();
        // A backslash that ends the line stands for itself.
        if (Chance(30)) Both("\\");
        return {m_ours, m_shell};
    }

  private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool Chance(int oneIn) { return Pick(oneIn) == 0; }
    template <std::size_t N>
    const char* OneOf(const std::array<const char*, N>& choices) {
        return choices[std::size_t(Pick(int(N)))];
    }

    void Both(const std::string& text) {
        m_ours += text;
        m_shell += text;
    }

    void Blanks() {
        const int count = 1 + Pick(3);
        for (int i = 0; i < count; ++i) Both(Chance(3) ? "\t" : " ");
    }

    std::string Name() { return kVariables[std::size_t(Pick(int(kVariables.size())))].first; }

    void Word() {
        static const std::array<const char*, 10> tildes = {
            "~",      "~/",   "~/x",      "~root",  "~root/x", "~boltmender-no-such-user/x",
            "~\"x\"", "~\\x", "~${BM_W}", "~root:x"};
        const std::size_t start = m_ours.size();
        const std::size_t shellStart = m_shell.size();
        if (Chance(6)) Both(OneOf(tildes));
        const int parts = 1 + Pick(4);
        for (int part = 0; part < parts; ++part) Part();
        // A shell takes the rest as a comment; here "#" is a character like any other.
        if (m_ours[start] == '#') m_shell.insert(shellStart, "\\");
    }

    void Part() {
        static const std::array<const char*, 27> plain = {
            "#", "a", "bc", "x1", "/",    ".", "-", "=", ":",        ",",    "@",  "%",  "+", "^",
            "*", "?", "[",  "]",  "[ab]", "!", "#", "~", "\xc3\xa9", "\xe9", "$/", "$.", "$="};
        static const std::array<const char*, 12> escaped = {
            "\\ ", "\\\t", "\\'", "\\\"", "\\\\", "\\$", "\\#", "\\~", "\\a", "\\*", "\\|", "\\;"};
        static const std::array<const char*, 12> singleQuoted = {
            "", " ", "\t", "\"", "\\", "$BM_W", "`id`", "#", "~", "*", "a b", "\xc3\xa9"};
        switch (Pick(7)) {
            case 0:
            case 1:
                Both(OneOf(plain));
                break;
            case 2:
                Both(OneOf(escaped));
                break;
            case 3:
                Both(std::string("'") + OneOf(singleQuoted) + "'");
                break;
            case 4:
                DoubleQuoted();
                break;
            default:
                Variable();
        }
    }

    // "$NAME" only where no name character follows, else "${NAME}".
    void Variable() {
        const std::string name = Name();
        if (Chance(2)) {
            Both("${" + name + "}");
        } else {
            Both("$" + name);
            m_ours += "/";
            m_shell += "/";
        }
    }

    void DoubleQuoted() {
        static const std::array<const char*, 18> inside = {
            "",    " ",   "\t",   "'",    "#",   "~",   "*",  "a b", "\xc3\xa9",
            "\\$", "\\`", "\\\"", "\\\\", "\\a", "\\ ", "$/", "$.",  "\xe9"};
        Both("\"");
        const int parts = Pick(4);
        for (int part = 0; part < parts; ++part) {
            if (Chance(3)) {
                const std::string name = Name();
                Both(Chance(2) ? "${" + name + "}" : "$" + name + " ");
            } else {
                Both(OneOf(inside));
            }
        }
        Both("\"");
    }

    std::mt19937 m_random;
    std::string m_ours;
    std::string m_shell;
};

// dash's words for each line, read back from one run of it: the count, then
// each word, all ended by a null.
std::vector<Words> ShellWords(const std::vector<std::string>& lines) {
    const test_support::TempDir dir;
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    test_support::WriteFile(dir / "lines", text);
    const std::string command =
        "dash -c 'set -f; w() { printf \"%s\\0\" \"$#\" \"$@\"; }; "
        "while IFS= read -r line; do eval \"w $line\"; done < \"$1\"' dash " +
        (dir / "lines").string();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string output;
    char buffer[65536];
    for (std::size_t got; (got = ::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, got);
    }
    ::pclose(pipe);
    std::vector<Words> result;
    std::size_t pos = 0;
    auto next = [&]() {
        const std::size_t end = output.find('\0', pos);
        std::string field = output.substr(pos, end - pos);
        pos = end == std::string::npos ? output.size() : end + 1;
        return field;
    };
    while (pos < output.size()) {
        const int count = std::stoi(next());
        Words words;
        for (int i = 0; i < count; ++i) words.push_back(next());
        result.push_back(std::move(words));
    }
    return result;
}

bool HasRefusedControl(const std::string& word) {
    for (const char c : word) {
        if (platform::IsRefusedControlCharacter(c)) return true;
    }
    return false;
}

TEST(CommandLineShellTest, WordsAreTheShells) {
    const test_support::ScopedEnvironment home{"HOME", "/home/tester"};
    std::vector<std::unique_ptr<test_support::ScopedEnvironment>> variables;
    for (const auto& [name, value] : kVariables) {
        variables.push_back(std::make_unique<test_support::ScopedEnvironment>(name, value));
    }
    LineGenerator generator(kSeed);
    std::vector<std::string> ours;
    std::vector<std::string> shells;
    for (int i = 0; i < kLines; ++i) {
        auto [line, shell] = generator.Line();
        ours.push_back(std::move(line));
        shells.push_back(std::move(shell));
    }
    const std::vector<Words> expected = ShellWords(shells);
    ASSERT_EQ(expected.size(), ours.size()) << "dash did not read every line";

    // A refusal is right only for a rule of ours: a line with no program or an
    // empty one, and a program name that a variable gives a control character.
    std::map<std::string, int> refused;
    int accepted = 0;
    int differences = 0;
    int commented = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i] != shells[i]) ++commented;
        const auto split = platform::SplitCommandLine(ours[i]);
        const Words& shell = expected[i];
        using enum platform::CommandLineError;
        bool agrees = false;
        if (split) {
            ++accepted;
            agrees = *split == shell;
        } else {
            ++refused[CommandLineErrorText(split.Failure())];
            const platform::CommandLineError error = split.Failure().error;
            agrees = (error == NoProgram && shell.empty()) ||
                     (error == EmptyProgramName && !shell.empty() && shell[0].empty()) ||
                     (error == ExpandedControlCharacter && !shell.empty() &&
                      HasRefusedControl(shell[0]));
        }
        if (!agrees) {
            ++differences;
            ADD_FAILURE() << "line: " << ours[i] << "\nrefusal: "
                          << (split ? std::string() : CommandLineErrorText(split.Failure()))
                          << "ours:  " << testing::PrintToString(split ? *split : Words{})
                          << "\ndash:  " << testing::PrintToString(shell);
        }
    }
    std::cout << "lines " << ours.size() << ", accepted " << accepted << ", differences "
              << differences << ", with \"#\" starting a word (a comment to a shell) " << commented
              << "\n";
    for (const auto& [text, count] : refused) std::cout << "refused " << count << ": " << text;
}

}  // namespace
