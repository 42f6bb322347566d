#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "chart.h"
#include "chart_layout.h"
#include "chart_number.h"
#include "chart_svg.h"
#include "chart_text.h"

namespace {

// The page is also well-formed XML (the script sits in a CDATA section and
// its data never contains "]]>"), so the same tools can check it.
const char kPageStyle[] = R"(
body { margin: 0; background: #ffffff; font-family: DejaVu Sans, Verdana, Arial, sans-serif; }
#chart { overflow-x: auto; }
#chart svg { display: block; }
#tip { position: absolute; pointer-events: none; background: #ffffff; color: #1d2330;
  border: 1px solid #c3c9d4; border-radius: 4px; padding: 6px 8px; font-size: 12px;
  box-shadow: 0 2px 6px rgba(0, 0, 0, 0.15); white-space: nowrap; }
#tip .date { font-weight: bold; margin-bottom: 3px; }
#tip .name { display: inline-block; min-width: 58px; color: #4f5665; }
)";

const char kPageScript[] = R"js(
(function () {
  var svg = document.querySelector("#chart svg");
  var tip = document.getElementById("tip");
  var n = chart.labels.length;
  var cursor = document.createElementNS("http://www.w3.org/2000/svg", "line");
  cursor.setAttribute("class", "cursor");
  cursor.setAttribute("stroke", "#7a8190");
  cursor.setAttribute("stroke-dasharray", "3 3");
  cursor.setAttribute("y1", chart.plotTop);
  cursor.setAttribute("y2", chart.plotTop + chart.plotHeight);
  cursor.setAttribute("visibility", "hidden");
  svg.appendChild(cursor);

  function text(value) { return value === null ? "\u2013" : String(value); }
  function line(name, value) {
    var row = document.createElement("div");
    var label = document.createElement("span");
    label.className = "name";
    label.textContent = name;
    row.appendChild(label);
    row.appendChild(document.createTextNode(text(value)));
    tip.appendChild(row);
  }
  function hide() {
    tip.hidden = true;
    cursor.setAttribute("visibility", "hidden");
  }
  function show(i, pageX, pageY) {
    if (!(i >= 0 && i < n)) { hide(); return; }
    var box = svg.getBoundingClientRect();
    var scale = box.width / chart.width;
    var barX = chart.plotLeft + (i + 0.5) * chart.pitch;
    if (pageX === undefined) {
      pageX = window.scrollX + box.left + barX * scale;
      pageY = window.scrollY + box.top + (chart.plotTop + 40) * scale;
    }
    while (tip.firstChild) tip.removeChild(tip.firstChild);
    var head = document.createElement("div");
    head.className = "date";
    head.textContent = chart.labels[i] + "  (bar " + i + ")";
    tip.appendChild(head);
    line("open", chart.open[i]);
    line("high", chart.high[i]);
    line("low", chart.low[i]);
    line("close", chart.close[i]);
    var stroke = chart.strokes[i];
    if (i > 0 && i < n - 1 && stroke !== null && stroke > 0) line("stroke", stroke);
    var segment = chart.segments[i];
    if (segment !== null && segment > 0) line("segment", segment);
    cursor.setAttribute("x1", barX);
    cursor.setAttribute("x2", barX);
    cursor.setAttribute("visibility", "visible");
    tip.hidden = false;
    var left = pageX + 14;
    if (left + tip.offsetWidth > window.scrollX + document.documentElement.clientWidth) {
      left = pageX - 14 - tip.offsetWidth;
    }
    tip.style.left = Math.max(0, left) + "px";
    tip.style.top = (pageY + 14) + "px";
  }
  svg.addEventListener("mousemove", function (event) {
    var box = svg.getBoundingClientRect();
    var x = (event.clientX - box.left) * chart.width / box.width;
    show(Math.floor((x - chart.plotLeft) / chart.pitch), event.pageX, event.pageY);
  });
  svg.addEventListener("mouseleave", hide);
  var wanted = /^#bar=(\d+)$/.exec(window.location.hash);
  if (wanted) show(Number(wanted[1]));
})();
)js";

template <typename Value>
void AppendArray(const char* name, const std::vector<Value>& values, size_t count,
                 std::string& page) {
    page += "  ";
    page += name;
    page += ": [";
    for (size_t i = 0; i < count; ++i) {
        if (i) page += ',';
        if constexpr (std::is_same_v<Value, std::string>) {
            page += ScriptString(values[i]);
        } else {
            page += i < values.size() ? FormatScriptFloat(values[i]) : "null";
        }
    }
    page += "],\n";
}

void AppendChartData(const ChartInput& input, const ChartLayout& layout, std::string& page) {
    const auto n = static_cast<size_t>(layout.barCount);
    std::vector<std::string> labels;
    std::vector<float> open, high, low, close;
    labels.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const ChartBar& bar = input.bars[i];
        labels.push_back(bar.label);
        open.push_back(bar.open);
        high.push_back(bar.high);
        low.push_back(bar.low);
        close.push_back(bar.close);
    }
    page += "var chart = {\n";
    AppendArray("labels", labels, n, page);
    AppendArray("open", open, n, page);
    AppendArray("high", high, n, page);
    AppendArray("low", low, n, page);
    AppendArray("close", close, n, page);
    AppendArray("strokes", input.strokes, n, page);
    AppendArray("segments", input.segments, n, page);
    const std::pair<const char*, double> numbers[] = {{"width", layout.width},
                                                      {"plotLeft", layout.plotLeft},
                                                      {"plotTop", layout.plotTop},
                                                      {"plotHeight", layout.plotHeight},
                                                      {"pitch", layout.pitch}};
    for (const auto& [name, value] : numbers) {
        page += std::string("  ") + name + ": " + FormatFixed(value, 6) + ",\n";
    }
    page += "};\n";
}

}  // namespace

std::string RenderChartHtml(const ChartInput& input) {
    const ChartLayout layout = LayoutChart(input);
    std::string page;
    page += "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n";
    page += "<meta charset=\"utf-8\"/>\n<title>" + XmlEscape(input.title) + "</title>\n";
    page += "<style>" + std::string(kPageStyle) + "</style>\n</head>\n<body>\n";
    page += "<div id=\"chart\">" + SvgElement(input, layout) + "</div>\n";
    page += "<div id=\"tip\" hidden=\"hidden\"></div>\n";
    page += "<script>//<![CDATA[\n";
    AppendChartData(input, layout, page);
    page += kPageScript;
    page += "//]]></script>\n</body>\n</html>\n";
    return page;
}
