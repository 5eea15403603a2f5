// The map page of the program: lines, points of interest and lap points on a Web Mercator view
// with pan and zoom over a plain grid (raster tiles only when the page is given a tile address).
// Data comes as page variables (gvoInitOption, gvoaLines, gvoaMarkers) or, in the program's own
// window, from appGenerateData; commands go back as "cmd:" texts.
var gEchoError = false;
var gvoLang = window.gvoLang || {};
var obg = {
  zoom: 2, lat: 45, lon: 10, lines: [], pois: [], laps: {}, canvas: null, started: false,
  editMap: false, tiles: {}, drawn: { lines: 0, pois: 0 }, drag: null, popup: null, markerBox: null
};

function obgSend(text) {
  if (window.jsCmd && window.jsCmd.Call) {
    window.jsCmd.Call(text);
    return;
  }
  // The navigation carries only the start of the command; the whole text waits in appData.
  var data = document.getElementById('appData');
  if (data) data.textContent = text;
  window.location.href = 'cmd:send';
}

function obgOption(name, fallback) {
  var o = window.gvoInitOption || {};
  return o[name] === undefined || o[name] === null ? fallback : o[name];
}

// Web Mercator, 256 pixels for the world at zoom 0.
function obgWorld(lat, lon, zoom) {
  var size = 256 * Math.pow(2, zoom);
  var s = Math.sin(Math.max(-85.05, Math.min(85.05, lat)) * Math.PI / 180);
  return { x: (lon + 180) / 360 * size, y: (0.5 - Math.log((1 + s) / (1 - s)) / (4 * Math.PI)) * size };
}
function obgLatLon(x, y, zoom) {
  var size = 256 * Math.pow(2, zoom);
  var n = Math.PI - 2 * Math.PI * y / size;
  return { lat: 180 / Math.PI * Math.atan(0.5 * (Math.exp(n) - Math.exp(-n))), lon: x / size * 360 - 180 };
}
function obgScreen(lat, lon) {
  var c = obgWorld(obg.lat, obg.lon, obg.zoom), p = obgWorld(lat, lon, obg.zoom);
  return { x: p.x - c.x + obg.canvas.width / 2, y: p.y - c.y + obg.canvas.height / 2 };
}
function obgAt(x, y) {
  var c = obgWorld(obg.lat, obg.lon, obg.zoom);
  return obgLatLon(c.x + x - obg.canvas.width / 2, c.y + y - obg.canvas.height / 2, obg.zoom);
}

// The polyline text: differences of degrees x 100000, five bits a character from '?' on.
function obgDecodeNumbers(text, signed) {
  var out = [], i = 0;
  while (i < text.length) {
    var v = 0, shift = 0, b;
    do { b = text.charCodeAt(i++) - 63; v |= (b & 0x1f) << shift; shift += 5; } while (b >= 0x20);
    out.push(signed ? ((v & 1) ? ~(v >> 1) : (v >> 1)) : v);
  }
  return out;
}
function obgDecodeLine(line) {
  if (line.pts) return line.pts;
  var d = obgDecodeNumbers(line.num || '', true), lev = obgDecodeNumbers(line.lev || '', false);
  var pts = [], lat = 0, lon = 0;
  for (var i = 0; i + 1 < d.length; i += 2) {
    lat += d[i]; lon += d[i + 1];
    pts.push({ lat: lat / 1e5, lon: lon / 1e5, level: 17 - (lev[i / 2] || 0) });
  }
  line.pts = pts;
  return pts;
}

function obgFit(minLat, minLon, maxLat, maxLon) {
  if (!(minLat > -1000 && maxLat > -1000)) return;
  obg.lat = (minLat + maxLat) / 2;
  obg.lon = (minLon + maxLon) / 2;
  for (var z = 20; z > 0; --z) {
    var a = obgWorld(maxLat, minLon, z), b = obgWorld(minLat, maxLon, z);
    if (b.x - a.x < obg.canvas.width * 0.9 && b.y - a.y < obg.canvas.height * 0.9) break;
  }
  obg.zoom = z;
}
function obgFitData() {
  var minLat = 1000, minLon = 1000, maxLat = -1000, maxLon = -1000;
  function grow(lat, lon) {
    minLat = Math.min(minLat, lat); maxLat = Math.max(maxLat, lat);
    minLon = Math.min(minLon, lon); maxLon = Math.max(maxLon, lon);
  }
  obg.lines.forEach(function (l) { obgDecodeLine(l).forEach(function (p) { grow(p.lat, p.lon); }); });
  obg.pois.forEach(function (p) { grow(p.lat, p.lon); });
  if (minLat <= maxLat) obgFit(minLat, minLon, maxLat, maxLon);
}

function obgDrawGrid(g) {
  var w = obg.canvas.width, h = obg.canvas.height;
  g.fillStyle = '#f4f1ea';
  g.fillRect(0, 0, w, h);
  var tileUrl = obgOption('tileUrl', '');
  if (tileUrl) obgDrawTiles(g, tileUrl);
  var step = 360 / Math.pow(2, Math.max(0, obg.zoom - 1)) / 4;
  var nw = obgAt(0, 0), se = obgAt(w, h);
  g.strokeStyle = '#d8d2c4';
  g.lineWidth = 1;
  g.beginPath();
  for (var lon = Math.floor(nw.lon / step) * step; lon <= se.lon; lon += step) {
    var x = obgScreen(0, lon).x; g.moveTo(x, 0); g.lineTo(x, h);
  }
  for (var lat = Math.floor(se.lat / step) * step; lat <= nw.lat; lat += step) {
    var y = obgScreen(lat, 0).y; g.moveTo(0, y); g.lineTo(w, y);
  }
  g.stroke();
}
function obgDrawTiles(g, url) {
  var z = Math.max(0, Math.min(19, Math.round(obg.zoom))), n = Math.pow(2, z);
  var c = obgWorld(obg.lat, obg.lon, z);
  var x0 = Math.floor((c.x - obg.canvas.width / 2) / 256), y0 = Math.floor((c.y - obg.canvas.height / 2) / 256);
  for (var tx = x0; tx * 256 < c.x + obg.canvas.width / 2; ++tx)
    for (var ty = Math.max(0, y0); ty < n && ty * 256 < c.y + obg.canvas.height / 2; ++ty) {
      var key = z + '/' + (((tx % n) + n) % n) + '/' + ty, img = obg.tiles[key];
      if (!img) {
        img = obg.tiles[key] = new Image();
        img.onload = obgDraw;
        img.src = url.replace('{z}', z).replace('{x}', ((tx % n) + n) % n).replace('{y}', ty);
      }
      if (img.complete && img.naturalWidth)
        g.drawImage(img, tx * 256 - c.x + obg.canvas.width / 2, ty * 256 - c.y + obg.canvas.height / 2);
    }
}

function obgDraw() {
  if (!obg.canvas) return;
  var g = obg.canvas.getContext('2d');
  obgDrawGrid(g);
  obg.drawn = { lines: 0, pois: 0 };
  obg.lines.forEach(function (line) {
    var pts = obgDecodeLine(line);
    if (pts.length < 2) return;
    g.strokeStyle = line.color && line.color !== 'null' ? line.color : '#d03020';
    g.lineWidth = line.width > 0 ? line.width : 3;
    g.beginPath();
    pts.forEach(function (p, i) {
      // Points of a finer level than the view wait for a closer zoom; the ends always show.
      if (i > 0 && i < pts.length - 1 && p.level > obg.zoom) return;
      var s = obgScreen(p.lat, p.lon);
      if (i === 0) g.moveTo(s.x, s.y); else g.lineTo(s.x, s.y);
    });
    g.stroke();
    obg.drawn.lines++;
  });
  obg.pois.forEach(function (p) {
    var s = obgScreen(p.lat, p.lon);
    g.fillStyle = '#2060c0';
    g.beginPath(); g.arc(s.x, s.y, 6, 0, 2 * Math.PI); g.fill();
    obg.drawn.pois++;
  });
  for (var id in obg.laps) {
    var lp = obg.laps[id], s = obgScreen(lp.lat, lp.lng);
    g.fillStyle = lp.type === 'ESplitPoint' ? '#e0a000' : '#109040';
    g.fillRect(s.x - 6, s.y - 6, 12, 12);
  }
}

function obgHit(x, y) {
  for (var id in obg.laps) {
    var s = obgScreen(obg.laps[id].lat, obg.laps[id].lng);
    if (Math.abs(s.x - x) <= 7 && Math.abs(s.y - y) <= 7) return { lap: obg.laps[id] };
  }
  for (var i = 0; i < obg.pois.length; ++i) {
    var p = obgScreen(obg.pois[i].lat, obg.pois[i].lon);
    if ((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) <= 64) return { poi: obg.pois[i] };
  }
  return null;
}

function obgShowPopup(poi, x, y) {
  if (!obg.popup) {
    obg.popup = document.createElement('div');
    obg.popup.className = 'obgPopup';
    document.body.appendChild(obg.popup);
  }
  var title = document.createElement('b');
  title.textContent = poi.name;
  obg.popup.innerHTML = '';
  obg.popup.appendChild(title);
  var memo = document.createElement('div');
  // The pop-up text is the program's own HTML, its texts escaped there.
  memo.innerHTML = poi.memo || '';
  obg.popup.appendChild(memo);
  obg.popup.style.left = (x + 10) + 'px';
  obg.popup.style.top = (y + 10) + 'px';
  obg.popup.style.display = 'block';
}

function obgMouse() {
  var c = obg.canvas;
  c.addEventListener('mousedown', function (e) {
    var hit = obgHit(e.offsetX, e.offsetY);
    obg.drag = { x: e.offsetX, y: e.offsetY, lap: hit && hit.lap, moved: false, poi: hit && hit.poi };
  });
  c.addEventListener('mousemove', function (e) {
    if (!obg.drag) return;
    var dx = e.offsetX - obg.drag.x, dy = e.offsetY - obg.drag.y;
    if (Math.abs(dx) + Math.abs(dy) > 2) obg.drag.moved = true;
    if (obg.drag.lap) {
      var at = obgAt(e.offsetX, e.offsetY);
      obg.drag.lap.lat = at.lat; obg.drag.lap.lng = at.lon;
    } else {
      var centre = obgAt(obg.canvas.width / 2 - dx, obg.canvas.height / 2 - dy);
      obg.lat = centre.lat; obg.lon = centre.lon;
      obg.drag.x = e.offsetX; obg.drag.y = e.offsetY;
    }
    obgDraw();
  });
  c.addEventListener('mouseup', function (e) {
    var d = obg.drag;
    obg.drag = null;
    if (!d) return;
    if (d.lap && d.moved && obg.editMap)
      obgSend('cmd:LapAnalysisMoveLapPnt:' + d.lap.id + ':' + d.lap.lat.toFixed(8) + ':' + d.lap.lng.toFixed(8));
    else if (d.poi && !d.moved) obgShowPopup(d.poi, e.offsetX, e.offsetY);
    else if (obg.popup && !d.moved) obg.popup.style.display = 'none';
  });
  c.addEventListener('dblclick', function (e) {
    var hit = obgHit(e.offsetX, e.offsetY);
    if (hit && hit.lap && obg.editMap) obgSend('cmd:LapAnalysisRemoveLapPnt:' + hit.lap.id);
  });
  c.addEventListener('wheel', function (e) {
    e.preventDefault();
    wndZoomToFromAP(obg.lat, obg.lon, obg.zoom + (e.deltaY < 0 ? 1 : -1));
  });
}

function initLayout() {
  document.body.style.margin = '0';
  var data = document.createElement('div');
  data.id = 'appData';
  data.style.display = 'none';
  document.body.appendChild(data);
  obg.canvas = document.createElement('canvas');
  obg.canvas.id = 'obgMap';
  document.body.appendChild(obg.canvas);
  var bar = document.createElement('div');
  bar.className = 'obgZoom';
  [['+', 1], ['\u2212', -1]].forEach(function (b) {
    var button = document.createElement('button');
    button.textContent = b[0];
    button.onclick = function () { wndZoomToFromAP(obg.lat, obg.lon, obg.zoom + b[1]); };
    bar.appendChild(button);
  });
  document.body.appendChild(bar);
  function size() {
    obg.canvas.width = window.innerWidth;
    obg.canvas.height = window.innerHeight;
    obgDraw();
  }
  window.addEventListener('resize', size);
  size();
  obgMouse();
  if (window.gApJsCtrl) obgSend('cmd:onInitLayout');
}

function mapMain() {
  obg.zoom = obgOption('zoomLevel', 2);
  obg.lat = obgOption('startLat', 45);
  obg.lon = obgOption('startLon', 10);
  if (window.gApJsCtrl) {
    obgSend('cmd:GenerateData');
    return;
  }
  obg.lines = window.gvoaLines || [];
  obg.pois = window.gvoaMarkers || [];
  obgFit(obgOption('minLat', -5000), obgOption('minLon', -5000), obgOption('maxLat', -5000), obgOption('maxLon', -5000));
  obgDraw();
}

// Calls from the program.
function appReloadData() { obgSend('cmd:GenerateData'); }
function appGenerateData(lines, pois, icon) {
  // The arrays are script literals the program wrote.
  obg.lines = (new Function('return ' + lines + ';'))() || [];
  obg.pois = (new Function('return ' + pois + ';'))() || [];
  obg.icon = JSON.parse(icon);
  if (!obg.started && obgOption('fitToTrack', true)) obgFitData();
  obgDraw();
  if (!obg.started) {
    obg.started = true;
    obgSend('cmd:onAfterInitGData');
  }
}
function appEnableEditMap(flag) { obg.editMap = String(flag) === 'true'; }
function wndZoomToFromAP(lat, lon, zoom) {
  obg.lat = Number(lat); obg.lon = Number(lon);
  obg.zoom = Math.max(0, Math.min(20, Number(zoom)));
  obgDraw();
}
function appAddLapPoint(json) {
  var p = JSON.parse(json);
  obg.laps[p.id] = { id: p.id, type: p.type, name: p.name, lat: Number(p.lat), lng: Number(p.lng) };
  obgDraw();
}
function appUpdateLapPoint(json) {
  var p = JSON.parse(json), lap = obg.laps[p.id];
  if (lap) { lap.lat = Number(p.lat); lap.lng = Number(p.lng); }
  obgDraw();
}
function appRemoveLapPoint(id) { delete obg.laps[id]; obgDraw(); }
function appReload() { window.location.reload(); }
function onUpdateMarker(json) {
  var m = JSON.parse(json);
  if (!obg.markerBox) {
    obg.markerBox = document.createElement('div');
    obg.markerBox.className = 'obgMarkerBox';
    document.body.appendChild(obg.markerBox);
  }
  var rows = [[m.MarkerInfo, m.Marker1, m.Marker2], [m.Time, m.TimeData1, m.TimeData2],
              [m.Distance, m.DistanceData1, m.DistanceData2], [m.Speed, m.SpeedData1, m.SpeedData2],
              [m.Elevation, m.ElevationData1, m.ElevationData2]];
  var table = document.createElement('table');
  rows.forEach(function (r) {
    var tr = table.insertRow();
    r.forEach(function (t) { tr.insertCell().textContent = t; });
  });
  obg.markerBox.innerHTML = '';
  obg.markerBox.appendChild(table);
}
function onEditLine(line) {
  var l = (new Function('return ' + line + ';'))();
  obgFit(l.minLat, l.minLon, l.maxLat, l.maxLon);
  obgDraw();
}
function onPosition(lat, lon) { wndZoomToFromAP(lat, lon, obg.zoom); }
function expose(e) { if (window.console) console.log(String(e)); }
// What is on the map now.
function obgDrawnCounts() { return JSON.stringify(obg.drawn); }
