// The working table through the allocation seam: this program defines
// ObtainWorkTable and ReleaseWorkTable itself, so the linker leaves the
// library's own pair out and every table request of the core comes here.
#include "common/work_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "segments/segments.h"
#include "strokes/strokes.h"
#include "support/guarded_series.h"
#include "support/series_match.h"

namespace {

struct SeamState {
    bool refuse = false;
    int obtained = 0;
    int released = 0;
    size_t lastBytes = 0;
    strokeseg::TableContents lastContents = strokeseg::TableZeroed;
};
SeamState seam;

}  // namespace

void* strokeseg::ObtainWorkTable(int32_t count, size_t recordSize,
                                 TableContents contents) noexcept {
    size_t bytes = 0;
    if (seam.refuse || count < 1 ||
        !strokeseg::WorkTableBytes(static_cast<size_t>(count), recordSize, &bytes)) {
        return nullptr;
    }
    ++seam.obtained;
    seam.lastBytes = bytes;
    seam.lastContents = contents;
    return strokeseg::AllocateWorkTable(count, recordSize, contents);
}

void strokeseg::ReleaseWorkTable(void* table) noexcept {
    ++seam.released;
    strokeseg::FreeWorkTable(table);
}

namespace {

class WorkTable : public ::testing::Test {
  protected:
    void SetUp() override { seam = SeamState{}; }
};

// Neither function takes a table that grows with the bars: strokes and
// segments are found with states of fixed size, and short series take
// nothing from the heap at all.
TEST_F(WorkTable, ShortCallsTakeNothing) {
    const std::vector<float> high = {10, 12, 14, 13, 12, 11, 10};
    const std::vector<float> low = {8, 10, 12, 11, 10, 9, 8};
    std::vector<float> marks(high.size()), out(high.size());
    strokeseg::CalcStrokes(7, marks.data(), high.data(), low.data(), high.data());
    strokeseg::CalcSegments(7, out.data(), marks.data(), nullptr, nullptr);
    std::vector<float> longMarks(200000);
    for (size_t j = 0; j < longMarks.size(); ++j) longMarks[j] = static_cast<float>(j % 13);
    std::vector<float> longOut(longMarks.size());
    strokeseg::CalcSegments(static_cast<int32_t>(longMarks.size()), longOut.data(),
                            longMarks.data(), nullptr, nullptr);
    EXPECT_EQ(seam.obtained, 0);
    EXPECT_EQ(seam.released, 0);
}

// The lanes of a long call take one scratch area whose size does not grow
// with the bars, and give it back.
TEST_F(WorkTable, StrokeLanesTakeOneScratchOfFixedSize) {
    size_t bytes[2] = {0, 0};
    int i = 0;
    for (const size_t n : std::initializer_list<size_t>{20000, 200000}) {
        seam = SeamState{};
        std::vector<float> high(n), low(n), out(n);
        for (size_t j = 0; j < n; ++j) {
            high[j] = static_cast<float>(j % 7 + j % 11);
            low[j] = high[j] - 1.0f;
        }
        strokeseg::CalcStrokes(static_cast<int32_t>(n), out.data(), high.data(), low.data(),
                               high.data());
        EXPECT_EQ(seam.obtained, 1);
        EXPECT_EQ(seam.released, 1);
        EXPECT_EQ(seam.lastContents, strokeseg::TableUncleared);
        bytes[i++] = seam.lastBytes;
    }
    EXPECT_GT(bytes[0], 0u);
    EXPECT_EQ(bytes[0], bytes[1]);
}

TEST_F(WorkTable, NoBarsAsksForNoTable) {
    strokeseg::CalcStrokes(0, nullptr, nullptr, nullptr, nullptr);
    strokeseg::CalcSegments(-5, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(seam.obtained, 0);
    EXPECT_EQ(seam.released, 0);
}

// Without the lanes' scratch area CalcStrokes leaves the defined "nothing
// found": every bar 0, whatever out held, and nothing is released that was
// not obtained.
TEST_F(WorkTable, RefusedTableLeavesAllZeros) {
    seam.refuse = true;
    for (int32_t n : {2000, 20000}) {
        SCOPED_TRACE(std::to_string(n) + " bars of strokes");
        const std::vector<float> high(static_cast<size_t>(n), 5.0f);
        std::vector<float> out(high.size(), 9.0f);
        strokeseg::CalcStrokes(n, out.data(), high.data(), high.data(), high.data());
        EXPECT_TRUE(SeriesEqual(out, std::vector<float>(out.size(), 0.0f)));
    }
    EXPECT_EQ(seam.released, 0);
}

// The same with out flush against an inaccessible page on either side and
// the inputs read-only: nothing is written next to out or into an input.
TEST_F(WorkTable, RefusedTableWritesNothingOutsideOut) {
    seam.refuse = true;
    InstallGuardFaultReport();
    for (Flush flush : {Flush::AgainstEnd, Flush::AgainstStart}) {
        for (const size_t n : std::initializer_list<size_t>{1023, 1024, 1025}) {
            SCOPED_TRACE(std::to_string(n) + " bars");
            const std::vector<float> zeros(n, 0.0f);
            const GuardedSeries input(std::vector<float>(n, 5.0f), flush, Access::ReadOnly);
            const GuardedSeries out(n, 9.0f, flush, Access::ReadWrite);
            strokeseg::CalcStrokes(static_cast<int32_t>(n), out.data(), input.data(), input.data(),
                                   input.data());
            EXPECT_TRUE(SeriesEqual(out.Values(), zeros));
            EXPECT_TRUE(out.CanaryIntact());
        }
    }
    EXPECT_EQ(seam.released, 0);
}

TEST(WorkTableBytes, RefusesSizesThatDoNotFit) {
    size_t bytes = 0;
    EXPECT_TRUE(strokeseg::WorkTableBytes(1000, sizeof(strokeseg::MergedBar), &bytes));
    EXPECT_EQ(bytes, 16000u);
    EXPECT_TRUE(strokeseg::WorkTableBytes(SIZE_MAX / 16, 16, &bytes));
    EXPECT_FALSE(strokeseg::WorkTableBytes(SIZE_MAX / 16 + 1, 16, &bytes));
    EXPECT_FALSE(strokeseg::WorkTableBytes(SIZE_MAX / 2, 20, &bytes));
    // On a 32-bit target 2^28 bars of 16 bytes already overflow size_t.
    EXPECT_EQ(strokeseg::WorkTableBytes(size_t{1} << 28, 16, &bytes), sizeof(size_t) > 4);
}

}  // namespace
