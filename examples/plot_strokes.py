"""Plots the candles of a price file with its strokes and segments.

    plot_strokes.py PRICES.csv [--output PICTURE.png] [--title TEXT] [--colors red-up|green-up]

PRICES.csv has the header date,open,high,low,close,volume, oldest row first.
Without --output the chart opens in a window. Rising bars are red and falling
ones green, as the terminal and strokeseg's charts draw them; --colors
green-up turns them round.
"""

from __future__ import annotations

import argparse
import csv

import numpy as np

import strokeseg


def read_prices(path: str) -> dict:
    with open(path, newline="") as file:
        rows = list(csv.DictReader(file))
    prices = {key: np.array([float(row[key]) for row in rows]) for key in ("open", "high", "low", "close")}
    prices["date"] = [row["date"] for row in rows]
    return prices


# The colours of strokeseg's charts (chart/chart.h).
RED, GREEN, STROKE, SEGMENT = "#d7372f", "#1b9e5a", "#1f5fd6", "#f08c00"


def plot(prices: dict, title: str, output: str | None, green_up: bool = False) -> None:
    import matplotlib

    if output:
        matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    result = strokeseg.analyze(prices["high"], prices["low"], prices["close"])
    bars = np.arange(len(prices["close"]))
    rising = prices["close"] >= prices["open"]
    up, down = (GREEN, RED) if green_up else (RED, GREEN)
    colour = np.where(rising, up, down)

    figure, axes = plt.subplots(figsize=(12, 5.5), dpi=100)
    axes.vlines(bars, prices["low"], prices["high"], colors=colour, linewidth=0.8)
    body_low = np.minimum(prices["open"], prices["close"])
    body = np.maximum(np.abs(prices["close"] - prices["open"]), 1e-3 * prices["close"])
    axes.bar(bars, body, bottom=body_low, width=0.7, color=colour, linewidth=0)

    stroke_bars = [p.bar for p in result.stroke_points]
    stroke_values = [p.value for p in result.stroke_points]
    axes.plot(stroke_bars, stroke_values, color=STROKE, linewidth=1.3, label="strokes")

    line = np.where(result.segments > 0, result.segments, np.nan)
    axes.plot(bars, line, color=SEGMENT, linewidth=2.6, alpha=0.9, label="segments")
    for point in result.segment_points:
        top = point.kind == strokeseg.Kind.TOP
        axes.plot(point.bar, point.value, marker="v" if top else "^", color=SEGMENT, markersize=9)
        axes.annotate(f"{point.value:.2f}", (point.bar, point.value), textcoords="offset points",
                      xytext=(0, 9 if top else -15), ha="center", fontsize=8, color="#8a5210")

    ticks = np.linspace(0, len(bars) - 1, 8).astype(int)
    axes.set_xticks(ticks)
    axes.set_xticklabels([prices["date"][t] for t in ticks])
    axes.set_xlim(-1, len(bars))
    axes.margins(y=0.08)
    axes.set_ylabel("price")
    axes.set_title(title)
    axes.grid(True, color="#dddddd", linewidth=0.6)
    axes.legend(loc="upper right")
    figure.tight_layout()
    if output:
        figure.savefig(output)
    else:
        plt.show()


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("prices", help="CSV file with date,open,high,low,close,volume")
    parser.add_argument("--output", "-o", help="write the chart to this picture file")
    parser.add_argument("--title", help="chart title (default: the file name)")
    parser.add_argument("--colors", choices=("red-up", "green-up"), default="red-up",
                        help="candle colours: red-up (the terminal's, default) or green-up")
    arguments = parser.parse_args()
    plot(read_prices(arguments.prices), arguments.title or arguments.prices, arguments.output,
         arguments.colors == "green-up")


if __name__ == "__main__":
    main()
