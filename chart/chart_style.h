// The chart's colours and line widths (listed for users in chart.h).
#pragma once

constexpr const char* kUpColour = "#d7372f";
constexpr const char* kDownColour = "#1b9e5a";
constexpr const char* kPlainColour = "#8a8f98";
constexpr const char* kStrokeColour = "#1f5fd6";
constexpr const char* kSegmentColour = "#f08c00";
constexpr const char* kStrokeWidth = "1.6";
constexpr const char* kSegmentWidth = "2.8";

constexpr const char* kBackgroundColour = "#ffffff";
constexpr const char* kPlotColour = "#fbfcfe";
constexpr const char* kFrameColour = "#c3c9d4";
constexpr const char* kGridColour = "#e8ebf0";
constexpr const char* kTitleColour = "#1d2330";
constexpr const char* kAxisTextColour = "#4f5665";
constexpr const char* kFontFamily = "DejaVu Sans, Verdana, Arial, sans-serif";
