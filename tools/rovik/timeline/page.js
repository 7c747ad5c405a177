// The timeline page's script: reads the calls' columns, draws the lanes on a canvas (bars where
// a call is a pixel wide or more, a density column per pixel where calls are narrower, a strip
// of failures under each lane), keeps the view and the filters in the address's fragment, and
// writes what it drew into the document (#drawn) each time it has drawn.
(function () {
  "use strict";
  var root = document.documentElement;
  var input = JSON.parse(document.getElementById("timeline-data").textContent);
  var data = input.data, compare = input.compare, sessionLabels = input.sessions;

  var LABEL = 200, AXIS = 26, ROW = 16, MOST_ROWS = 4, STRIP = 7, GAP = 6, HEADER = 18;
  var RIGHT = 12, MOST_TICKS = 15, NEIGHBOURS = 3, LISTED_BARS = 100;

  // ---- the columns ----------------------------------------------------------------------
  // A column's numbers: LEB128 in base64, read in floating point so that 64-bit values stay
  // as close as a double holds them.
  function numbers(base64, count) {
    var text = atob(base64), out = new Float64Array(count), k = 0, value = 0, scale = 1;
    for (var i = 0, n = text.length; i < n && k < count; ++i) {
      var b = text.charCodeAt(i);
      value += (b & 127) * scale;
      if (b & 128) {
        scale *= 128;
      } else {
        out[k++] = value;
        value = 0;
        scale = 1;
      }
    }
    return out;
  }
  function unzigzag(v) {
    return v % 2 === 1 ? -(v + 1) / 2 : v / 2;
  }
  function small(base64, count) {
    return Uint32Array.from(numbers(base64, count));
  }

  var lanes = data.lanes, operations = data.operations, colours = data.colours;
  var calls = 0;
  lanes.forEach(function (lane) { calls += lane.count; });
  var c = data.columns;
  var start = numbers(c.start, calls), duration = numbers(c.duration, calls);
  var op = small(c.operation, calls), row = small(c.row, calls);
  var answered = small(c.answered, calls), thread = small(c.thread, calls);
  var args = small(c.arguments, calls), text = small(c.text, calls);
  var stamp = numbers(c.stamp, calls), result = numbers(c.result, calls), line = numbers(c.line, calls);
  // The prefix maximum of the ends in each lane, for finding the calls that reach a time.
  var reach = new Float64Array(calls);
  var previousStamp = 0, previousLine = 0, fullTo = 1;
  lanes.forEach(function (lane, index) {
    var at = 0, most = -Infinity;
    for (var i = lane.first; i < lane.first + lane.count; ++i) {
      at = i === lane.first ? start[i] : at + start[i];
      start[i] = at;
      duration[i] /= 10;
      most = Math.max(most, at + duration[i]);
      reach[i] = most;
    }
    lane.index = index;
    lane.key = (compare ? sessionLabels[lane.session] + "." : "") + lane.process + ":" + lane.system;
    if (most > fullTo) fullTo = Math.min(most, Number.MAX_VALUE);
  });
  for (var i = 0; i < calls; ++i) {
    previousStamp += unzigzag(stamp[i]);
    stamp[i] = previousStamp;
    previousLine += unzigzag(line[i]);
    line[i] = previousLine;
    result[i] = unzigzag(result[i]);
  }

  function laneOf(call) {
    var low = 0, high = lanes.length - 1;
    while (low < high) {
      var middle = (low + high + 1) >> 1;
      if (lanes[middle].first <= call) low = middle; else high = middle - 1;
    }
    return lanes[low];
  }

  // The call's record as the log writes it, rebuilt from the columns and the tables.
  function record(call) {
    var lane = laneOf(call);
    return (compare ? sessionLabels[lane.session] + ", " : "") + "log line " + line[call] + ": " +
      data.stamps[stamp[call]] + " | RovikIF: call " + operations[op[call]] + "(" +
      data.arguments[args[call]] + ") = " + result[call] + "; " + data.answered[answered[call]] +
      "; text " + data.texts[text[call]] + "; process " + lane.process + " thread " +
      data.threads[thread[call]] + "; at " + (lane.processStart + start[call]) + " us; " +
      duration[call].toFixed(1) + " us";
  }

  // ---- the axis: its step, ticks and labels, here alone -----------------------------------
  // About eight steps of 1, 2 or 5 times a power of ten across the span.
  function axisStep(span) {
    var rough = span / 8, magnitude = Math.pow(10, Math.floor(Math.log10(rough)));
    var ratio = rough / magnitude;
    return magnitude * (ratio < 1.5 ? 1 : ratio < 3.5 ? 2 : ratio < 7.5 ? 5 : 10);
  }
  // The ticks within [from, to], counted in integers and at most MOST_TICKS, so that no span
  // near the largest double makes the count endless; each with its label, in the unit that
  // the view's largest time suits and with as many decimals as the step needs.
  function axisTicks(from, to) {
    var span = to - from;
    if (!(span > 0) || !isFinite(span)) span = Math.min(Math.max(Math.abs(to), 1), Number.MAX_VALUE);
    var step = axisStep(span);
    var first = Math.ceil(from / step), last = Math.floor(to / step * (1 + 1e-12));
    var count = last - first + 1;
    if (!(count >= 0)) count = 0;
    count = Math.min(count, MOST_TICKS);
    var largest = Math.max(Math.abs(from), Math.abs(to)), unit = "\u00b5s", scale = 1;
    if (largest >= 1e6) { unit = "s"; scale = 1e6; } else if (largest >= 1e3) { unit = "ms"; scale = 1e3; }
    var decimals = Math.min(6, Math.max(0, Math.ceil(-Math.log10(step / scale) - 1e-9)));
    var ticks = [];
    for (var k = 0; k < count; ++k) {
      var time = (first + k) * step;
      ticks.push({ time: time, label: time === 0 ? "0" : (time / scale).toFixed(decimals) + " " + unit });
    }
    return ticks;
  }

  // ---- state: the view and the filters, in the address's fragment -------------------------
  var view = { from: 0, to: fullTo };
  var shown = operations.map(function () { return true; });
  var hidden = lanes.map(function () { return false; });
  var errorsOnly = false;
  var kept = -1; // the call clicked, shown with its neighbours

  function shortNumber(value) {
    var rounded = Math.round(value * 10) / 10;
    return isFinite(rounded) ? String(rounded) : String(value);
  }
  function fragment() {
    var parts = ["from=" + shortNumber(view.from), "to=" + shortNumber(view.to)];
    if (shown.indexOf(false) >= 0)
      parts.push("op=" + operations.filter(function (name, k) { return shown[k]; }).map(encodeURIComponent).join(","));
    if (errorsOnly) parts.push("errors=1");
    if (hidden.indexOf(true) >= 0)
      parts.push("hide=" + lanes.filter(function (lane, k) { return hidden[k]; }).map(function (lane) { return encodeURIComponent(lane.key); }).join(","));
    if (kept >= 0)
      parts.push("call=" + (compare ? sessionLabels[laneOf(kept).session] + "." : "") + line[kept]);
    return "#" + parts.join("&");
  }
  function readFragment() {
    var fields = {};
    location.hash.replace(/^#/, "").split("&").forEach(function (part) {
      var equals = part.indexOf("=");
      if (equals > 0) fields[part.slice(0, equals)] = part.slice(equals + 1);
    });
    var from = parseFloat(fields.from), to = parseFloat(fields.to);
    if (isFinite(from) && isFinite(to) && to > from) {
      view.from = from;
      view.to = to;
    } else {
      view.from = 0;
      view.to = fullTo;
    }
    if (fields.op !== undefined) {
      var names = fields.op.split(",").map(decodeURIComponent);
      shown = operations.map(function (name) { return names.indexOf(name) >= 0; });
    } else {
      shown = operations.map(function () { return true; });
    }
    errorsOnly = fields.errors === "1";
    var keys = fields.hide !== undefined ? fields.hide.split(",").map(decodeURIComponent) : [];
    hidden = lanes.map(function (lane) { return keys.indexOf(lane.key) >= 0; });
    syncControls();
    keep(fields.call !== undefined ? callOfLine(decodeURIComponent(fields.call)) : -1);
  }
  // The call of a log line ("1234", or "B.1234" on the page of two logs), or -1.
  function callOfLine(name) {
    var session = 0, dot = name.indexOf(".");
    if (dot >= 0) {
      session = sessionLabels.indexOf(name.slice(0, dot));
      name = name.slice(dot + 1);
    }
    var wanted = Number(name);
    for (var l = 0; l < lanes.length; ++l) {
      var lane = lanes[l];
      if (lane.session !== session) continue;
      for (var i = lane.first; i < lane.first + lane.count; ++i)
        if (line[i] === wanted) return i;
    }
    return -1;
  }
  var written = "";
  function writeFragment() {
    written = fragment();
    if (location.hash === written) return;
    try {
      history.replaceState(null, "", written);
    } catch (error) {
      location.hash = written;
    }
  }

  // ---- controls --------------------------------------------------------------------------
  var opLabels = Array.prototype.slice.call(document.querySelectorAll(".legend label.op"));
  var laneBoxes = Array.prototype.slice.call(document.querySelectorAll(".lanes .lane input"));
  var errorsBox = document.getElementById("errors-only");
  // The boxes as the state has them, their attributes too, so that the document says so.
  function check(box, value) {
    box.checked = value;
    if (value) box.setAttribute("checked", ""); else box.removeAttribute("checked");
  }
  function syncControls() {
    opLabels.forEach(function (label) {
      var k = operations.indexOf(label.getAttribute("data-op"));
      check(label.querySelector("input"), shown[k]);
      label.classList.toggle("off", !shown[k]);
    });
    laneBoxes.forEach(function (box, k) { check(box, !hidden[k]); });
    check(errorsBox, errorsOnly);
  }
  opLabels.forEach(function (label) {
    label.querySelector("input").addEventListener("change", function (event) {
      shown[operations.indexOf(label.getAttribute("data-op"))] = event.target.checked;
      changed();
    });
  });
  laneBoxes.forEach(function (box, k) {
    box.addEventListener("change", function () { hidden[k] = !box.checked; changed(); });
  });
  errorsBox.addEventListener("change", function () { errorsOnly = errorsBox.checked; changed(); });
  document.getElementById("all-ops").addEventListener("click", function () {
    var all = shown.indexOf(false) < 0;
    shown = operations.map(function () { return !all; });
    changed();
  });

  // ---- drawing ---------------------------------------------------------------------------
  var chart = document.getElementById("chart");
  var canvas = document.getElementById("timeline");
  var overlay = document.createElement("canvas");
  overlay.id = "overlay";
  chart.appendChild(overlay);
  var context = canvas.getContext("2d"), over = overlay.getContext("2d");
  var drawn = document.getElementById("drawn");
  var places = []; // of the lanes drawn: {lane, top, rows}
  var width = 0, height = 0, plot = 1, draws = 0;
  var density = null, failures = null, opDensity = null;

  function dark(colour) {
    var r = parseInt(colour.substr(1, 2), 16) / 255, g = parseInt(colour.substr(3, 2), 16) / 255;
    var b = parseInt(colour.substr(5, 2), 16) / 255;
    return 0.2126 * r + 0.7152 * g + 0.0722 * b < 0.45;
  }
  var inks = colours.map(function (colour) { return dark(colour) ? "#fff" : "#111"; });
  var nameWidths = null;

  function layout() {
    places = [];
    var y = AXIS, group = null, several = false;
    lanes.forEach(function (lane) {
      if (lane.process !== lanes[0].process || lane.session !== lanes[0].session) several = true;
    });
    lanes.forEach(function (lane, k) {
      if (hidden[k]) return;
      var name = lane.session + ":" + lane.process;
      var header = null;
      if (several && name !== group) {
        header = { text: (compare ? sessionLabels[lane.session] + ", " : "") + "process " + lane.process, top: y };
        y += HEADER;
        group = name;
      }
      // At least two rows' height, for the lane's two lines of label.
      var rows = Math.max(2, Math.min(lane.rows, MOST_ROWS));
      places.push({ lane: lane, top: y, rows: rows, header: header });
      y += rows * ROW + STRIP + GAP;
    });
    return y;
  }

  function toX(time) {
    return LABEL + (time - view.from) / (view.to - view.from) * plot;
  }

  // Whether the call passes the filters.
  function passes(call) {
    return shown[op[call]] && (!errorsOnly || text[call] !== 0);
  }

  // The first call of the lane whose end reaches the time, and the first that starts after
  // the other.
  function firstReaching(lane, time) {
    var low = lane.first, high = lane.first + lane.count;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (reach[middle] >= time) high = middle; else low = middle + 1;
    }
    return low;
  }
  function firstAfter(lane, time) {
    var low = lane.first, high = lane.first + lane.count;
    while (low < high) {
      var middle = (low + high) >> 1;
      if (start[middle] > time) high = middle; else low = middle + 1;
    }
    return low;
  }

  function draw() {
    var ratio = window.devicePixelRatio || 1;
    width = Math.max(chart.clientWidth, LABEL + 100);
    plot = width - LABEL - RIGHT;
    height = layout() + 2;
    [canvas, overlay].forEach(function (target) {
      target.width = Math.round(width * ratio);
      target.height = Math.round(height * ratio);
      target.style.width = width + "px";
      target.style.height = height + "px";
    });
    context.setTransform(ratio, 0, 0, ratio, 0, 0);
    over.setTransform(ratio, 0, 0, ratio, 0, 0);
    context.fillStyle = "#fff";
    context.fillRect(0, 0, width, height);
    context.font = "11px 'DejaVu Sans', Verdana, sans-serif";
    context.textBaseline = "middle";
    if (nameWidths === null)
      nameWidths = operations.map(function (name) { return context.measureText(name).width; });

    // The axis, and its grid over the lanes.
    var ticks = axisTicks(view.from, view.to);
    context.fillStyle = "#f6f8fa";
    context.fillRect(0, 0, width, AXIS);
    context.fillStyle = "#5b6670";
    context.fillText(compare ? "since each one's first call" : "since the first call", 8, AXIS / 2);
    ticks.forEach(function (tick) {
      var x = Math.round(toX(tick.time)) + 0.5;
      context.fillStyle = "#aeb7c0";
      context.fillRect(x - 0.5, 0, 1, AXIS);
      context.fillStyle = "#e6eaee";
      context.fillRect(x - 0.5, AXIS, 1, height - AXIS);
      context.fillStyle = "#5b6670";
      var labelWidth = context.measureText(tick.label).width;
      context.fillText(tick.label, x + 3 + labelWidth > width ? x - 3 - labelWidth : x + 3, AXIS / 2);
    });
    context.fillStyle = "#ccd3da";
    context.fillRect(0, AXIS - 1, width, 1);
    context.fillRect(LABEL - 1, 0, 1, height);

    var counts = { calls: 0, bars: 0, density: 0, failures: 0 };
    var listed = [];
    var opCount = operations.length;
    if (density === null || density.length !== plot) {
      density = new Uint32Array(Math.ceil(plot) + 1);
      failures = new Uint32Array(Math.ceil(plot) + 1);
      opDensity = new Uint32Array((Math.ceil(plot) + 1) * opCount);
    }
    var columns = density.length, scale = plot / (view.to - view.from);
    places.forEach(function (place) {
      var lane = place.lane, top = place.top, rowsHeight = place.rows * ROW;
      if (place.header) {
        context.fillStyle = "#eef1f4";
        context.fillRect(0, place.header.top, width, HEADER);
        context.fillStyle = "#1d232a";
        context.fillText(place.header.text, 8, place.header.top + HEADER / 2);
      }
      context.fillStyle = "#e4e8ec";
      context.fillRect(0, top + rowsHeight + STRIP + GAP / 2, width, 1);
      context.fillStyle = "#1d232a";
      context.fillText("system " + lane.system, 16, top + ROW / 2 + 1);
      context.fillStyle = "#5b6670";
      context.fillText(lane.count + (lane.count === 1 ? " call, " : " calls, ") + lane.withText + " failed",
                       16, top + ROW * 1.5 + 1);
      context.fillStyle = "#fbe9eb";
      context.fillRect(LABEL, top + rowsHeight, plot, STRIP - 1);

      density.fill(0);
      failures.fill(0);
      opDensity.fill(0);
      var bars = [], wideFailures = [];
      var low = firstReaching(lane, view.from), high = firstAfter(lane, view.to);
      for (var i = low; i < high; ++i) {
        if (!passes(i)) continue;
        var x0 = (start[i] - view.from) * scale, x1 = (start[i] + duration[i] - view.from) * scale;
        if (x1 < 0) continue;
        ++counts.calls;
        var column = Math.max(0, Math.min(columns - 1, Math.floor(x0)));
        if (x1 - x0 >= 1) bars.push(i);
        else {
          ++density[column];
          ++opDensity[column * opCount + op[i]];
        }
        if (text[i] !== 0) {
          ++counts.failures;
          if (x1 - x0 >= 2) wideFailures.push(i);
          else ++failures[column];
        }
      }
      // Density: a column's height grows with the logarithm of its calls, split among their
      // operations' colours.
      var most = 0, mostFailures = 0, k;
      for (k = 0; k < columns; ++k) {
        if (density[k] > most) most = density[k];
        if (failures[k] > mostFailures) mostFailures = failures[k];
      }
      var logMost = Math.log(1 + most);
      for (k = 0; k < columns; ++k) {
        var count = density[k];
        if (count === 0) continue;
        ++counts.density;
        var full = rowsHeight - 2, tall = most > 1 ? full * (0.25 + 0.75 * Math.log(1 + count) / logMost) : full;
        var y = top + 1 + full - tall;
        for (var o = 0; o < opCount; ++o) {
          var part = opDensity[k * opCount + o];
          if (part === 0) continue;
          var piece = tall * part / count;
          context.fillStyle = colours[o];
          context.fillRect(LABEL + k, y, 1, piece);
          y += piece;
        }
      }
      context.save();
      context.beginPath();
      context.rect(LABEL, top, plot, rowsHeight);
      context.clip();
      bars.forEach(function (call) {
        var left = Math.max(toX(start[call]), LABEL - 1), right = Math.min(toX(start[call] + duration[call]), LABEL + plot + 1);
        var y = top + Math.min(row[call], MOST_ROWS - 1) * ROW + 2;
        context.fillStyle = colours[op[call]];
        context.fillRect(left, y, right - left, ROW - 3);
        if (right - left > nameWidths[op[call]] + 8) {
          context.fillStyle = inks[op[call]];
          context.fillText(operations[op[call]], left + 4, y + (ROW - 3) / 2 + 0.5);
        }
        if (listed.length < LISTED_BARS)
          listed.push(line[call] + "@" + Math.round(left - LABEL) + "+" + Math.max(1, Math.round(right - left)));
      });
      context.restore();
      counts.bars += bars.length;
      // Failures: a tick per pixel column that holds any, darker where more; the wider calls
      // marked along their width.
      var logFailures = Math.log(1 + mostFailures);
      context.fillStyle = "#d0021b";
      for (k = 0; k < columns; ++k) {
        if (failures[k] === 0) continue;
        context.globalAlpha = mostFailures > 1 ? 0.35 + 0.65 * Math.log(1 + failures[k]) / logFailures : 1;
        context.fillRect(LABEL + k, top + rowsHeight, 1, STRIP - 1);
      }
      context.globalAlpha = 1;
      wideFailures.forEach(function (call) {
        var left = Math.max(toX(start[call]), LABEL), right = Math.min(toX(start[call] + duration[call]), LABEL + plot);
        context.fillRect(left, top + rowsHeight, Math.max(1, right - left), STRIP - 1);
      });
    });
    if (listed.length > 0 && counts.bars > LISTED_BARS) listed.push("...");

    ++draws;
    drawn.setAttribute("data-draws", String(draws));
    drawn.setAttribute("data-lanes", String(places.length));
    drawn.setAttribute("data-calls", String(counts.calls));
    drawn.setAttribute("data-bars", String(counts.bars));
    drawn.setAttribute("data-density-columns", String(counts.density));
    drawn.setAttribute("data-failures", String(counts.failures));
    drawn.setAttribute("data-from", shortNumber(view.from));
    drawn.setAttribute("data-to", shortNumber(view.to));
    drawn.setAttribute("data-ops", shown.indexOf(false) < 0 ? "all" : operations.filter(function (name, k) { return shown[k]; }).join(","));
    drawn.setAttribute("data-errors", errorsOnly ? "1" : "0");
    drawn.setAttribute("data-hidden-lanes", lanes.filter(function (lane, k) { return hidden[k]; }).map(function (lane) { return lane.key; }).join(","));
    drawn.setAttribute("data-ticks", ticks.map(function (tick) { return tick.label; }).join("|"));
    drawn.setAttribute("data-bar-list", listed.join(" "));
    drawn.textContent = places.length + " lanes, " + counts.calls + " calls drawn, " + counts.bars +
      " bars, " + counts.density + " density columns, " + counts.failures + " failures marked";
    document.getElementById("view").textContent = "view: " + shortNumber(view.from) + " to " + shortNumber(view.to) + " \u00b5s since the first call";
    root.setAttribute("data-drawn", String(draws));
    drawOverlay();
  }

  var scheduled = false;
  function changed() {
    syncControls();
    writeFragment();
    if (scheduled) return;
    scheduled = true;
    requestAnimationFrame(function () { scheduled = false; draw(); });
  }

  // ---- the overlay: the call under the pointer, the kept one, a range being chosen --------
  var hovered = -1, choosing = null;
  function outline(call, colour) {
    if (call < 0) return;
    for (var p = 0; p < places.length; ++p) {
      var place = places[p];
      if (call < place.lane.first || call >= place.lane.first + place.lane.count) continue;
      var left = Math.max(toX(start[call]), LABEL), right = Math.min(Math.max(toX(start[call] + duration[call]), left + 1), LABEL + plot);
      if (right < LABEL || left > LABEL + plot) return;
      var y = place.top + Math.min(row[call], place.rows - 1) * ROW + 1;
      over.strokeStyle = colour;
      over.lineWidth = 2;
      over.strokeRect(left - 1, y, right - left + 2, ROW - 1);
    }
  }
  function drawOverlay() {
    over.clearRect(0, 0, width, height);
    if (choosing) {
      over.fillStyle = "rgba(30, 110, 220, 0.15)";
      var a = Math.min(choosing.a, choosing.b), b = Math.max(choosing.a, choosing.b);
      over.fillRect(a, 0, b - a, height);
    }
    outline(kept, "#111");
    outline(hovered, "#1e6edc");
  }

  function placeAt(y) {
    for (var p = 0; p < places.length; ++p) {
      var place = places[p];
      if (y >= place.top && y < place.top + place.rows * ROW + STRIP) return place;
    }
    return null;
  }
  // The call under the pointer: of those within three pixels, the one in the row pointed at,
  // then the nearest.
  function callAt(x, y) {
    var place = placeAt(y);
    if (!place || x < LABEL) return -1;
    var lane = place.lane, time = view.from + (x - LABEL) / plot * (view.to - view.from);
    var slack = 3 / plot * (view.to - view.from);
    var pointedRow = Math.max(0, Math.min(place.rows - 1, Math.floor((y - place.top) / ROW)));
    var best = -1, bestScore = Infinity, scanned = 0;
    for (var i = firstAfter(lane, time + slack) - 1; i >= lane.first && reach[i] >= time - slack && scanned < 20000; --i, ++scanned) {
      if (!passes(i) || start[i] + duration[i] < time - slack) continue;
      var distance = time < start[i] ? start[i] - time : time > start[i] + duration[i] ? time - start[i] - duration[i] : 0;
      var score = distance / slack + (Math.min(row[i], place.rows - 1) === pointedRow ? 0 : 2);
      if (score < bestScore) { bestScore = score; best = i; }
    }
    return best;
  }

  var detail = document.getElementById("detail"), keptBox = document.getElementById("kept");
  function keep(call) {
    kept = call;
    keptBox.textContent = "";
    drawOverlay();
    if (call < 0) return;
    var lane = laneOf(call), pre = document.createElement("pre");
    var from = Math.max(lane.first, call - NEIGHBOURS), to = Math.min(lane.first + lane.count - 1, call + NEIGHBOURS);
    for (var i = from; i <= to; ++i) {
      var entry = document.createElement(i === call ? "b" : "span");
      entry.textContent = record(i) + "\n";
      pre.appendChild(entry);
    }
    keptBox.appendChild(pre);
  }

  // ---- navigation ------------------------------------------------------------------------
  function setView(from, to) {
    var span = to - from;
    if (!(span >= 0.5)) {
      var middle = (from + to) / 2;
      from = middle - 0.25;
      to = middle + 0.25;
    }
    if (to - from >= fullTo) {
      from = 0;
      to = fullTo;
    }
    view.from = from;
    view.to = to;
    changed();
  }
  function zoomAt(x, factor) {
    var at = view.from + (x - LABEL) / plot * (view.to - view.from);
    setView(at - (at - view.from) * factor, at + (view.to - at) * factor);
  }
  function pan(share) {
    var by = (view.to - view.from) * share;
    setView(view.from + by, view.to + by);
  }
  function pointer(event) {
    var box = canvas.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  }
  canvas.addEventListener("wheel", function (event) {
    event.preventDefault();
    var at = pointer(event);
    zoomAt(Math.max(LABEL, at.x), Math.exp(event.deltaY * 0.0015));
  }, { passive: false });
  var dragging = null;
  canvas.addEventListener("mousedown", function (event) {
    var at = pointer(event);
    canvas.focus();
    dragging = { x: at.x, y: at.y, from: view.from, to: view.to, moved: false, axis: at.y < AXIS };
    if (dragging.axis) choosing = { a: at.x, b: at.x };
  });
  window.addEventListener("mousemove", function (event) {
    var at = pointer(event);
    if (dragging) {
      if (Math.abs(at.x - dragging.x) > 3) dragging.moved = true;
      if (dragging.axis) {
        choosing.b = Math.max(LABEL, Math.min(LABEL + plot, at.x));
        drawOverlay();
      } else if (dragging.moved) {
        var by = (dragging.x - at.x) / plot * (dragging.to - dragging.from);
        setView(dragging.from + by, dragging.to + by);
      }
      return;
    }
    if (event.target !== canvas) return;
    var call = callAt(at.x, at.y);
    if (call !== hovered) {
      hovered = call;
      if (call >= 0) detail.textContent = record(call);
      drawOverlay();
    }
  });
  window.addEventListener("mouseup", function (event) {
    if (!dragging) return;
    var at = pointer(event), was = dragging;
    dragging = null;
    if (was.axis) {
      var a = Math.min(choosing.a, choosing.b), b = Math.max(choosing.a, choosing.b);
      choosing = null;
      if (b - a > 3) {
        var span = view.to - view.from;
        setView(view.from + (a - LABEL) / plot * span, view.from + (b - LABEL) / plot * span);
      } else {
        drawOverlay();
      }
    } else if (!was.moved) {
      keep(callAt(at.x, at.y));
      writeFragment();
    }
  });
  function key(name) {
    if (name === "+" || name === "=") zoomAt(LABEL + plot / 2, 0.5);
    else if (name === "-" || name === "_") zoomAt(LABEL + plot / 2, 2);
    else if (name === "ArrowLeft") pan(-0.2);
    else if (name === "ArrowRight") pan(0.2);
    else if (name === "0") setView(0, fullTo);
    else return false;
    return true;
  }
  document.addEventListener("keydown", function (event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return;
    if (event.target && /^(INPUT|TEXTAREA|SELECT)$/.test(event.target.tagName) && event.target.type !== "checkbox") return;
    if (key(event.key)) event.preventDefault();
  });
  Array.prototype.forEach.call(document.querySelectorAll("button[data-key]"), function (button) {
    button.addEventListener("click", function () { key(button.getAttribute("data-key")); });
  });
  window.addEventListener("hashchange", function () {
    if (location.hash === written) return;
    readFragment();
    changed();
  });
  window.addEventListener("resize", changed);

  // ---- the tables: sorting, and the durations of each summary's calls ----------------------
  Array.prototype.forEach.call(document.querySelectorAll("table.sortable"), function (table) {
    var headings = Array.prototype.slice.call(table.querySelectorAll("th"));
    headings.forEach(function (heading, column) {
      var kind = heading.getAttribute("data-sort");
      if (!kind) return;
      heading.addEventListener("click", function () {
        var ascending = heading.getAttribute("aria-sort") !== "ascending";
        headings.forEach(function (other) { other.removeAttribute("aria-sort"); });
        heading.setAttribute("aria-sort", ascending ? "ascending" : "descending");
        var body = table.tBodies[0], rows = Array.prototype.slice.call(body.rows);
        var value = function (tableRow) {
          var cell = tableRow.cells[column].textContent;
          if (kind !== "number") return cell;
          var number = parseFloat(cell);
          return isNaN(number) ? -Infinity : number;
        };
        rows.sort(function (a, b) {
          var x = value(a), y = value(b), order = x < y ? -1 : x > y ? 1 : 0;
          return ascending ? order : -order;
        });
        rows.forEach(function (tableRow) { body.appendChild(tableRow); });
      });
    });
  });

  function histograms() {
    var rows = Array.prototype.slice.call(document.querySelectorAll("table.summary tbody tr"));
    if (rows.length === 0) return;
    // The lane of each summary, and the calls of its operation there.
    var wanted = {};
    rows.forEach(function (tableRow) {
      var session = Number(tableRow.getAttribute("data-session")), process = tableRow.getAttribute("data-process");
      var system = Number(tableRow.getAttribute("data-system")), k = operations.indexOf(tableRow.getAttribute("data-op"));
      for (var l = 0; l < lanes.length && k >= 0; ++l) {
        var lane = lanes[l];
        if (lane.session === session && lane.system === system && (process === "?" || String(lane.process) === process)) {
          var entry = wanted[l + ":" + k] || (wanted[l + ":" + k] = { low: Infinity, high: 0, bins: null, rows: [] });
          entry.rows.push(tableRow);
          break;
        }
      }
    });
    var BINS = 30;
    for (var pass = 0; pass < 2; ++pass) {
      lanes.forEach(function (lane, l) {
        for (var i = lane.first; i < lane.first + lane.count; ++i) {
          var entry = wanted[l + ":" + op[i]];
          if (!entry) continue;
          var value = Math.log(duration[i] + 0.1);
          if (pass === 0) {
            if (value < entry.low) entry.low = value;
            if (value > entry.high) entry.high = value;
          } else {
            if (!entry.bins) entry.bins = new Uint32Array(BINS);
            var span = entry.high - entry.low;
            ++entry.bins[span > 0 ? Math.min(BINS - 1, Math.floor((value - entry.low) / span * BINS)) : 0];
          }
        }
      });
    }
    Object.keys(wanted).forEach(function (name) {
      var entry = wanted[name], k = Number(name.split(":")[1]);
      if (!entry.bins) return;
      var most = Math.max.apply(null, entry.bins);
      entry.rows.forEach(function (tableRow) {
        var target = tableRow.querySelector("td.histogram canvas");
        if (!target) return;
        var pen = target.getContext("2d"), barWidth = target.width / BINS;
        pen.fillStyle = colours[k];
        for (var b = 0; b < BINS; ++b) {
          if (entry.bins[b] === 0) continue;
          var tall = Math.max(1, Math.round(entry.bins[b] / most * (target.height - 1)));
          pen.fillRect(b * barWidth, target.height - tall, barWidth - 0.5, tall);
        }
        target.title = (Math.exp(entry.low) - 0.1).toFixed(1) + " to " + (Math.exp(entry.high) - 0.1).toFixed(1) + " \u00b5s";
        target.setAttribute("data-calls", String(entry.bins.reduce(function (a, b) { return a + b; }, 0)));
      });
    });
  }

  readFragment();
  draw();
  writeFragment();
  histograms();
  root.setAttribute("data-script", "ready");
})();
