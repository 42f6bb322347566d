// Two price histories compared column by column, floats bit for bit.
#pragma once

#include <gtest/gtest.h>

#include "price_history.h"
#include "support/series_match.h"

// Compares two histories with checks that do not stop at the first difference, so one run shows
// each compared column that is wrong; a column missing on one side must be missing on the other.
inline void ExpectSameHistory(const strokeseg::readers::PriceHistory& got,
                              const strokeseg::readers::PriceHistory& want) {
    EXPECT_EQ(got.intraday, want.intraday);
    EXPECT_EQ(got.date, want.date);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_TRUE(SeriesEqual(got.open, want.open));
    EXPECT_TRUE(SeriesEqual(got.high, want.high));
    EXPECT_TRUE(SeriesEqual(got.low, want.low));
    EXPECT_TRUE(SeriesEqual(got.close, want.close));
    EXPECT_TRUE(SeriesEqual(got.volume, want.volume));
}
