#include "platform/local_timestamp.h"

#include <gtest/gtest.h>

namespace {

std::time_t LocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// Day before month, two-digit year, the 24-hour clock, full stops in the time:
// each C library's strftime has to give exactly these fields.
TEST(LocalTimestamp, IsDayMonthYearThenTheTimeWithFullStops) {
    EXPECT_EQ(platform::LocalTimestamp(LocalTime(2024, 2, 1, 22, 5, 9)), "01/02/24 22.05.09");
    EXPECT_EQ(platform::LocalTimestamp(LocalTime(2009, 12, 31, 0, 0, 0)), "31/12/09 00.00.00");
}

}  // namespace
