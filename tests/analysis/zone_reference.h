// The zone rule written plainly, one zone at a time, for the tests to hold
// the library to; and comparisons of zone lists that name what differs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "strokeseg/analysis.h"

// The zones of points at level, found one after the other.
std::vector<strokeseg_zone> ReferenceZones(const std::vector<strokeseg_point>& points,
                                           int32_t level);

// Field for field, floats bit for bit.
::testing::AssertionResult SameZones(const strokeseg_zone* actual, int32_t count,
                                     const std::vector<strokeseg_zone>& expected);
::testing::AssertionResult SameZones(const std::vector<strokeseg_zone>& actual,
                                     const std::vector<strokeseg_zone>& expected);
