/*
 * Turns a parsed chart back into plain numbers that tests can compare. A test parses the text with
 * ParseOrFail, picks the drawing with TheSvg and passes that element to the readers and to
 * AllNumbersFinite. The element belongs to the document, which must outlive it.
 */
#include "chart_checks.h"

#include <algorithm>
#include <cctype>
#include <cmath>

std::vector<std::vector<Point>> PolylinePoints(const XmlElement& svg,
                                               const std::string& className) {
    std::vector<std::vector<Point>> lines;
    for (const XmlElement* polyline : FindByName(svg, "polyline", className)) {
        const std::vector<double> numbers = NumbersIn(polyline->Attribute("points"));
        std::vector<Point> points;
        // Numbers are taken in pairs and an unpaired last one is dropped, so five numbers give two
        // points.
        for (size_t i = 0; i + 1 < numbers.size(); i += 2)
            points.push_back({numbers[i], numbers[i + 1]});
        lines.push_back(points);
    }
    return lines;
}

std::vector<Wick> Wicks(const XmlElement& svg) {
    std::vector<Wick> wicks;
    for (const XmlElement* path : FindByName(svg, "path", "candle")) {
        // Every candle path starts with its wick: "M x top V bottom".
        const std::vector<double> numbers = NumbersIn(path->Attribute("d"));
        // A path with fewer than three numbers is left out, which shows up as a lower wick count.
        if (numbers.size() >= 3) wicks.push_back({numbers[0], numbers[1], numbers[2]});
    }
    std::sort(wicks.begin(), wicks.end(), [](const Wick& a, const Wick& b) { return a.x < b.x; });
    return wicks;
}

namespace {

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool HoldsNonFinite(const std::string& text) {
    const std::string lower = Lower(text);
    // This matches anywhere in the text, so a value such as "info" counts as well.
    return lower.find("nan") != std::string::npos || lower.find("inf") != std::string::npos;
}

}  // namespace

::testing::AssertionResult AllNumbersFinite(const XmlElement& svg) {
    const char* numeric[] = {"x",     "y",      "x1",     "y1", "x2",     "y2",
                             "width", "height", "points", "d",  "viewBox"};
    for (const XmlElement* element : FindAll(svg, [](const XmlElement&) { return true; })) {
        for (const auto& [name, value] : element->attributes) {
            if (HoldsNonFinite(value)) {
                return ::testing::AssertionFailure()
                       << element->name << " " << name << "=" << value;
            }
        }
        if (element->HasClass("tick") && HoldsNonFinite(element->text)) {
            return ::testing::AssertionFailure() << "tick label " << element->text;
        }
        // The search above only sees letters; this pass checks the parsed values themselves.
        for (const char* name : numeric) {
            for (double number : NumbersIn(element->Attribute(name))) {
                if (!std::isfinite(number)) {
                    return ::testing::AssertionFailure() << element->name << " " << name;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

XmlDocument ParseOrFail(const std::string& text) {
    XmlDocument document = ParseXml(text);
    // EXPECT lets the test go on, so callers still have to check wellFormed before they use the
    // tree.
    EXPECT_TRUE(document.wellFormed) << document.error;
    return document;
}

const XmlElement* TheSvg(const XmlDocument& document) {
    const std::vector<const XmlElement*> svgs = FindByName(document.root, "svg");
    EXPECT_EQ(svgs.size(), 1u);
    // Both zero and several matches give null, so callers need their own null check.
    return svgs.size() == 1 ? svgs[0] : nullptr;
}
