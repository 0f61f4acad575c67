#include "platform/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "res/messages.h"
#include "scoped_environment.h"

namespace {

using platform::QuoteCommandWord;
using platform::SplitCommandLine;
using Words = std::vector<std::string>;

class CommandLineTest : public testing::Test {
  protected:
    test_support::ScopedEnvironment m_home{"HOME", "/home/tester"};
    test_support::ScopedEnvironment m_set{"BOLTMENDER_TEST_VAR", "value with blanks"};
    test_support::ScopedEnvironment m_unset{"BOLTMENDER_UNSET_VAR", std::nullopt};
};

TEST_F(CommandLineTest, SplitsByShellRules) {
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
    };
    for (const auto& [line, words] : cases) {
        const platform::CommandLineWords split = SplitCommandLine(line);
        EXPECT_TRUE(split.IsValid()) << line << ": " << CommandLineErrorText(split.error);
        EXPECT_EQ(split.words, words) << line;
    }
}

TEST_F(CommandLineTest, RefusesWhatOnlyAShellCouldDo) {
    const std::string cases[] = {
        "'unmatched",
        "\"unmatched",
        "trailing\\",
        "a | b",
        "a ; b",
        "a;b",
        "a & b",
        "a && b",
        "a < in",
        "a > out",
        "(a)",
        "a {b}",
        "echo $(id)",
        "echo `id`",
        "echo \"$(id)\"",
        "a\nb",
        "",
        "   \t ",
        "$BOLTMENDER_UNSET_VAR",
        "\"\"",
        std::string("a\0b", 3),
    };
    for (const std::string& line : cases) {
        const platform::CommandLineWords split = SplitCommandLine(line);
        EXPECT_FALSE(split.IsValid()) << line;
        const std::string text = CommandLineErrorText(split.error);
        ASSERT_GE(text.size(), 3u) << line;
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n") << line;
    }
}

TEST_F(CommandLineTest, RefusalNamesItsCause) {
    const std::pair<std::string, std::string> cases[] = {
        {std::string("a\0b", 3), "The command line contains a null character.\r\n"},
        {"a | b",
         "The command line contains a character that is allowed only inside quotes: | & ; < > ( ) "
         "{ } or a line break. No shell is run to interpret it.\r\n"},
        {"$BOLTMENDER_UNSET_VAR",
         "The command line refers to an environment variable that is not set.\r\n"},
        {"echo $(id)",
         "The command line contains a command substitution, $( ) or ` `, which is not "
         "allowed.\r\n"},
        {"'unmatched", "The command line cannot be read: a quote or a bracket is not closed.\r\n"},
        {"   \t ", "The command line names no program to start.\r\n"},
        {"\"\"", "The command line names a program with an empty name.\r\n"},
    };
    for (const auto& [line, text] : cases) {
        EXPECT_EQ(CommandLineErrorText(SplitCommandLine(line).error), text) << line;
    }
}

TEST_F(CommandLineTest, QuotedWordSplitsBackToItself) {
    const std::string words[] = {
        "/usr/bin/plain", "/opt/My Programs/app", "/tmp/it's",      "/tmp/\"q\"",
        "/tmp/$HOME",     "/tmp/back\\slash",     "/tmp/`tick`",    "/tmp/a;b|c&d<e>f",
        "~user/x",        "/tmp/star*?[ab]",      "/tmp/tab\there", "/tmp/ünïcode",
    };
    for (const std::string& word : words) {
        const platform::CommandLineWords split = SplitCommandLine(QuoteCommandWord(word));
        EXPECT_TRUE(split.IsValid()) << word << ": " << CommandLineErrorText(split.error);
        EXPECT_EQ(split.words, Words{word}) << QuoteCommandWord(word);
    }
    EXPECT_EQ(QuoteCommandWord("/usr/bin/plain"), "/usr/bin/plain");
}

}  // namespace
