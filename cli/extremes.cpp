/*
 * Runs the analysis library over a history and copies its two lists into vectors of Extreme. The
 * lists object belongs to ListExtremes from the successful call until it is freed, and the vectors
 * do not depend on it afterwards.
 */
#include "extremes.h"

#include "strokeseg/analysis.h"

namespace strokeseg::cli {

namespace {

// Keeps the library's order. A kind other than STROKESEG_TOP becomes Bottom, and a non-zero
// provisional becomes true.
std::vector<Extreme> ExtremesOf(const strokeseg_lists* lists, int32_t level) {
    std::vector<Extreme> extremes;
    const strokeseg_point* points = strokeseg_lists_points(lists, level);
    const int32_t count = strokeseg_lists_count(lists, level);
    extremes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const strokeseg_point& p = points[i];
        extremes.push_back(Extreme{p.bar,
                                   p.kind == STROKESEG_TOP ? ExtremeKind::Top : ExtremeKind::Bottom,
                                   p.value, p.provisional != 0});
    }
    return extremes;
}

}  // namespace

const char* KindName(ExtremeKind kind) { return kind == ExtremeKind::Top ? "top" : "bottom"; }

bool ListExtremes(const readers::PriceHistory& history, const float* third,
                  std::vector<Extreme>* strokeEndpoints, std::vector<Extreme>* segmentExtremes,
                  std::string* error) {
    strokeseg_lists* lists = nullptr;
    const int result =
        strokeseg_analyze(static_cast<int32_t>(readers::BarCount(history)), history.high.data(),
                          history.low.data(), third, nullptr, nullptr, &lists);
    if (result != STROKESEG_OK) {
        *error = "no memory for the lists of endpoints and extremes";
        // Both output vectors are still as the caller passed them.
        return false;
    }
    *strokeEndpoints = ExtremesOf(lists, STROKESEG_STROKE);
    *segmentExtremes = ExtremesOf(lists, STROKESEG_SEGMENT);
    // Freed only now, because both copies above read through `lists`.
    strokeseg_lists_free(lists);
    return true;
}

}  // namespace strokeseg::cli
