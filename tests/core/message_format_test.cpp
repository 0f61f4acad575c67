/*
 * Pins down the exact output of two formatters, one with numbered inserts and one in printf style,
 * and the id range of the string table. Some formats are loaded from that table, so rewording such
 * a text can fail a formatting test too.
 */
#include "platform/message_format.h"

#include <gtest/gtest.h>

#include "res/resource.h"
#include "res/string_table.h"

namespace {

using platform::FormatInsert;
using platform::FormatPrintf;

struct InsertCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits or
    // underscores.
    const char* name;
    std::string format;
    std::string insert;
    std::string expected;
};

class InsertStyle : public testing::TestWithParam<InsertCase> {};

TEST_P(InsertStyle, FormatsAsTheSystemDoes) {
    const InsertCase& c = GetParam();
    // The list holds a single insert, so "%2!s!" finds none and "<%2!s!>" shrinks to "<>".
    EXPECT_EQ(FormatInsert(c.format, {c.insert}), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InsertStyle,
    testing::Values(
        // The LF CR of the format are two line breaks; the insert stays as it is.
        InsertCase{"Starting", LoadResourceString(IDS_STARTING), "sleep 30",
                   "Starting the application...\r\n\r\nCommand line: sleep 30"},
        InsertCase{"ErrorEntry", LoadResourceString(IDS_ERROR_ENTRY), "The command line is empty.",
                   "* ERROR: The command line is empty."},
        InsertCase{"InsertCopiedVerbatim", "a %1!s! b", "%1!s! %s\n\r%d", "a %1!s! %s\n\r%d b"},
        InsertCase{"EveryLineBreakBecomesCrLf", "1\r\n2\n3\r4\n\r5", "",
                   "1\r\n2\r\n3\r\n4\r\n\r\n5"},
        InsertCase{"BareNumber", "<%1>", "x", "<x>"},
        InsertCase{"MissingInsertIsEmpty", "<%2!s!>", "x", "<>"},
        InsertCase{"LonePercentKept", "100% %", "x", "100% %"}),
    [](const testing::TestParamInfo<InsertCase>& info) { return std::string(info.param.name); });

TEST(PrintfStyle, InsertsArgumentsVerbatim) {
    // The insert is not scanned again: its own "%s" and "%d" come out unchanged.
    EXPECT_EQ(FormatPrintf(" - %s\r\n", {"50%s of %d done"}), " - 50%s of %d done\r\n");
    EXPECT_EQ(FormatPrintf("%s and %s", {"a", "b"}), "a and b");
    // "%%" shrinks to one "%", while "%d" without an argument stays as written.
    EXPECT_EQ(FormatPrintf("100%% %d", {}), "100% %d");
    EXPECT_EQ(FormatPrintf(LoadResourceString(IDS_RESTARTED)), LoadResourceString(IDS_RESTARTED));
    // The closing line break comes from the insert; the stored text must not add another.
    EXPECT_EQ(FormatPrintf(LoadResourceString(IDS_RESTART_FAILED), {"No such file\r\n"}),
              "\r\nWARNING! An error occured during the attempt to restart the application. The "
              "monitoring will be stopped.\r\nError details: No such file\r\n");
}

TEST(StringTable, HoldsEveryTextAndNothingElse) {
    // Ids must run without a gap; a text added at 115 means moving this bound and the check below.
    for (unsigned id = 101; id <= 114; ++id) EXPECT_FALSE(LoadResourceString(id).empty()) << id;
    EXPECT_TRUE(LoadResourceString(100).empty());
    EXPECT_TRUE(LoadResourceString(115).empty());
    EXPECT_EQ(LoadResourceString(IDS_CLOSED), "Boltnemder was closed.\n");
    EXPECT_EQ(LoadResourceString(IDS_TERMINATION_DETECTED).back(), ' ');
}

}  // namespace
