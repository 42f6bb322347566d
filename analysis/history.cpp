#include "history.h"

#include <cstddef>

#include "engine.h"

namespace strokeseg::analysis {

namespace {

// rowOf[i] is the open row of item i of the list. The items from
// firstChanged on left the result at bar t; those now there entered it.
void FollowList(int32_t t, int32_t level, const std::vector<strokeseg_point>& list,
                int32_t firstChanged, std::vector<int32_t>* rowOf,
                std::vector<strokeseg_row>* rows) {
    const auto first = static_cast<size_t>(firstChanged);
    for (size_t i = first; i < rowOf->size(); ++i) {
        (*rows)[static_cast<size_t>((*rowOf)[i])].disappearedAt = t;
    }
    rowOf->resize(first);
    for (size_t i = first; i < list.size(); ++i) {
        const strokeseg_point& p = list[i];
        rowOf->push_back(static_cast<int32_t>(rows->size()));
        rows->push_back(strokeseg_row{level, p.kind, p.bar, p.value, t, -1});
    }
}

}  // namespace

std::vector<strokeseg_row> BuildHistory(int32_t bars, const float* high, const float* low,
                                        const float* third) {
    Engine engine;
    engine.recordChanges = false;
    std::vector<strokeseg_row> rows;
    std::vector<int32_t> strokeRows;
    std::vector<int32_t> segmentRows;
    for (int32_t t = 0; t < bars; ++t) {
        AppendBar(&engine, high[t], low[t], third[t]);
        FollowList(t, STROKESEG_STROKE, engine.strokes, engine.firstChangedStroke, &strokeRows,
                   &rows);
        FollowList(t, STROKESEG_SEGMENT, engine.segments, engine.firstChangedSegment, &segmentRows,
                   &rows);
    }
    return rows;
}

}  // namespace strokeseg::analysis
