// Files that the build embeds into the chart renderer (chart/CMakeLists.txt):
// the chart library's standalone production build from npm, the page's own
// script and style, and the library's attribution.
#pragma once

#include <cstddef>
#include <string_view>

namespace strokeseg::chart::web {

extern const char kChartLibrary[];
extern const size_t kChartLibrarySize;
extern const char kPageScript[];
extern const size_t kPageScriptSize;
extern const char kPageStyle[];
extern const size_t kPageStyleSize;

// "TradingView Lightweight Charts(TM) 5.4.0, Copyright (c) ... TradingView, Inc."
extern const char kLibraryAttribution[];

inline std::string_view ChartLibrary() { return {kChartLibrary, kChartLibrarySize}; }
inline std::string_view PageScript() { return {kPageScript, kPageScriptSize}; }
inline std::string_view PageStyle() { return {kPageStyle, kPageStyleSize}; }

}  // namespace strokeseg::chart::web
