/*
 * Checks that SplitCommandLine turns a command line into words by the shell's quoting and
 * expansion rules, and that it refuses a line which would need a shell to run it. A result holds
 * either the words or a refusal, so the tests ask which one it is before they dereference it. A
 * refusal carries an error and a detail, and CommandLineErrorText makes from both the text shown
 * to a user. The expected values depend on the environment, which the fixture sets up anew for
 * each test before the body runs. The last test joins QuoteCommandWord to the splitter, as what
 * one writes the other must read back.
 */
#include "platform/posix/command_words.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

#include "res/messages.h"
#include "scoped_environment.h"
#include "test_support.h"

namespace {

using platform::QuoteCommandWord;
using platform::SplitCommandLine;
using Words = std::vector<std::string>;

class CommandLineTest : public testing::Test {
  protected:
    // With HOME fixed, the results of "~" and "$HOME" can be written out as constants, whoever
    // runs the tests.
    test_support::ScopedEnvironment m_home{"HOME", "/home/tester"};
    // The two blanks show whether a value is split: unquoted it gives three words, inside double
    // quotes one.
    test_support::ScopedEnvironment m_set{"BOLTMENDER_TEST_VAR", "value with blanks"};
    // Not the same as the empty variable below: an unset one makes the splitter refuse the line,
    // an empty one expands to nothing.
    test_support::ScopedEnvironment m_unset{"BOLTMENDER_UNSET_VAR", std::nullopt};
    test_support::ScopedEnvironment m_empty{"BOLTMENDER_EMPTY_VAR", ""};
    // A line break that comes from a value is accepted in an argument but refused in the program's
    // name, so this variable serves tests of both outcomes.
    test_support::ScopedEnvironment m_lineBreak{"BOLTMENDER_LINE_BREAK", "a\r\nb"};
};

TEST_F(CommandLineTest, SplitsByShellRules) {
    // Text written against an expansion joins the field it touches: "${BOLTMENDER_TEST_VAR}s"
    // gives "value", "with", "blankss", and the empty quotes before $BOLTMENDER_TEST_VAR merge
    // into "value" instead of making a word of their own. An empty value leaves no word when
    // unquoted but an empty word when quoted. A "$" that no name follows, as in "a$" or "$/",
    // stays as it is, and so does a lone backslash at the end of the line.
    const std::pair<std::string, Words> cases[] = {
        {"sleep 30", {"sleep", "30"}},
        {"  sleep\t 30  ", {"sleep", "30"}},
        {"'a b' \"c d\" e\\ f", {"a b", "c d", "e f"}},
        {"prog 'it'\\''s' \"say \\\"hi\\\"\"", {"prog", "it's", "say \"hi\""}},
        {"~/bin/app $HOME", {"/home/tester/bin/app", "/home/tester"}},
        {"echo \"$BOLTMENDER_TEST_VAR\" $BOLTMENDER_TEST_VAR",
         {"echo", "value with blanks", "value", "with", "blanks"}},
        {"prog '|' \";\" '&&' '<x>' '$(id)' '`id`'",
         {"prog", "|", ";", "&&", "<x>", "$(id)", "`id`"}},
        {"-leading-dash", {"-leading-dash"}},
        {"prog \xff\xfe invalid-utf8", {"prog", "\xff\xfe", "invalid-utf8"}},
        // Patterns are matched against no file, wherever the utility runs.
        {"ls * ?.txt [ab]* /*", {"ls", "*", "?.txt", "[ab]*", "/*"}},
        {"grep -E ^[a-z]+$ http://host/p?q=[1]", {"grep", "-E", "^[a-z]+$", "http://host/p?q=[1]"}},
        {"a #b $ a$ $/ $'x' \"a\\b\\$\"", {"a", "#b", "$", "a$", "$/", "$x", "a\\b$"}},
        {"${BOLTMENDER_TEST_VAR}s \"${BOLTMENDER_TEST_VAR}\"",
         {"value", "with", "blankss", "value with blanks"}},
        {"prog \"\"$BOLTMENDER_TEST_VAR", {"prog", "value", "with", "blanks"}},
        {"prog $BOLTMENDER_EMPTY_VAR \"$BOLTMENDER_EMPTY_VAR\"", {"prog", ""}},
        // "~" expands only where a word starts, and only a login that exists.
        {"~ ~/a* x~ '~' \\~ ~\"x\" --prefix=~/x",
         {"/home/tester", "/home/tester/a*", "x~", "~", "~", "~x", "--prefix=~/x"}},
        {"prog ~boltmender-no-such-user/x", {"prog", "~boltmender-no-such-user/x"}},
        // Nor where a field begins that an expansion made, or after a quoted blank.
        {"prog $BOLTMENDER_EMPTY_VAR~/x ${BOLTMENDER_TEST_VAR}~root a\\ ~",
         {"prog", "~/x", "value", "with", "blanks~root", "a ~"}},
        {"prog a\\", {"prog", "a\\"}},
        // Only the program's name is logged; the arguments are the program's own.
        {"prog \"$BOLTMENDER_LINE_BREAK\"", {"prog", "a\r\nb"}},
        {"prog\ta\t'b\tc'", {"prog", "a", "b\tc"}},
    };
    for (const auto& [line, words] : cases) {
        const auto split = SplitCommandLine(line);
        // Ends the test at the first refused line, because the next check reads the words, which a
        // refusal does not have.
        ASSERT_TRUE(split) << line << ": " << CommandLineErrorText(split.Failure());
        EXPECT_EQ(*split, words) << line;
    }
}

TEST_F(CommandLineTest, RefusesWhatOnlyAShellCouldDoAndSaysWhere) {
    using enum platform::CommandLineError;
    struct Case {
        std::string line;
        platform::CommandLineError error;
        // Rows that leave this out still check it: the refusal must then come with an empty
        // detail.
        std::string detail = {};
    };
    // The detail quotes the line only as far as the decision needed: "${HOME:-x}" is reported as
    // "${HOME:-", and "x$9y" as "$9". An empty line names no program, while a quoted empty word is
    // a program with an empty name. The line with a null character is given its length of 3, since
    // as a plain literal it would end after "a" and be accepted.
    const Case cases[] = {
        {"'unmatched", Unclosed},
        {"\"unmatched", Unclosed},
        {"a ${HOME", Unclosed},
        {"a | b", UnquotedSpecialCharacter},
        {"a ; b", UnquotedSpecialCharacter},
        {"a;b", UnquotedSpecialCharacter},
        {"a & b", UnquotedSpecialCharacter},
        {"a && b", UnquotedSpecialCharacter},
        {"a < in", UnquotedSpecialCharacter},
        {"a > out", UnquotedSpecialCharacter},
        {"(a)", UnquotedSpecialCharacter},
        {"a {b}", UnquotedSpecialCharacter},
        {"echo $(id)", CommandSubstitution},
        {"echo `id`", CommandSubstitution},
        {"echo \"$(id)\"", CommandSubstitution},
        {"echo \"`id`\"", CommandSubstitution},
        {"", NoProgram},
        {"   \t ", NoProgram},
        {"$BOLTMENDER_EMPTY_VAR", NoProgram},
        {"\"\"", EmptyProgramName},
        {"\"$BOLTMENDER_LINE_BREAK\" x", ExpandedControlCharacter, "$BOLTMENDER_LINE_BREAK"},
        {"x${BOLTMENDER_LINE_BREAK}", ExpandedControlCharacter, "${BOLTMENDER_LINE_BREAK}"},
        {"$BOLTMENDER_UNSET_VAR", UnsetVariable, "$BOLTMENDER_UNSET_VAR"},
        {"a \"x${BOLTMENDER_UNSET_VAR}y\"", UnsetVariable, "${BOLTMENDER_UNSET_VAR}"},
        // The utility's own arguments and state are not the application's.
        {"a $0", SpecialParameter, "$0"},
        {"a $1", SpecialParameter, "$1"},
        {"a x$9y", SpecialParameter, "$9"},
        {"a $#", SpecialParameter, "$#"},
        {"a \"$@\"", SpecialParameter, "$@"},
        {"a $*", SpecialParameter, "$*"},
        {"a $$", SpecialParameter, "$$"},
        {"a $!", SpecialParameter, "$!"},
        {"a $?", SpecialParameter, "$?"},
        {"a $-", SpecialParameter, "$-"},
        {"a ${1}", SpecialParameter, "${1}"},
        {"a ${10}", SpecialParameter, "${10}"},
        {"a ${#}", SpecialParameter, "${#}"},
        {"a ${HOME:-x}", UnsupportedExpansion, "${HOME:-"},
        {"a ${X:=v}", UnsupportedExpansion, "${X:="},
        {"a \"${X:?t}\"", UnsupportedExpansion, "${X:?"},
        {"a ${HOME+x}", UnsupportedExpansion, "${HOME+"},
        {"a ${HOME#/}", UnsupportedExpansion, "${HOME#"},
        {"a ${#HOME}", UnsupportedExpansion, "${#"},
        {"a ${!HOME}", UnsupportedExpansion, "${!"},
        {"a ${}", UnsupportedExpansion, "${}"},
        {"a $((1 + 2))", UnsupportedExpansion, "$(("},
        {std::string("a\0b", 3), NullCharacter},
        {"a\nb", ControlCharacter, "\n"},
        {"a 'b\rc'", ControlCharacter, "\r"},
        {"a \x1b[31m", ControlCharacter, "\x1b"},
        {"a \x7f", ControlCharacter, "\x7f"},
    };
    for (const Case& c : cases) {
        const auto split = SplitCommandLine(c.line);
        EXPECT_EQ(split.Failure().error, c.error) << c.line;
        EXPECT_EQ(split.Failure().detail, c.detail) << c.line;
        EXPECT_FALSE(split) << c.line;
        const std::string text = CommandLineErrorText(split.Failure());
        // At least one character must precede the closing line break; the check also keeps the
        // subtraction below from wrapping on a text shorter than two bytes.
        ASSERT_GE(text.size(), 3u) << c.line;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << c.line;
    }
}

TEST_F(CommandLineTest, RefusalNamesItsCause) {
    // Texts are compared whole. In the second row the carriage return is met first, so it is the
    // one named, and as the number 0x0D: the message carries no line break from the user's line
    // into what it is written to.
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b", 3), "The command line contains a null character.\r\n"},
        {"a\r\n00/00/00 00.00.00 - forged",
         "The command line contains a control character (0x0D), such as a line break, which is "
         "not allowed.\r\n"},
        {"a | b",
         "The command line contains a character that is allowed only inside quotes: | & ; < > ( ) "
         "{ } or a line break. No shell is run to interpret it.\r\n"},
        {"$BOLTMENDER_UNSET_VAR",
         "The command line refers to an environment variable that is not set: "
         "$BOLTMENDER_UNSET_VAR.\r\n"},
        {"a $1",
         "The command line refers to $1, a special parameter that only a shell gives a value. No "
         "shell is run to interpret it.\r\n"},
        {"a ${HOME:+x}",
         "The command line contains an expansion that begins with \"${HOME:+\", which is not "
         "allowed: only $NAME and ${NAME} are expanded.\r\n"},
        {"echo $(id)",
         "The command line contains a command substitution, $( ) or ` `, which is not "
         "allowed.\r\n"},
        {"'unmatched", "The command line cannot be read: a quote or a bracket is not closed.\r\n"},
        {"   \t ", "The command line names no program to start.\r\n"},
        {"\"\"", "The command line names a program with an empty name.\r\n"},
        {"\"$BOLTMENDER_LINE_BREAK\"",
         "The command line's program name takes a control character, such as a line break, from "
         "$BOLTMENDER_LINE_BREAK, which is not allowed.\r\n"},
    };
    for (const auto& [line, text] : cases) {
        EXPECT_EQ(CommandLineErrorText(SplitCommandLine(line).Failure()), text) << line;
    }
    {
        // Takes the place of the fixture's HOME for the two checks below: a line break that "~"
        // brings in is treated like one from a variable, refused in the program's name and kept in
        // an argument.
        const test_support::ScopedEnvironment home{"HOME", "/home/a\nb"};
        EXPECT_EQ(SplitCommandLine("~/x").Failure().detail, "~");
        EXPECT_EQ(*SplitCommandLine("prog ~/x"), (Words{"prog", "/home/a\nb/x"}));
    }
    // Where the platform does not name the variable, the text does not either.
    const platform::CommandLineRefusal unnamed{platform::CommandLineError::UnsetVariable};
    EXPECT_EQ(CommandLineErrorText(unnamed),
              "The command line refers to an environment variable that is not set.\r\n");
}

// Lines that crashed the utility, changed its environment or wrote to its
// standard error while they were split.
TEST_F(CommandLineTest, HostileLinesAreRefusedWithoutSideEffects) {
    // Each opening is 8 bytes, so the loop stops at 460,800 bytes with 57,600 of them nested, deep
    // enough to exhaust the stack of a reader that calls itself for each level.
    std::string nested;
    while (nested.size() < 450 * 1024) nested += "${HOME:+";
    // The right side is worked out before the assignment, so size() still counts the openings
    // alone and yields one "}" for each. With all brackets closed, the refusal cannot be put down
    // to an unclosed one.
    nested = "prog " + nested + "x" + std::string(nested.size() / 8, '}');
    const auto deep = SplitCommandLine(nested);
    EXPECT_EQ(deep.Failure().error, platform::CommandLineError::UnsupportedExpansion);
    // A single opening in the detail shows that the outermost expansion was the one refused.
    EXPECT_EQ(deep.Failure().detail, "${HOME:+");

    ::unsetenv("BOLTMENDER_ASSIGNED");
    const test_support::TempDir dir;
    const std::filesystem::path errors = dir / "stderr";
    {
        // Our standard error goes to a file while the lines are split.
        const int saved = ::dup(2);
        ASSERT_GE(saved, 0);
        const int file = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(file, 0);
        ::dup2(file, 2);
        ::close(file);
        // In a shell, ":=" would set the variable and ":?" would print its text to standard error.
        // The results are only stored here and checked once standard error is restored, so that
        // nothing the checks might print lands in the file.
        const auto assigned = SplitCommandLine("prog ${BOLTMENDER_ASSIGNED:=value}");
        const auto complained = SplitCommandLine("prog ${BOLTMENDER_UNSET_VAR:?text}");
        const auto unset = SplitCommandLine("prog $BOLTMENDER_UNSET_VAR");
        ::dup2(saved, 2);
        ::close(saved);
        EXPECT_EQ(assigned.Failure().error, platform::CommandLineError::UnsupportedExpansion);
        EXPECT_EQ(complained.Failure().error, platform::CommandLineError::UnsupportedExpansion);
        EXPECT_EQ(unset.Failure().error, platform::CommandLineError::UnsetVariable);
    }
    // Still unset, so the ":=" was refused without being carried out.
    EXPECT_EQ(::getenv("BOLTMENDER_ASSIGNED"), nullptr);
    EXPECT_EQ(test_support::ReadFile(errors), "");

    // The limit is the system's for all arguments together; a line up to it is read.
    const long limit = ::sysconf(_SC_ARG_MAX);
    // sysconf gives -1 where there is no fixed limit, and the sizes below would then wrap when
    // converted to an unsigned type.
    ASSERT_GT(limit, 0);
    // "prog " takes 5 bytes, so this line is exactly as long as the limit: for 2,097,152 bytes,
    // 2,097,147 times "a". The line further down has one "a" more and must be refused.
    const auto longest = SplitCommandLine("prog " + std::string(std::size_t(limit) - 5, 'a'));
    ASSERT_TRUE(longest) << CommandLineErrorText(longest.Failure());
    // Must hold before the second word is indexed.
    ASSERT_EQ(longest->size(), 2u);
    EXPECT_EQ((*longest)[1].size(), std::size_t(limit) - 5);
    const auto tooLong = SplitCommandLine("prog " + std::string(std::size_t(limit) - 4, 'a'));
    EXPECT_EQ(tooLong.Failure().error, platform::CommandLineError::TooLong);
    EXPECT_EQ(CommandLineErrorText(tooLong.Failure()),
              "The command line is longer than the " + std::to_string(limit) +
                  " bytes the system allows for the arguments of "
                  "a program.\r\n");
}

// Whatever matches a pattern in the folder, the words are as written.
TEST_F(CommandLineTest, PatternsMatchNoFile) {
    const test_support::TempDir dir;
    // Each pattern below would find something if it were matched: "*" all four files, "a?" both a1
    // and a2, and "[ab]" the file b, not the one that bears the pattern as its name.
    for (const char* name : {"a1", "a2", "b", "[ab]"}) test_support::WriteFile(dir / name, "");
    const std::string folder = dir.Path().string();
    // The folder goes into the line unquoted, so a blank, quote or pattern character in its path
    // would change the words for reasons this test is not about.
    ASSERT_EQ(folder.find_first_of(" '\"\\$`*?[]"), std::string::npos) << folder;
    const auto split =
        SplitCommandLine("ls " + folder + "/* " + folder + "/a? " + folder + "/[ab]");
    ASSERT_TRUE(split) << CommandLineErrorText(split.Failure());
    EXPECT_EQ(*split, (Words{"ls", folder + "/*", folder + "/a?", folder + "/[ab]"}));
}

TEST_F(CommandLineTest, QuotedWordSplitsBackToItself) {
    // Each word but the first and the last holds something the splitter would otherwise act on,
    // such as a blank, a quote, "$" or a leading "~".
    const std::string words[] = {
        "/usr/bin/plain", "/opt/My Programs/app", "/tmp/it's",      "/tmp/\"q\"",
        "/tmp/$HOME",     "/tmp/back\\slash",     "/tmp/`tick`",    "/tmp/a;b|c&d<e>f",
        "~user/x",        "/tmp/star*?[ab]",      "/tmp/tab\there", "/tmp/ünïcode",
    };
    for (const std::string& word : words) {
        const auto split = SplitCommandLine(QuoteCommandWord(word));
        ASSERT_TRUE(split) << word << ": " << CommandLineErrorText(split.Failure());
        EXPECT_EQ(*split, Words{word}) << QuoteCommandWord(word);
    }
    // The round trip would also succeed if every word were quoted; this pins down that a plain
    // path is left bare.
    EXPECT_EQ(QuoteCommandWord("/usr/bin/plain"), "/usr/bin/plain");
}

}  // namespace
