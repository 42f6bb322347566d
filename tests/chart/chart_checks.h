// What the chart tests read back from a rendered chart.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "xml_tree.h"

struct Point {
    double x, y;
};

// The points of every polyline of a class, in drawing order.
std::vector<std::vector<Point>> PolylinePoints(const XmlElement& svg, const std::string& className);

// Per candle path: the bar's x and the top and bottom of its wick.
struct Wick {
    double x, top, bottom;
};
std::vector<Wick> Wicks(const XmlElement& svg);

// Fails on any attribute or text that holds NaN or infinity, or a number in
// a coordinate attribute that is not finite.
::testing::AssertionResult AllNumbersFinite(const XmlElement& svg);

// Parses the text, failing the test with expat's message when it is not
// well-formed XML.
XmlDocument ParseOrFail(const std::string& text);

// The single <svg> element of a document (the root of an SVG, inside the
// page for HTML); fails the test and returns null otherwise.
const XmlElement* TheSvg(const XmlDocument& document);
