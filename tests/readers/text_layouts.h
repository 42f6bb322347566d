// The text layouts that price files come in (the terminal's text export in
// GBK and UTF-8, the Chinese data sites', German, investing.com's,
// MetaTrader's exports, European and US CSV, Yahoo's, one Datetime column),
// each written from known bars: every one must read as the plain CSV of the
// same bars.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "price_fixtures.h"

struct TextLayout {
    const char* name;
    const char* fileName;  // a name the tool reads it by
    bool intraday;
    // Prices in hundredths are multiplied by this before writing, so that
    // thousands separators show.
    int32_t scale;
    std::string before;  // title and header lines
    std::function<std::string(const FixtureBar&)> row;
    std::string after;               // footer lines
    std::vector<std::string> notes;  // what the reader says of the file, named f.csv
};

std::vector<TextLayout> TextLayouts();

// The bars with every price multiplied by scale.
std::vector<FixtureBar> Scaled(std::vector<FixtureBar> bars, int32_t scale);

// The whole file of bars in the layout.
std::string LayoutText(const TextLayout& layout, const std::vector<FixtureBar>& bars);
