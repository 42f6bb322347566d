// The page of a strokeseg chart: reads the data that the tool wrote into the
// page (#chart-data, columns described in chart/chart_data.h) and draws it
// with the chart library that comes before this script.
(function () {
  "use strict";
  var LWC = window.LightweightCharts;
  var data = JSON.parse(document.getElementById("chart-data").textContent);
  var n = data.count;
  var scale = Math.pow(10, data.decimals);

  function bytesOf(base64) {
    var text = atob(base64);
    var bytes = new Uint8Array(text.length);
    for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
    return bytes;
  }

  // The inverse of DeltaColumn: varints, unfolded, summed up. Plain
  // arithmetic rather than bit operations, which JavaScript does in 32 bits.
  function deltaColumn(base64, count) {
    var bytes = bytesOf(base64);
    var values = new Float64Array(count);
    var at = 0;
    var sum = 0;
    for (var i = 0; i < count; ++i) {
      var folded = 0;
      var weight = 1;
      var byte;
      do {
        byte = bytes[at++];
        folded += (byte & 127) * weight;
        weight *= 128;
      } while (byte >= 128);
      sum += folded % 2 === 0 ? folded / 2 : -(folded + 1) / 2;
      values[i] = sum;
    }
    return values;
  }

  function float32Column(base64) {
    var bytes = bytesOf(base64);
    return new Float32Array(bytes.buffer, 0, bytes.length / 4);
  }

  var minute = deltaColumn(data.minute, n);
  var open = deltaColumn(data.open, n);
  var high = deltaColumn(data.high, n);
  var low = deltaColumn(data.low, n);
  var close = deltaColumn(data.close, n);
  var volume = data.volume ? float32Column(data.volume) : null;

  function timeOf(bar) { return minute[bar] * 60; }
  function price(ticks) { return ticks / scale; }
  function text(ticks) { return ticks > 0 ? price(ticks).toFixed(data.decimals) : "\u2013"; }

  function pad(value) { return (value < 10 ? "0" : "") + value; }
  function timeText(seconds) {
    var date = new Date(seconds * 1000);
    var day = date.getUTCFullYear() + "-" + pad(date.getUTCMonth() + 1) + "-" +
      pad(date.getUTCDate());
    return data.intraday ? day + " " + pad(date.getUTCHours()) + ":" + pad(date.getUTCMinutes())
                         : day;
  }

  var container = document.getElementById("chart");
  // Zooming out goes as far as the whole history on a screen's width (bars
  // a fraction of a pixel apart), and no further than the library's own
  // half pixel for short ones.
  var recentSpacing = 6;
  var minBarSpacing = Math.min(0.5, Math.max(window.screen.width, container.clientWidth, 400) /
                                    Math.max(n, 1) / 2);
  var chart = LWC.createChart(container, {
    autoSize: true,
    layout: { background: { color: "#ffffff" }, textColor: "#4f5665",
              fontFamily: "DejaVu Sans, Verdana, Arial, sans-serif",
              panes: { separatorColor: "#c3c9d4" } },
    grid: { vertLines: { color: "#eef0f4" }, horzLines: { color: "#eef0f4" } },
    crosshair: { mode: LWC.CrosshairMode.Normal },
    // A label that the pane's edge would cut is left out.
    rightPriceScale: { borderColor: "#c3c9d4", entireTextOnly: true },
    timeScale: { borderColor: "#c3c9d4", timeVisible: data.intraday, secondsVisible: false,
                 rightOffset: 4, barSpacing: recentSpacing, maxBarSpacing: 40,
                 minBarSpacing: minBarSpacing },
    localization: { timeFormatter: timeText },
  });

  var priceFormat = { type: "price", precision: data.decimals, minMove: 1 / scale };
  var candles = chart.addSeries(LWC.CandlestickSeries, {
    upColor: data.colours.up, downColor: data.colours.down,
    borderUpColor: data.colours.up, borderDownColor: data.colours.down,
    wickUpColor: data.colours.up, wickDownColor: data.colours.down,
    priceFormat: priceFormat, priceLineVisible: false,
  });

  // A bar without an open or a close is drawn grey around the middle of its
  // range; one without a high or a low is left out.
  var plain = data.colours.plain;
  var candleData = new Array(n);
  for (var b = 0; b < n; ++b) {
    var t = timeOf(b);
    if (!(high[b] > 0 && low[b] > 0)) {
      candleData[b] = { time: t };
      continue;
    }
    var top = Math.max(high[b], low[b]);
    var bottom = Math.min(high[b], low[b]);
    if (open[b] > 0 && close[b] > 0) {
      candleData[b] = { time: t, open: price(open[b]), close: price(close[b]),
                        high: price(Math.max(top, open[b], close[b])),
                        low: price(Math.min(bottom, open[b], close[b])) };
    } else {
      var middle = price((top + bottom) / 2);
      candleData[b] = { time: t, open: middle, close: middle, high: price(top),
                        low: price(bottom), color: plain, borderColor: plain, wickColor: plain };
    }
  }
  candles.setData(candleData);
  // The first view: the latest bars at their usual spacing; a short history
  // fills the width rather than crowding the right edge.
  function showRecent() {
    if (n * recentSpacing < container.clientWidth) {
      chart.timeScale().fitContent();
    } else {
      chart.timeScale().applyOptions({ barSpacing: recentSpacing });
      chart.timeScale().scrollToRealTime();
    }
  }
  showRecent();
  // The button shows the whole history at once, and pressed again the first
  // view.
  document.getElementById("whole").addEventListener("click", function () {
    var range = chart.timeScale().getVisibleLogicalRange();
    if (range !== null && (range.from > 0.5 || range.to < n - 1.5)) {
      chart.timeScale().fitContent();
    } else {
      showRecent();
    }
  });

  var volumes = null;
  if (volume) {
    volumes = chart.addSeries(LWC.HistogramSeries, {
      priceFormat: { type: "volume" }, priceLineVisible: false, lastValueVisible: false,
    }, 1);
    var upVolume = data.colours.up + "80";
    var downVolume = data.colours.down + "80";
    var volumeData = new Array(n);
    for (var v = 0; v < n; ++v) {
      volumeData[v] = isFinite(volume[v]) && volume[v] > 0
        ? { time: timeOf(v), value: volume[v],
            color: close[v] >= open[v] ? upVolume : downVolume }
        : { time: timeOf(v) };
    }
    volumes.setData(volumeData);
    chart.panes()[1].setHeight(Math.round(container.clientHeight * 0.2));
    volumes.priceScale().applyOptions({ entireTextOnly: true });
  }

  // The points of a line: bar, price in ticks, kind and whether provisional.
  function pointsOf(list) {
    var count = list.flags.length;
    var bars = deltaColumn(list.bar, count);
    var values = deltaColumn(list.value, count);
    var points = [];
    for (var i = 0; i < count; ++i) {
      var flag = list.flags.charAt(i);
      points.push({ bar: bars[i], ticks: values[i], top: flag === "t" || flag === "T",
                    provisional: flag === "T" || flag === "B" });
    }
    return points;
  }
  var strokePoints = pointsOf(data.strokes);
  var segmentPoints = pointsOf(data.segments);
  // Where the segment line goes on past its last extreme (the first point
  // of the tail): the extreme held back at the end, if any, then the live
  // leg, which ends at the last bar.
  var segmentTail = pointsOf(data.segmentTail).slice(1);
  segmentTail.forEach(function (point) { point.held = point.bar < n - 1; point.live = !point.held; });
  var segmentLinePoints = segmentPoints.concat(segmentTail);

  // A line through its points, solid up to the last settled point and dashed
  // from there through the provisional ones.
  function addLine(points, colour, width) {
    var options = { color: colour, lineWidth: width, priceFormat: priceFormat,
                    priceLineVisible: false, lastValueVisible: false,
                    crosshairMarkerVisible: false };
    var firstProvisional = points.length;
    for (var i = 0; i < points.length; ++i) {
      if (points[i].provisional) { firstProvisional = i; break; }
    }
    function lineData(from, to) {
      var result = [];
      for (var p = Math.max(0, from); p < to; ++p) {
        result.push({ time: timeOf(points[p].bar), value: price(points[p].ticks) });
      }
      return result;
    }
    var solid = chart.addSeries(LWC.LineSeries, options);
    solid.setData(lineData(0, firstProvisional));
    var dashed = chart.addSeries(LWC.LineSeries, Object.assign({}, options,
                                                              { lineStyle: LWC.LineStyle.Dashed }));
    dashed.setData(lineData(firstProvisional - 1, points.length));
    return { solid: solid, dashed: dashed };
  }
  // Segments first, so that the strokes are drawn over them.
  var segmentLine = addLine(segmentLinePoints, data.colours.segment, 3);
  var strokeLine = addLine(strokePoints, data.colours.stroke, 2);

  // The zones: bands from the first bar to the last (an open one through
  // the last bar of the chart), drawn under the candles by a primitive of
  // the candle series. Each level is in bar order, and its zones follow one
  // another (two share at most a bar), so the ones in view are found by
  // bisection.
  function zonesOf(list) {
    var count = list.flags.length;
    var first = deltaColumn(list.first, count), last = deltaColumn(list.last, count);
    var zg = deltaColumn(list.zg, count), zd = deltaColumn(list.zd, count);
    var levels = [[], []];
    for (var i = 0; i < count; ++i) {
      var flag = list.flags.charCodeAt(i) - 48;
      var ended = (flag & 2) !== 0;
      levels[flag & 1].push({ first: first[i], end: ended ? last[i] : n - 1, last: last[i],
                              zg: zg[i], zd: zd[i], ended: ended,
                              provisional: (flag & 4) !== 0 });
    }
    return levels;
  }
  var zoneLevels = zonesOf(data.zones);
  var zoneColours = [data.colours.stroke, data.colours.segment];
  // The index of the last zone of a level that starts at or before bar; -1
  // for none.
  function lastZoneFrom(zones, bar) {
    var lowIndex = -1, highIndex = zones.length - 1;
    while (lowIndex < highIndex) {
      var middle = (lowIndex + highIndex + 1) >> 1;
      if (zones[middle].first <= bar) lowIndex = middle; else highIndex = middle - 1;
    }
    return lowIndex;
  }
  function zoneAt(zones, bar) {
    var index = lastZoneFrom(zones, bar);
    return index >= 0 && zones[index].end >= bar ? zones[index] : null;
  }
  function hexAlpha(colour, alpha) {
    return "rgba(" + parseInt(colour.substr(1, 2), 16) + "," + parseInt(colour.substr(3, 2), 16) +
      "," + parseInt(colour.substr(5, 2), 16) + "," + alpha + ")";
  }
  // A layer of the candle series' pane that draws what lies in the visible
  // range of bars in device pixels: draw(context, scale, range, h, v), h and
  // v the pixels per unit of the two axes.
  function paneLayer(zOrder, draw) {
    var renderer = {
      draw: function (target) {
        var scale = chart.timeScale();
        var range = scale.getVisibleLogicalRange();
        if (!range) return;
        target.useBitmapCoordinateSpace(function (scope) {
          draw(scope.context, scale, range, scope.horizontalPixelRatio,
               scope.verticalPixelRatio);
        });
      },
    };
    var views = [{ zOrder: function () { return zOrder; },
                   renderer: function () { return renderer; } }];
    candles.attachPrimitive({ paneViews: function () { return views; } });
  }
  paneLayer("bottom", function (context, scale, range, h, v) {
    for (var level = 1; level >= 0; --level) {
      var zones = zoneLevels[level];
      var colour = zoneColours[level];
      var fill = hexAlpha(colour, 0.14), lightFill = hexAlpha(colour, 0.07);
      context.strokeStyle = hexAlpha(colour, 0.6);
      context.lineWidth = Math.max(1, Math.floor(h));
      for (var i = Math.max(0, lastZoneFrom(zones, range.from)); i < zones.length; ++i) {
        var zone = zones[i];
        if (zone.first > range.to) break;
        if (zone.end < range.from) continue;
        var left = scale.logicalToCoordinate(zone.first);
        var right = scale.logicalToCoordinate(zone.end);
        var top = candles.priceToCoordinate(price(zone.zg));
        var bottom = candles.priceToCoordinate(price(zone.zd));
        if (left === null || right === null || top === null || bottom === null) continue;
        var x = Math.round(left * h), y = Math.round(top * v);
        var width = Math.max(1, Math.round(right * h) - x);
        var height = Math.max(1, Math.round(bottom * v) - y);
        context.fillStyle = zone.ended && !zone.provisional ? fill : lightFill;
        context.fillRect(x, y, width, height);
        context.setLineDash(zone.ended ? [] : [4 * h, 3 * h]);
        context.strokeRect(x + 0.5, y + 0.5, width, height);
      }
    }
    context.setLineDash([]);
  });

  // The as-of history (the chart of `history`): a dotted line from each
  // point still held to the bar at which it became known and a square
  // there, a grey ring where a vanished one stood; the legend names what
  // became known and what vanished at the bar under the crosshair.
  var asOf = (function (list) {
    var count = list.flags.length;
    var bars = deltaColumn(list.bar, count), values = deltaColumn(list.value, count);
    var appeared = deltaColumn(list.appeared, count);
    var disappeared = deltaColumn(list.disappeared, count);
    var rows = [], byAppeared = {}, byDisappeared = {};
    for (var i = 0; i < count; ++i) {
      var flag = list.flags.charCodeAt(i) - 97;
      var row = { bar: bars[i], ticks: values[i], appeared: appeared[i],
                  disappeared: disappeared[i] - 1, level: flag & 1, top: (flag & 2) === 0,
                  role: flag >> 2 };
      rows.push(row);
      (byAppeared[row.appeared] = byAppeared[row.appeared] || []).push(row);
      if (row.disappeared >= 0) {
        (byDisappeared[row.disappeared] = byDisappeared[row.disappeared] || []).push(row);
      }
    }
    return { rows: rows, byAppeared: byAppeared, byDisappeared: byDisappeared };
  })(data.asOf);
  var KNOWN = 0, VANISHED = 1;
  if (asOf.rows.length > 0) paneLayer("normal", function (context, scale, range, h, v) {
    var size = Math.max(2, Math.round(2 * h));
    context.lineWidth = Math.max(1, Math.floor(h));
    asOf.rows.forEach(function (row) {
      if (row.role > VANISHED || row.bar > range.to) return;
      if ((row.role === KNOWN ? row.appeared : row.bar) < range.from) return;
      var x = scale.logicalToCoordinate(row.bar);
      var y = candles.priceToCoordinate(price(row.ticks));
      if (x === null || y === null) return;
      x = Math.round(x * h);
      y = Math.round(y * v);
      if (row.role === VANISHED) {
        context.strokeStyle = data.colours.plain;
        context.beginPath();
        context.arc(x, y, size + 1, 0, 2 * Math.PI);
        context.stroke();
        return;
      }
      var known = Math.round(scale.logicalToCoordinate(row.appeared) * h);
      var colour = zoneColours[row.level];
      context.strokeStyle = colour;
      context.setLineDash([h, 2 * h]);
      context.beginPath();
      context.moveTo(x, y + 0.5);
      context.lineTo(known, y + 0.5);
      context.stroke();
      context.setLineDash([]);
      context.fillStyle = colour;
      context.fillRect(known - size, y - size, 2 * size + 1, 2 * size + 1);
    });
  });
  function asOfText(rows) {
    if (!rows) return null;
    var names = rows.slice(0, 3).map(function (row) {
      return (row.level ? "segment " : "stroke ") + (row.top ? "top " : "bottom ") +
        text(row.ticks) + " of " + timeText(timeOf(row.bar));
    });
    if (rows.length > 3) names.push("+" + (rows.length - 3));
    return names.join(", ");
  }

  // Markers at the stroke endpoints, in the segment colour where a segment
  // turns; their values only where the bars are wide enough to read them.
  var segmentBars = {};
  segmentPoints.forEach(function (point) { segmentBars[point.bar] = true; });
  var markers = LWC.createSeriesMarkers(candles, []);
  var markerDetail = -1;
  function showMarkers() {
    var spacing = chart.timeScale().options().barSpacing;
    var detail = spacing >= 7 ? 2 : spacing >= 2.5 ? 1 : 0;
    if (detail === markerDetail) return;
    markerDetail = detail;
    if (detail === 0) { markers.setMarkers([]); return; }
    var list = strokePoints.map(function (point) {
      var colour = segmentBars[point.bar] ? data.colours.segment : data.colours.stroke;
      // At the endpoint's own price, where the line turns: the endpoint of
      // a run of merged bars is the run's extreme, which need not be its
      // own bar's high or low.
      return { time: timeOf(point.bar), position: point.top ? "atPriceTop" : "atPriceBottom",
               price: price(point.ticks),
               shape: point.top ? "arrowDown" : "arrowUp", color: colour, size: 0.6,
               text: detail === 2 ? text(point.ticks) : "" };
    });
    segmentTail.forEach(function (point) {
      if (!point.held) return;
      list.push({ time: timeOf(point.bar), position: "atPriceMiddle", price: price(point.ticks),
                  shape: "circle", color: data.colours.segment, size: 0.8,
                  text: detail === 2 ? "held" : "" });
    });
    list.sort(function (a, b) { return a.time - b.time; });
    markers.setMarkers(list);
  }
  showMarkers();
  chart.timeScale().subscribeVisibleLogicalRangeChange(showMarkers);

  // The value of a line at a bar: on the straight piece between the points
  // around it, as the line is drawn; null outside the line.
  function lineValue(points, bar) {
    var lowIndex = 0, highIndex = points.length - 1;
    if (highIndex < 0 || bar < points[0].bar || bar > points[highIndex].bar) return null;
    while (highIndex - lowIndex > 1) {
      var middle = (lowIndex + highIndex) >> 1;
      if (points[middle].bar <= bar) lowIndex = middle; else highIndex = middle;
    }
    var a = points[lowIndex], z = points[highIndex];
    if (a.bar === bar || a.bar === z.bar) return { ticks: a.ticks, point: a.bar === bar ? a : null };
    if (z.bar === bar) return { ticks: z.ticks, point: z };
    return { ticks: a.ticks + (z.ticks - a.ticks) * (bar - a.bar) / (z.bar - a.bar), point: null };
  }

  var legend = document.getElementById("legend");
  function field(name, value, className) {
    var item = document.createElement("span");
    item.className = "field" + (className ? " " + className : "");
    var label = document.createElement("b");
    label.textContent = name;
    item.appendChild(label);
    item.appendChild(document.createTextNode(" " + value));
    legend.appendChild(item);
  }
  function lineText(value) {
    if (value === null) return "\u2013";
    var result = text(value.ticks);
    if (value.point) {
      result += value.point.live ? " now (provisional)"
        : (value.point.top ? " top" : " bottom") +
          (value.point.held ? " (held, provisional)" : value.point.provisional ? " (provisional)" : "");
    }
    return result;
  }
  function showLegend(bar) {
    while (legend.firstChild) legend.removeChild(legend.firstChild);
    legend.setAttribute("data-bar", String(bar));
    field("", timeText(timeOf(bar)), "date");
    field("O", text(open[bar]));
    field("H", text(high[bar]));
    field("L", text(low[bar]));
    field("C", text(close[bar]));
    if (volume) field("V", isFinite(volume[bar]) ? String(volume[bar]) : "\u2013");
    field("stroke", lineText(lineValue(strokePoints, bar)), "stroke");
    field("segment", lineText(lineValue(segmentLinePoints, bar)), "segment");
    var known = asOfText(asOf.byAppeared[bar]), gone = asOfText(asOf.byDisappeared[bar]);
    if (known) field("known", known, "known");
    if (gone) field("vanished", gone, "vanished");
    [["stroke zone", "stroke"], ["segment zone", "segment"]].forEach(function (name, level) {
      if (zoneLevels[level].length === 0) return;
      var zone = zoneAt(zoneLevels[level], bar);
      field(name[0], zone === null ? "\u2013"
                                   : text(zone.zd) + "\u2013" + text(zone.zg) +
                                     (zone.ended ? "" : " open") +
                                     (zone.provisional ? " (provisional)" : ""), name[1]);
    });
  }
  // Bars by time, for the crosshair, which reports times.
  function barAt(time) {
    var lowIndex = 0, highIndex = n - 1;
    while (lowIndex < highIndex) {
      var middle = (lowIndex + highIndex + 1) >> 1;
      if (timeOf(middle) <= time) lowIndex = middle; else highIndex = middle - 1;
    }
    return lowIndex;
  }
  chart.subscribeCrosshairMove(function (param) {
    if (n === 0) return;
    showLegend(param.time === undefined ? n - 1 : barAt(param.time));
  });
  if (n > 0) showLegend(n - 1);

  // For tests and for the console: the chart and its series.
  window.strokesegChart = { chart: chart, candles: candles, volumes: volumes,
                            strokes: strokeLine, segments: segmentLine, markers: markers,
                            barAt: barAt, zones: zoneLevels, asOf: asOf };
})();
