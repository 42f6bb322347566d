// Dates of day numbers, checked against dates known from the calendar.
#include "calendar.h"

#include <gtest/gtest.h>

using namespace strokeseg::readers;

namespace {

TEST(Calendar, DateOfDayNumber) {
    const struct {
        int64_t days;
        int32_t date;
    } kCases[] = {
        {0, 19700101},      {-1, 19691231},      {10957, 20000101},
        {11016, 20000229},  {11017, 20000301},   {-25508, 19000301},
        {-25509, 19000228}, {2932896, 99991231}, {-719162, 10101},  // 0001-01-01
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(DateOfDayNumber(c.days), c.date) << c.days;
    }
}

}  // namespace
