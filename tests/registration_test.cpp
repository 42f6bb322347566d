// RegisterTdxFunc and the layout of the table it hands out.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "plugin/function_table.h"
#include "segments/segments.h"
#include "strokes/strokes.h"

namespace {

TEST(RegisterTdxFunc, NullSlotGetsTheTableAndOne) {
    const FuncTableEntry* slot = nullptr;
    EXPECT_EQ(RegisterTdxFunc(&slot), 1);
    EXPECT_EQ(slot, &funcTable[0]);
}

TEST(RegisterTdxFunc, SetSlotIsLeftAloneWithZero) {
    const FuncTableEntry dummy{};
    const FuncTableEntry* values[] = {&dummy, funcTable,
                                      reinterpret_cast<const FuncTableEntry*>(std::uintptr_t{1})};
    for (const FuncTableEntry* value : values) {
        const FuncTableEntry* slot = value;
        EXPECT_EQ(RegisterTdxFunc(&slot), 0);
        EXPECT_EQ(slot, value);
    }
}

TEST(RegisterTdxFunc, SecondCallOnTheSameSlotReturnsZero) {
    const FuncTableEntry* slot = nullptr;
    EXPECT_EQ(RegisterTdxFunc(&slot), 1);
    EXPECT_EQ(RegisterTdxFunc(&slot), 0);
    EXPECT_EQ(slot, &funcTable[0]);
}

// Packed entries: the number, then the address right behind it, no padding;
// on the 32-bit target that is 6 bytes an entry and 18 for the table.
TEST(FuncTable, PackedBytes) {
    constexpr size_t pointer = sizeof(CalcFunc);
    static_assert(offsetof(FuncTableEntry, funcAddress) == 2);
    static_assert(sizeof(FuncTableEntry) == 2 + pointer);
    static_assert(sizeof(funcTable) == 3 * (2 + pointer));

    unsigned char bytes[3 * (2 + pointer)];
    std::memcpy(bytes, funcTable, sizeof bytes);
    const CalcFunc strokes = &strokeseg::CalcStrokes;
    const CalcFunc segments = &strokeseg::CalcSegments;
    unsigned char expected[sizeof bytes] = {STROKESEG_CALC_STROKES, 0};
    std::memcpy(expected + 2, &strokes, pointer);
    expected[2 + pointer] = STROKESEG_CALC_SEGMENTS;
    std::memcpy(expected + 2 + pointer + 2, &segments, pointer);
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

}  // namespace
