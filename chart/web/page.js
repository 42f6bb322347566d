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
  var chart = LWC.createChart(container, {
    autoSize: true,
    layout: { background: { color: "#ffffff" }, textColor: "#4f5665",
              fontFamily: "DejaVu Sans, Verdana, Arial, sans-serif",
              panes: { separatorColor: "#c3c9d4" } },
    grid: { vertLines: { color: "#eef0f4" }, horzLines: { color: "#eef0f4" } },
    crosshair: { mode: LWC.CrosshairMode.Normal },
    rightPriceScale: { borderColor: "#c3c9d4" },
    timeScale: { borderColor: "#c3c9d4", timeVisible: data.intraday, secondsVisible: false,
                 rightOffset: 4, maxBarSpacing: 40 },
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
  // A short history fills the width rather than crowding the right edge.
  if (n * 6 < container.clientWidth) chart.timeScale().fitContent();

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
  var segmentLine = addLine(segmentPoints, data.colours.segment, 3);
  var strokeLine = addLine(strokePoints, data.colours.stroke, 2);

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
    markers.setMarkers(strokePoints.map(function (point) {
      var colour = segmentBars[point.bar] ? data.colours.segment : data.colours.stroke;
      return { time: timeOf(point.bar), position: point.top ? "aboveBar" : "belowBar",
               shape: point.top ? "arrowDown" : "arrowUp", color: colour, size: 0.6,
               text: detail === 2 ? text(point.ticks) : "" };
    }));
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
      result += (value.point.top ? " top" : " bottom") + (value.point.provisional ? " (provisional)" : "");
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
    field("segment", lineText(lineValue(segmentPoints, bar)), "segment");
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
                            strokes: strokeLine, segments: segmentLine, barAt: barAt };
})();
