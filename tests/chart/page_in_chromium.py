#!/usr/bin/env python3
"""The HTML chart in headless Chromium, as a trader uses it.

  page_in_chromium.py --tool STROKESEG --data DATA_DIR --out DIR [--bars N]

For each bundled price file, and for a generated two-hour history of N bars
(100000 by default) with four-decimal prices, strokeseg writes the page;
Chromium opens it from file:// with the network switched off and the test
checks: no request leaves the page, no console error or exception, the
chart's canvases hold pixels of the stroke and of the segment colour, a wheel
turn zooms and a drag pans the visible range, and the legend under the
crosshair shows the hovered bar's date, open, high, low and close as the
tool's result has them, in the precision of the file. Then what users
reported of the page, each a row of REPORTED below, checked on every page:
markers at the line's own price, zooming out to the whole history, no
price label cut at the top of a pane, and the segment line going on to the
last bar; and inside a zone the legend shows the band that the zone table
has. The chart of the Google history's as-of table (history --chart) holds
every row, and its legend names what became known and what vanished at a
bar. Size, bytes per bar and load time of each page are printed, not
checked.

Fails (never skips) when Chromium is missing.
"""
import argparse
import csv
import os
import random
import re
import shutil
import subprocess
import sys
import time

from cdp_browser import Browser, BrowserError

WIDTH, HEIGHT = 1400, 800
SAMPLES = ["goog_daily_2004-08-19_2008-10-14.csv", "msft_daily_2000-09-27_2001-09-27.csv",
           "vix_daily_2009-06-01_2009-07-31.csv"]
STROKE_COLOUR, SEGMENT_COLOUR = "#1f5fd6", "#f08c00"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def write_two_hour_history(path, bars):
    """A random walk of a currency pair: two-hour bars around the clock on
    weekdays, prices with four decimals, a volume."""
    generator = random.Random(20240101)
    price = 1.2500
    day = 0  # 2018-01-01, a Monday
    with open(path, "w", newline="") as file:
        out = csv.writer(file)
        out.writerow(["date", "time", "open", "high", "low", "close", "volume"])
        for bar in range(bars):
            slot = bar % 12
            if bar and slot == 0:
                day += 3 if day % 7 == 4 else 1
            open_ = price
            price = max(0.5, price + generator.gauss(0, 0.0015))
            high = max(open_, price) + abs(generator.gauss(0, 0.0006))
            low = min(open_, price) - abs(generator.gauss(0, 0.0006))
            date = time.strftime("%Y-%m-%d", time.gmtime((17532 + day) * 86400))
            out.writerow([date, "%02d:00" % (slot * 2), "%.4f" % open_, "%.4f" % high,
                          "%.4f" % low, "%.4f" % price, generator.randint(100, 5000)])


def decimals_of(path):
    """The most decimals of any price in a CSV file."""
    most = 0
    with open(path) as file:
        for row in csv.DictReader(file):
            for column in ("open", "high", "low", "close"):
                text = row[column]
                most = max(most, len(text.split(".")[1]) if "." in text else 0)
    return most


def analyse(tool, data, out_dir):
    name = os.path.splitext(os.path.basename(data))[0]
    page = os.path.join(out_dir, name + ".html")
    result = os.path.join(out_dir, name + ".result.csv")
    zones = os.path.join(out_dir, name + ".zones.csv")
    started = time.monotonic()
    subprocess.run([tool, "analyze", data, "-o", result, "--chart", page, "--zones", zones],
                   check=True, timeout=120)
    with open(result) as file:
        rows = list(csv.DictReader(file))
    with open(zones) as file:
        zone_rows = list(csv.DictReader(file))
    return page, rows, zone_rows, time.monotonic() - started


def visible_range(browser):
    return browser.evaluate("strokesegChart.chart.timeScale().getVisibleLogicalRange()")


def settle(browser):
    """Waits until the chart has drawn what the last input asked for."""
    browser.evaluate("new Promise(done => requestAnimationFrame(() => "
                     "requestAnimationFrame(() => done(true))))")


COUNT_COLOURS = """
(function (colours) {
  var counts = colours.map(function () { return 0; });
  document.querySelectorAll("#chart canvas").forEach(function (canvas) {
    if (!canvas.width || !canvas.height) return;
    var pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    colours.forEach(function (colour, k) {
      var r = parseInt(colour.substr(1, 2), 16), g = parseInt(colour.substr(3, 2), 16),
          b = parseInt(colour.substr(5, 2), 16);
      for (var i = 0; i < pixels.length; i += 4) {
        if (Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) +
            Math.abs(pixels[i + 2] - b) < 40 && pixels[i + 3] > 200) counts[k]++;
      }
    });
  });
  return counts;
})
"""


# Text pixels (the axis colour) in the top rows of each pane's price axis:
# a label there is cut by the pane's edge.
CUT_LABELS = """
(function () {
  var cut = [];
  document.querySelectorAll("#chart tr").forEach(function (row, index) {
    var cells = row.querySelectorAll("td");
    if (cells.length < 3) return;
    cells[cells.length - 1].querySelectorAll("canvas").forEach(function (canvas) {
      if (!canvas.width || !canvas.height) return;
      var pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, 2).data;
      for (var i = 0; i < pixels.length; i += 4) {
        if (Math.abs(pixels[i] - 0x4f) + Math.abs(pixels[i + 1] - 0x56) +
            Math.abs(pixels[i + 2] - 0x65) < 90 && pixels[i + 3] > 100) { cut.push(index); return; }
      }
    });
  });
  return cut;
})()
"""


def markers_off_the_line(browser, rows, first, zones, decimals):
    """Markers at the stroke endpoints stand at the line's vertex: at the
    endpoint's own price, which for the endpoint of a run of merged bars is
    not its bar's high or low."""
    result = browser.evaluate("""(function () {
      var c = strokesegChart, line = {};
      c.strokes.solid.data().concat(c.strokes.dashed.data()).forEach(function (p) {
        line[p.time] = p.value; });
      var off = [], merged = 0;
      var candles = {};
      c.candles.data().forEach(function (bar) { candles[bar.time] = bar; });
      c.markers.markers().forEach(function (m) {
        if (m.shape === "circle") return;
        var top = m.shape === "arrowDown";
        if (line[m.time] === undefined || m.price !== line[m.time] ||
            m.position !== (top ? "atPriceTop" : "atPriceBottom")) off.push(m);
        if (line[m.time] !== (top ? candles[m.time].high : candles[m.time].low)) merged++;
      });
      return { off: off.slice(0, 3), merged: merged,
               count: c.markers.markers().filter(function (m) { return m.shape !== "circle"; }).length };
    })()""")
    check(result["count"] > 0, "no markers in the default view")
    check(not result["off"], "markers off the line's vertex: %r" % result["off"])
    return "%d of %d endpoints off their bar's high or low" % (result["merged"], result["count"])


def wheel_out_to_the_whole_history(browser, rows, first, zones, decimals):
    """Wheel turns away from the screen show, in the end, every bar."""
    n = len(rows)
    x, y = WIDTH // 2, HEIGHT // 3
    for _ in range(80):
        shown = visible_range(browser)
        if shown["from"] <= 0 and shown["to"] >= n - 1:
            break
        browser.mouse("mouseWheel", x, y, deltaX=0, deltaY=600)
        settle(browser)
    shown = visible_range(browser)
    check(shown["from"] <= 0 and shown["to"] >= n - 1,
          "zoomed out as far as it goes, %r of %d bars in view" % (shown, n))
    return "all %d bars in view at %.3f px a bar" % (
        n, browser.evaluate("strokesegChart.chart.timeScale().options().barSpacing"))


def button_shows_the_whole_history_and_the_first_view(browser, rows, first, zones, decimals):
    n = len(rows)
    box = browser.evaluate("(function () { var r = document.getElementById('whole')"
                           ".getBoundingClientRect(); return [r.left + r.width / 2,"
                           " r.top + r.height / 2]; })()")
    for press in ("mousePressed", "mouseReleased"):
        browser.mouse(press, box[0], box[1], button="left", buttons=1, clickCount=1)
    settle(browser)
    whole = visible_range(browser)
    check(whole["from"] <= 0 and whole["to"] >= n - 1, "the button showed %r of %d bars" % (whole, n))
    for press in ("mousePressed", "mouseReleased"):
        browser.mouse(press, box[0], box[1], button="left", buttons=1, clickCount=1)
    settle(browser)
    again = visible_range(browser)
    check(abs(again["from"] - first["from"]) < 1 and abs(again["to"] - first["to"]) < 1,
          "pressed again, %r rather than the first view %r" % (again, first))
    return ""


def no_label_cut_at_a_pane_top(browser, rows, first, zones, decimals):
    cut = browser.evaluate(CUT_LABELS)
    check(not cut, "a price label is cut at the top of pane row %r" % cut)
    return ""


def segment_line_reaches_the_last_bar(browser, rows, first, zones, decimals):
    """The segment line goes on past its last written extreme, dashed, through
    the extreme held back at the end, to the last bar."""
    if not any(float(row["segment"]) > 0 for row in rows):
        return "no segment"
    last = browser.evaluate("(function () { var d = strokesegChart.segments.dashed.data();"
                            " return d.length ? d[d.length - 1].time : null; })()")
    check(last == browser.evaluate("strokesegChart.candles.data()[%d].time" % (len(rows) - 1)),
          "the segment line ends before the last bar")
    return ""


def legend_at(browser, bar):
    """Moves the crosshair onto a bar in view; the legend's text, which must
    be that bar's."""
    x, y = browser.evaluate(
        "(function () { var box = document.getElementById('chart').getBoundingClientRect();"
        " return [box.left + strokesegChart.chart.timeScale().logicalToCoordinate(%d),"
        " box.top + 100]; })()" % bar)
    browser.mouse("mouseMoved", x, y)
    settle(browser)
    legend = browser.evaluate(
        "(function () { var l = document.getElementById('legend');"
        " return [Number(l.getAttribute('data-bar')), l.textContent]; })()")
    check(legend[0] == bar, "hovering bar %d shows the legend of bar %r" % (bar, legend[0]))
    return legend[1]


def hover(browser, bar):
    """Brings the bar into view, then legend_at."""
    browser.evaluate("strokesegChart.chart.timeScale().setVisibleLogicalRange("
                     "{from: %d, to: %d})" % (bar - 60, bar + 60))
    settle(browser)
    return legend_at(browser, bar)


def zone_bands_in_the_legend(browser, rows, first, zones, decimals):
    """Inside a zone that ended, the legend shows its band as the zone table
    has it, for each level; the page draws the bands in their colours."""
    shown = []
    for level in ("stroke", "segment"):
        ended = [z for z in zones if z["level"] == level and z["ended"] == "1"
                 and int(z["last_bar"]) - int(z["first_bar"]) >= 2]
        if not ended:
            continue
        zone = ended[len(ended) // 2]
        bar = (int(zone["first_bar"]) + int(zone["last_bar"])) // 2
        band = "%s zone %.*f\u2013%.*f" % (level, decimals, float(zone["zd"]), decimals,
                                           float(zone["zg"]))
        text = hover(browser, bar)
        check(band in text, "inside the zone of bars %s to %s the legend lacks %r: %s"
              % (zone["first_bar"], zone["last_bar"], band, text))
        shown.append(level)
    drawn = browser.evaluate("[strokesegChart.zones[0].length, strokesegChart.zones[1].length]")
    check(drawn == [sum(z["level"] == level for z in zones) for level in ("stroke", "segment")],
          "the page holds %r zones, the table %d" % (drawn, len(zones)))
    return "%d zones, bands of %s zones in the legend" % (len(zones), " and ".join(shown) or "no")


# What users reported, one row each: a name and a check of the open page,
# which returns a note to print.
REPORTED = [
    ("markers at the line's price", markers_off_the_line),
    ("no label cut at a pane's top", no_label_cut_at_a_pane_top),
    ("segment line to the last bar", segment_line_reaches_the_last_bar),
    ("button: whole history, then the first view", button_shows_the_whole_history_and_the_first_view),
    ("wheel out to the whole history", wheel_out_to_the_whole_history),
    ("zone bands in the legend", zone_bands_in_the_legend),
]


def page_problems(browser, url):
    """Requests that left the page, exceptions and console errors."""
    problems = []
    for event in browser.events:
        method, params = event["method"], event.get("params", {})
        if method == "Network.requestWillBeSent" and params["request"]["url"] != url:
            problems.append("request to " + params["request"]["url"])
        elif method == "Runtime.exceptionThrown":
            problems.append("exception: %s" % params["exceptionDetails"].get("text"))
        elif method == "Runtime.consoleAPICalled" and params["type"] in ("error", "assert"):
            problems.append("console error: %r" % params["args"])
        elif method == "Log.entryAdded" and params["entry"]["level"] == "error":
            problems.append("log error: " + params["entry"]["text"])
    return problems


def open_page(browser, page):
    url = "file://" + os.path.abspath(page)
    for domain in ("Page", "Runtime", "Network", "Log"):
        browser.call(domain + ".enable")
    browser.call("Network.emulateNetworkConditions", offline=True, latency=0,
                 downloadThroughput=-1, uploadThroughput=-1)
    started = time.monotonic()
    browser.call("Page.navigate", url=url)
    browser.wait_for("window.strokesegChart !== undefined")
    settle(browser)
    return url, time.monotonic() - started


def check_history_page(tool, data, out_dir):
    """The chart of the as-of history: every row of the table on the page,
    and the legend at a bar names what became known there and what vanished."""
    page = os.path.join(out_dir, "history.html")
    table = os.path.join(out_dir, "history.csv")
    subprocess.run([tool, "history", data, "-o", table, "--chart", page], check=True,
                   timeout=120)
    with open(table) as file:
        rows = list(csv.DictReader(file))
    with Browser(WIDTH, HEIGHT) as browser:
        url, load_seconds = open_page(browser, page)
        check(browser.evaluate("strokesegChart.asOf.rows.length") == len(rows),
              "the page holds another number of rows than the table's %d" % len(rows))
        held = [r for r in rows if r["disappeared_at"] == "-1"]
        gone = [r for r in rows if r["disappeared_at"] != "-1"]
        check(held and gone, "the history should have rows still held and vanished ones")
        for row, field, word in ((held[len(held) // 2], "appeared_at", "known"),
                                 (gone[len(gone) // 2], "disappeared_at", "vanished")):
            text = hover(browser, int(row[field]))
            expected = "%s %s %s %s of %s" % (word, row["level"], row["kind"],
                                              "%.2f" % float(row["value"]), row["date"])
            check(expected in " ".join(text.split()),
                  "at bar %s the legend lacks %r: %s" % (row[field], expected, text))
        problems = page_problems(browser, url)
        check(not problems, "; ".join(problems))
        return "%d rows, %d still held, loaded in %.2f s" % (len(rows), len(held), load_seconds)


def check_page(page, rows, zones, decimals, screenshot):
    with Browser(WIDTH, HEIGHT) as browser:
        url, load_seconds = open_page(browser, page)

        if screenshot:
            browser.screenshot(screenshot)

        # The latest bars are in view at first.
        first = visible_range(browser)
        check(first["to"] >= len(rows) - 1, "the last bar is not in view at first: %r" % first)

        # The lines to the points that later bars could still move are dashed.
        for line in ("strokes", "segments"):
            dashed = browser.evaluate(
                "(function (line) { return [line.dashed.options().lineStyle,"
                " line.dashed.data().length]; })(strokesegChart.%s)" % line)
            check(dashed[0] == 2, "the provisional %s are not dashed: %r" % (line, dashed))
            if line == "strokes":
                check(dashed[1] >= 2, "no dashed line to the last stroke endpoint")

        counts = browser.evaluate(COUNT_COLOURS + "([%r, %r])" % (STROKE_COLOUR, SEGMENT_COLOUR))
        check(counts[0] >= 100, "too few pixels of the stroke colour: %d" % counts[0])
        if any(float(row["segment"]) > 0 for row in rows):
            check(counts[1] >= 100, "too few pixels of the segment colour: %d" % counts[1])

        # A wheel turn towards the screen zooms in: fewer bars in view.
        x, y = WIDTH // 2, HEIGHT // 3
        for _ in range(3):
            browser.mouse("mouseWheel", x, y, deltaX=0, deltaY=-300)
            settle(browser)
        zoomed = visible_range(browser)
        check(zoomed["to"] - zoomed["from"] < 0.9 * (first["to"] - first["from"]),
              "the wheel did not zoom in: %r then %r" % (first, zoomed))

        # Dragging to the right brings earlier bars into view.
        browser.mouse("mousePressed", x, y, button="left", buttons=1, clickCount=1)
        for step in range(1, 11):
            browser.mouse("mouseMoved", x + 15 * step, y, button="left", buttons=1)
        browser.mouse("mouseReleased", x + 150, y, button="left", buttons=0, clickCount=1)
        settle(browser)
        panned = visible_range(browser)
        check(panned["from"] < zoomed["from"] - 3,
              "the drag did not pan: %r then %r" % (zoomed, panned))

        # The legend under the crosshair is the hovered bar's: one in the
        # middle of the view.
        bar = browser.evaluate(
            "(function () { var range = strokesegChart.chart.timeScale()"
            ".getVisibleLogicalRange();"
            " return Math.round((Math.max(range.from, 0) + Math.min(range.to, %d)) / 2); })()"
            % (len(rows) - 1))
        legend = [bar, legend_at(browser, bar)]
        row = rows[bar]
        date = row["date"] + (" " + row["time"] if "time" in row else "")
        expected = [date] + ["%s %.*f" % (name[0].upper(), decimals, float(row[name]))
                             for name in ("open", "high", "low", "close")]
        for part in expected:
            check(part in legend[1], "the legend of bar %d lacks %r: %s" % (bar, part, legend[1]))
        for number in re.findall(r"(?:stroke|segment) (\d+\.\d+)", legend[1]):
            check(len(number.split(".")[1]) == decimals,
                  "a line value in another precision than the prices: %s" % legend[1])

        problems = page_problems(browser, url)
        notes = []
        for name, reported in REPORTED:
            try:
                note = reported(browser, rows, first, zones, decimals)
            except Failure as failure:
                raise Failure("%s: %s" % (name, failure))
            if note:
                notes.append(note)

        check(not problems, "; ".join(problems))
        return load_seconds, " ".join(legend[1].split()) + "; " + "; ".join(notes)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tool", required=True)
    parser.add_argument("--data", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--bars", type=int, default=100000)
    parser.add_argument("--screenshots", help="folder for a screenshot of each page as it opens")
    options = parser.parse_args()
    if os.path.isdir(options.out):
        shutil.rmtree(options.out)
    os.makedirs(options.out)

    generated = os.path.join(options.out, "two_hour_%d.csv" % options.bars)
    write_two_hour_history(generated, options.bars)
    files = [os.path.join(options.data, name) for name in SAMPLES] + [generated]
    failures = 0
    for data in files:
        name = os.path.basename(data)
        try:
            page, rows, zones, tool_seconds = analyse(options.tool, data, options.out)
            size = os.path.getsize(page)
            with open(page, encoding="utf-8") as file:
                text = file.read()
            data_block = re.search(r'<script id="chart-data"[^>]*>(.*?)</script>', text, re.S)
            check(data_block is not None, "the page has no data block")
            shot = (os.path.join(options.screenshots, os.path.splitext(name)[0] + ".png")
                    if options.screenshots else None)
            load, legend = check_page(page, rows, zones, decimals_of(data), shot)
            print("%s: %d bars, page %.0f KB (data %.1f bytes per bar), strokeseg %.2f s, "
                  "loaded in %.2f s; legend: %s"
                  % (name, len(rows), size / 1024, len(data_block.group(1)) / len(rows),
                     tool_seconds, load, legend))
        except (Failure, BrowserError, subprocess.SubprocessError, OSError) as error:
            failures += 1
            print("FAIL %s: %s" % (name, error), file=sys.stderr)
    try:
        print("history chart of %s: %s" % (SAMPLES[0], check_history_page(
            options.tool, os.path.join(options.data, SAMPLES[0]), options.out)))
    except (Failure, BrowserError, subprocess.SubprocessError, OSError) as error:
        failures += 1
        print("FAIL history chart: %s" % error, file=sys.stderr)
    print("%d passed, %d failed" % (len(files) + 1 - failures, failures))
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
