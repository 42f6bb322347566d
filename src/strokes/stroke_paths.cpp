#include "strokes/stroke_paths.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/simd.h"
#include "strokes/stroke_pass.h"

namespace strokeseg {

namespace {

bool Always() noexcept { return true; }

// The target has SSE2 or never runs it (common/simd.h).
bool TargetHasSse2() noexcept {
#if defined(STROKESEG_HAS_SSE2)
    return true;
#else
    return false;
#endif
}

// The path STROKESEG_SIMD names, or -1.
int32_t ReadForcedPath() {
    const char* asked = std::getenv("STROKESEG_SIMD");
    if (asked == nullptr) return -1;
    for (int32_t p = 0; p < kStrokePathCount; ++p) {
        if (std::strcmp(asked, kStrokePaths[p].name) == 0) return p;
    }
    return -1;
}

}  // namespace

const StrokePathEntry kStrokePaths[kStrokePathCount] = {
    {"scalar", 0, &Always, nullptr},
    {"sse2", 4, &TargetHasSse2, &RunStrokeLanesSse2},
    {"avx2", 8, &CpuHasAvx2, &RunStrokeLanesAvx2},
};

StrokePath RunnableStrokePath(StrokePath path) noexcept {
    int32_t p = path;
    while (p > 0 && !kStrokePaths[p].runs()) --p;
    return static_cast<StrokePath>(p);
}

int32_t ForcedStrokePath() noexcept {
    // Read by the first call; calls racing it read the same and store the
    // same. A plain atomic needs no guard, which the DLL's runtime lacks.
    constexpr int32_t kUnread = -2;
    static std::atomic<int32_t> forced{kUnread};
    int32_t path = forced.load(std::memory_order_relaxed);
    if (path == kUnread) {
        path = ReadForcedPath();
        forced.store(path, std::memory_order_relaxed);
    }
    return path;
}

StrokePath BestStrokePath(int32_t dataLen) noexcept {
    const int32_t forced = ForcedStrokePath();
    if (forced >= 0) return RunnableStrokePath(static_cast<StrokePath>(forced));
    for (int32_t p = kStrokePathCount - 1; p > 0; --p) {
        // A round's first chunk starts after a lane's warm-up and the bar of
        // its guess.
        const bool roundFits = ChunkFrom(kStrokeWarmUp + 1, dataLen, kStrokePaths[p].lanes) > 0;
        if (roundFits && kStrokePaths[p].runs()) {
            return static_cast<StrokePath>(p);
        }
    }
    return StrokePathScalar;
}

}  // namespace strokeseg
