#include "platform/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>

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
        EXPECT_TRUE(split.IsValid()) << line << ": " << split.error;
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
        ASSERT_GE(split.error.size(), 3u) << line;
        EXPECT_EQ(split.error.substr(split.error.size() - 2), "\r\n") << line;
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
        EXPECT_TRUE(split.IsValid()) << word << ": " << split.error;
        EXPECT_EQ(split.words, Words{word}) << QuoteCommandWord(word);
    }
    EXPECT_EQ(QuoteCommandWord("/usr/bin/plain"), "/usr/bin/plain");
}

}  // namespace
