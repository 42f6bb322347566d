// The chart's colours and line widths (listed for users in chart.h).
#pragma once

#include "chart.h"

namespace strokeseg::chart {

constexpr const char* kRedColour = "#d7372f";
constexpr const char* kGreenColour = "#1b9e5a";
constexpr const char* kPlainColour = "#8a8f98";
constexpr const char* kStrokeColour = "#1f5fd6";
constexpr const char* kSegmentColour = "#f08c00";
constexpr const char* kStrokeWidth = "1.6";
constexpr const char* kSegmentWidth = "2.8";
// Zones are bands in their level's line colour at these opacities: an open
// or provisional one lighter, an open one with a dashed edge.
constexpr const char* kZoneFillOpacity = "0.14";
constexpr const char* kLightZoneFillOpacity = "0.07";
constexpr const char* kZoneEdgeOpacity = "0.6";

constexpr const char* kBackgroundColour = "#ffffff";
constexpr const char* kPlotColour = "#fbfcfe";
constexpr const char* kFrameColour = "#c3c9d4";
constexpr const char* kGridColour = "#e8ebf0";
constexpr const char* kTitleColour = "#1d2330";
constexpr const char* kAxisTextColour = "#4f5665";
constexpr const char* kFontFamily = "DejaVu Sans, Verdana, Arial, sans-serif";

// The colour of a level's line, zones and as-of marks.
inline const char* ZoneColour(Level level) {
    return level == Level::Stroke ? kStrokeColour : kSegmentColour;
}

// Any value other than RedUp gives green for rising bars.
inline const char* UpColour(CandleColours colours) {
    return colours == CandleColours::RedUp ? kRedColour : kGreenColour;
}
// The mirror of UpColour: change both together, or rising and falling bars could share a colour.
inline const char* DownColour(CandleColours colours) {
    return colours == CandleColours::RedUp ? kGreenColour : kRedColour;
}

}  // namespace strokeseg::chart
