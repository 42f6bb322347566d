#!/usr/bin/env python3
"""Renders SVG charts in headless Chromium and checks the screenshots.

  chart_in_chromium.py test --writer WRITE_SAMPLE_CHART --data FILE.csv --out DIR
      writes the chart of FILE.csv as SVG, screenshots it and checks that the
      plot shows the stroke, segment and candle colours.
  chart_in_chromium.py shot CHART.svg OUT.png
      only takes the screenshot.

The HTML page has its own test, page_in_chromium.py.

Fails (never skips) when Chromium is missing. Standard library only: the PNG
is decoded with zlib.
"""
import math
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from png_pixels import colour_columns, decode_png

SVG = "{http://www.w3.org/2000/svg}"
CHROMIUM_TIMEOUT = 120


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def chromium_command(user_data_dir):
    chromium = shutil.which("chromium")
    if not chromium:
        fail("chromium is not installed (scripts/install-deps.sh installs it)")
    command = [chromium, "--headless", "--disable-gpu", "--no-first-run",
               "--disable-background-networking", "--disable-component-update",
               "--disable-sync", "--disable-quic", "--hide-scrollbars",
               "--user-data-dir=" + user_data_dir]
    if os.geteuid() == 0:
        command.append("--no-sandbox")
    return command


def run_chromium(arguments, user_data_dir):
    command = chromium_command(user_data_dir) + arguments
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            timeout=CHROMIUM_TIMEOUT, check=False)
    if result.returncode != 0:
        fail("chromium exited with %d: %s" % (result.returncode,
                                              result.stderr.decode(errors="replace")[-2000:]))
    return result.stdout.decode(errors="replace")


def svg_root(path):
    """The chart's <svg> element."""
    root = ET.parse(path).getroot()
    if root.tag != SVG + "svg":
        fail(path + " is no SVG document")
    return root


def screenshot(chart_path, png_path, user_data_dir):
    svg = svg_root(chart_path)
    width = math.ceil(float(svg.get("width")))
    height = math.ceil(float(svg.get("height")))
    url = "file://" + os.path.abspath(chart_path)
    run_chromium(["--screenshot=" + png_path, "--window-size=%d,%d" % (width, height), url],
                 user_data_dir)
    if not os.path.exists(png_path):
        fail("chromium wrote no screenshot " + png_path)


def chart_colours(svg):
    def one(tag, class_name, attribute):
        for element in svg.iter(SVG + tag):
            if class_name in (element.get("class") or "").split():
                return element.get(attribute)
        fail("no %s.%s in the chart" % (tag, class_name))
    return {"strokes": one("polyline", "strokes", "stroke"),
            "segments": one("polyline", "segments", "stroke"),
            "up bars": one("g", "up", "fill"),
            "down bars": one("g", "down", "fill")}


def plot_box(svg):
    for rect in svg.iter(SVG + "rect"):
        if rect.get("class") == "plot-area":
            x, y = float(rect.get("x")), float(rect.get("y"))
            w, h = float(rect.get("width")), float(rect.get("height"))
            return (math.ceil(x) + 2, math.ceil(y) + 2, math.floor(x + w) - 2, math.floor(y + h) - 2)
    fail("no plot area in the chart")


def check_screenshot(png_path, svg):
    width, height, rows = decode_png(png_path)
    expected = (math.ceil(float(svg.get("width"))), math.ceil(float(svg.get("height"))))
    if (width, height) != expected:
        fail("%s is %dx%d, expected %dx%d" % ((png_path, width, height) + expected))
    box = plot_box(svg)
    thirds = [box[0] + (box[2] - box[0]) * k // 3 for k in range(4)]
    for name, colour in chart_colours(svg).items():
        columns = colour_columns(rows, box, colour)
        print("%s: %d pixels of %s %s in the plot" % (os.path.basename(png_path), len(columns),
                                                       name, colour))
        if len(columns) < 100:
            fail("%s shows too few pixels of the %s colour %s" % (png_path, name, colour))
        if name in ("strokes", "segments"):
            for k in range(3):
                if not any(thirds[k] <= x < thirds[k + 1] for x in columns):
                    fail("%s: no %s in third %d of the plot" % (png_path, name, k + 1))


def run_test(writer, data_path, out_dir):
    if os.path.isdir(out_dir):
        shutil.rmtree(out_dir)
    os.makedirs(out_dir)
    user_data_dir = os.path.join(out_dir, "chromium-profile")
    svg_path = os.path.join(out_dir, "chart.svg")
    html_path = os.path.join(out_dir, "chart.html")
    subprocess.run([writer, data_path, svg_path, html_path], check=True, timeout=60)
    svg = svg_root(svg_path)

    svg_png = os.path.join(out_dir, "chart-svg.png")
    screenshot(svg_path, svg_png, user_data_dir)
    check_screenshot(svg_png, svg)
    print("chart screenshot: all checks passed")


def main(argv):
    if len(argv) == 4 and argv[1] == "shot":
        with tempfile.TemporaryDirectory() as profile:
            screenshot(argv[2], argv[3], profile)
        return
    if len(argv) == 8 and argv[1] == "test" and argv[2::2] == ["--writer", "--data", "--out"]:
        run_test(argv[3], argv[5], argv[7])
        return
    print(__doc__, file=sys.stderr)
    sys.exit(2)


if __name__ == "__main__":
    main(sys.argv)
