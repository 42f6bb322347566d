// Text from the input made safe for the chart's XML and script output.
#pragma once

#include <string>
#include <string_view>

namespace strokeseg::chart {

// Valid UTF-8 without characters that XML forbids: invalid byte sequences
// become U+FFFD, control characters (also tab and line breaks) a space.
std::string CleanText(std::string_view text);

// CleanText, then & < > " ' as character references: usable both as element
// text and inside an attribute value.
std::string XmlEscape(std::string_view text);

// CleanText as a quoted JavaScript/JSON string that may stand inside an HTML
// script element: < > & and the line separators U+2028/U+2029 are escaped.
std::string ScriptString(std::string_view text);

// The text, or as much of its beginning as fits with an ellipsis after it,
// such that EstimateTextWidth stays within maxWidth.
std::string ShortenToWidth(std::string_view text, double maxWidth, double fontSize);

// Width of the text in pixels at the given font size, estimated generously
// (every character as wide as a digit of a wide sans-serif face).
double EstimateTextWidth(std::string_view text, double fontSize);

}  // namespace strokeseg::chart
