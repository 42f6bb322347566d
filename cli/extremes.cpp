/*
 * Turns the analysis library's results into Extreme values. ExtremesOf copies the points of one
 * level out of the lists, so its result does not depend on them afterwards; HeldSegmentExtreme
 * runs the segment steps again over the stroke marks to learn the state in which they end.
 */
#include "extremes.h"

#include <cstddef>

#include "common/series.h"
#include "segment_chain.h"
#include "strokeseg/analysis.h"

namespace strokeseg::cli {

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

const char* KindName(ExtremeKind kind) { return kind == ExtremeKind::Top ? "top" : "bottom"; }

bool HeldSegmentExtreme(const std::vector<float>& marks, Extreme* held) {
    std::vector<analysis::Mark> list;
    for (size_t b = 0; b < marks.size(); ++b) {
        // The steps take marks by their place in this list, so each mark carries its bar index
        // along for the result.
        if (IsMark(marks[b])) list.push_back(analysis::Mark{static_cast<int32_t>(b), marks[b]});
    }
    // The steps as function 2 runs them; only where they leave the last
    // extreme matters here, not what they write.
    struct Unwritten {
        void Pop() {}
        void Push(const strokeseg_point&) {}
    } unwritten;
    SegmentFractal lastfx = StartSegmentFractal();
    analysis::RunSegmentSteps(
        &lastfx, 3, static_cast<int32_t>(list.size()),
        [&](int32_t i) { return list[static_cast<size_t>(i)]; }, &unwritten);
    // No extreme at all, or a last one that is not pending, means that nothing is held; *held is
    // then left untouched.
    if (lastfx.kind == FractalNone || !lastfx.pending) return false;
    *held = Extreme{lastfx.bar, lastfx.kind == FractalTop ? ExtremeKind::Top : ExtremeKind::Bottom,
                    lastfx.value, true};
    return true;
}

}  // namespace strokeseg::cli
