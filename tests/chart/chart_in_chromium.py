#!/usr/bin/env python3
"""Renders charts in headless Chromium and checks the screenshots.

  chart_in_chromium.py test --writer WRITE_SAMPLE_CHART --data FILE.csv --out DIR
      writes the chart of FILE.csv as SVG and HTML, screenshots both and
      checks that the plot shows the stroke, segment and candle colours, and
      that the page's tooltip shows a bar's data.
  chart_in_chromium.py shot CHART.svg|CHART.html OUT.png
      only takes the screenshot.

Fails (never skips) when Chromium is missing. Standard library only: the PNG
is decoded with zlib.
"""
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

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
    """The chart's <svg> element, from an SVG file or from inside the page."""
    root = ET.parse(path).getroot()
    if root.tag == SVG + "svg":
        return root
    found = root.find(".//" + SVG + "svg")
    if found is None:
        fail(path + " holds no svg element")
    return found


def screenshot(chart_path, png_path, user_data_dir, fragment=""):
    svg = svg_root(chart_path)
    width = math.ceil(float(svg.get("width")))
    height = math.ceil(float(svg.get("height")))
    url = "file://" + os.path.abspath(chart_path) + fragment
    run_chromium(["--screenshot=" + png_path, "--window-size=%d,%d" % (width, height), url],
                 user_data_dir)
    if not os.path.exists(png_path):
        fail("chromium wrote no screenshot " + png_path)


def decode_png(path):
    """(width, height, rows of (r, g, b) tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(path + " is no PNG")
    at, idat, header = 8, [], None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        fail("%s: unexpected PNG format depth %d colour %d interlace %d"
             % (path, depth, colour, interlace))
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(b"".join(idat))
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def rgb(colour):
    return tuple(int(colour[i:i + 2], 16) for i in (1, 3, 5))


def colour_columns(rows, box, colour, tolerance=40):
    """x positions inside box (x0, y0, x1, y1) of the pixels close to colour."""
    x0, y0, x1, y1 = box
    target = rgb(colour)
    found = []
    for y in range(y0, y1):
        for x in range(x0, x1):
            pixel = rows[y][x]
            if sum((a - b) ** 2 for a, b in zip(pixel, target)) <= tolerance ** 2:
                found.append(x)
    return found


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


def stroke_endpoint_bar(svg):
    """A bar in the middle of the chart that carries a stroke endpoint."""
    candles = [p for p in svg.iter(SVG + "path") if p.get("class") == "candle"]
    box = plot_box(svg)
    plot_left, plot_width = box[0] - 2, box[2] - box[0] + 4
    pitch = plot_width / len(candles)
    for polyline in svg.iter(SVG + "polyline"):
        if polyline.get("class") == "strokes":
            xs = [float(point.split(",")[0]) for point in polyline.get("points").split()]
            middle = xs[len(xs) // 2]
            return round((middle - plot_left) / pitch - 0.5)
    fail("no stroke polyline in the chart")


def check_tooltip(html_path, data_path, svg, user_data_dir):
    bar = stroke_endpoint_bar(svg)
    with open(data_path) as file:
        date = file.read().splitlines()[bar + 1].split(",")[0]
    url = "file://" + os.path.abspath(html_path) + "#bar=%d" % bar
    dom = run_chromium(["--dump-dom", url], user_data_dir)
    tip = re.search(r'<div id="tip"([^>]*)>(.*?)</div></div>', dom, re.S)
    if not tip or "hidden" in tip.group(1):
        fail("the page shows no tooltip for #bar=%d" % bar)
    text = re.sub(r"<[^>]+>", " ", tip.group(2))
    for word in (date, "(bar %d)" % bar, "high", "stroke"):
        if word not in text:
            fail("the tooltip of bar %d lacks %r: %s" % (bar, word, text))
    print("tooltip of bar %d: %s" % (bar, " ".join(text.split())))
    return bar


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

    bar = check_tooltip(html_path, data_path, svg, user_data_dir)
    html_png = os.path.join(out_dir, "chart-html.png")
    screenshot(html_path, html_png, user_data_dir, "#bar=%d" % bar)
    check_screenshot(html_png, svg_root(html_path))
    print("chart screenshots: all checks passed")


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
