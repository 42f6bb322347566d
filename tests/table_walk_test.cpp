// The walk over a function table that every program of the project uses:
// it finds functions by number, refuses malformed tables, and never reads
// past STROKESEG_MAX_TABLE_ENTRIES entries.
#include <gtest/gtest.h>
#include <strokeseg/strokeseg.h>

#include <cstring>
#include <vector>

#include "plugin/function_table.h"
#include "segments/segments.h"
#include "strokes/strokes.h"
#include "support/guarded_series.h"

namespace {

void STROKESEG_CDECL Nothing(int32_t, float*, const float*, const float*, const float*) {}
// The body differs from Nothing's so that a linker folding identical functions cannot give both
// one address; the duplicate-number case tells them apart by address.
void STROKESEG_CDECL Other(int32_t dataLen, float* out, const float*, const float*, const float*) {
    if (dataLen > 0) out[0] = 1.0f;
}

// Number and address are both zero here; an entry with just one of them zero makes the table
// malformed.
constexpr FuncTableEntry kEnd{0, nullptr};

TEST(TableWalk, FindsTheCoresFunctionsByNumber) {
    const FuncTableEntry* table = StrokesegFuncTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(StrokesegTableEntries(table), 2);
    EXPECT_EQ(StrokesegFindFunc(table, STROKESEG_CALC_STROKES), &strokeseg::CalcStrokes);
    EXPECT_EQ(StrokesegFindFunc(table, STROKESEG_CALC_SEGMENTS), &strokeseg::CalcSegments);
    // Every function listed, by its number, and no number twice.
    for (const strokeseg::PluginFunction& f : strokeseg::kPluginFunctions) {
        EXPECT_EQ(StrokesegFindFunc(table, f.number), f.function) << f.name;
        // The inner loop also meets f itself, so a count of 1 means that no other entry shares its
        // number.
        int32_t withNumber = 0;
        for (const strokeseg::PluginFunction& g : strokeseg::kPluginFunctions) {
            withNumber += g.number == f.number ? 1 : 0;
        }
        EXPECT_EQ(withNumber, 1) << f.name;
    }
    EXPECT_EQ(StrokesegFindFunc(table, 3), nullptr);
    // 0 is the end entry's number, so searching for it must not yield a function.
    EXPECT_EQ(StrokesegFindFunc(table, 0), nullptr);
}

TEST(TableWalk, SmallTables) {
    struct Case {
        const char* name;
        std::vector<FuncTableEntry> table;
        int32_t entries;
        // In the malformed cases this is null although a valid entry 5 comes first: a search must
        // reject the whole table, not return the first match it meets.
        CalcFunc function5;  // what a search for number 5 finds
    };
    const Case cases[] = {
        {"only the end entry", {kEnd}, 0, nullptr},
        {"the first of two entries with one number wins",
         {{5, &Nothing}, {5, &Other}, kEnd},
         2,
         &Nothing},
        {"a number without an address", {{5, &Nothing}, {6, nullptr}, kEnd}, -1, nullptr},
        {"an address without a number", {{5, &Nothing}, {0, &Other}, kEnd}, -1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrokesegTableEntries(c.table.data()), c.entries);
        EXPECT_EQ(StrokesegFindFunc(c.table.data(), 5), c.function5);
    }
    EXPECT_EQ(StrokesegTableEntries(nullptr), -1);
    EXPECT_EQ(StrokesegFindFunc(nullptr, 5), nullptr);
}

TEST(TableWalk, LongestTableIsTakenLongerOneRefused) {
    // One slot beyond the limit, so that the end entry can be placed both on the last permitted
    // index and just past it.
    std::vector<FuncTableEntry> table(STROKESEG_MAX_TABLE_ENTRIES + 1, FuncTableEntry{5, &Nothing});
    table[STROKESEG_MAX_TABLE_ENTRIES - 1] = kEnd;
    // The limit counts the end entry, which leaves one fewer for functions.
    EXPECT_EQ(StrokesegTableEntries(table.data()), STROKESEG_MAX_TABLE_ENTRIES - 1);
    table[STROKESEG_MAX_TABLE_ENTRIES - 1] = FuncTableEntry{5, &Nothing};
    table[STROKESEG_MAX_TABLE_ENTRIES] = kEnd;
    EXPECT_EQ(StrokesegTableEntries(table.data()), -1);
    EXPECT_EQ(StrokesegFindFunc(table.data(), 5), nullptr);
}

// A table without an end entry that ends at an inaccessible page: a walk
// that read one entry too many would fault.
TEST(TableWalk, NeverReadsPastTheLongestTable) {
    constexpr size_t kBytes = STROKESEG_MAX_TABLE_ENTRIES * sizeof(FuncTableEntry);
    // GuardedSeries is sized in floats; with a remainder the division below would round down and
    // the table would overrun the pages.
    static_assert(kBytes % sizeof(float) == 0, "the table fills whole floats");
    InstallGuardFaultReport();
    // AgainstEnd puts the table's last byte right before the inaccessible page, and ReadWrite lets
    // the loop below fill the entries in.
    const GuardedSeries pages(kBytes / sizeof(float), 0.0f, Flush::AgainstEnd, Access::ReadWrite);
    char* bytes = reinterpret_cast<char*>(pages.data());
    const FuncTableEntry filled{5, &Nothing};
    for (size_t i = 0; i < STROKESEG_MAX_TABLE_ENTRIES; ++i) {
        std::memcpy(bytes + i * sizeof filled, &filled, sizeof filled);
    }
    const auto* table = reinterpret_cast<const FuncTableEntry*>(bytes);
    EXPECT_EQ(StrokesegTableEntries(table), -1);
    // No entry has number 7, so the search cannot finish early on a match and has to respect the
    // limit by itself.
    EXPECT_EQ(StrokesegFindFunc(table, 7), nullptr);
}

}  // namespace
