'use strict';
// zarik-host serve: the plan on its two canvases (the plan itself, and over it what follows the pointer), as
// app.js's model has it: only the elements in view are drawn, found through a grid of cells, which also finds
// what the pointer hits and the anchors it snaps to. The view changes only by the user's zoom, pan and fit.

// ---- the grid of cells: which elements may be in a box of the plan ----

const MAX_CELLS = 64;  // an element over more cells than this is checked always

function buildGrid() {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  for (const e of page.byId.values()) {
    const [a, b, c, d] = e.box.map(num);
    if (a < x0) x0 = a; if (b < y0) y0 = b; if (c > x1) x1 = c; if (d > y1) y1 = d;
  }
  const span = Math.max(x1 - x0, y1 - y0);
  const cell = Number.isFinite(span) && span > 0 ? span / Math.max(1, Math.sqrt(page.byId.size / 4)) : 100;
  page.grid = {cell, cells: new Map(), big: new Set()};
  for (const e of page.byId.values()) gridAdd(e);
}

function cellRange(box) {
  const c = page.grid.cell, [x0, y0, x1, y1] = box.map(num);
  return [Math.floor(x0 / c), Math.floor(y0 / c), Math.floor(x1 / c), Math.floor(y1 / c)];
}

function gridCells(e, f) {
  const [i0, j0, i1, j1] = cellRange(e.box);
  if (!((i1 - i0 + 1) * (j1 - j0 + 1) <= MAX_CELLS)) return false;  // NaN boxes too
  for (let i = i0; i <= i1; ++i) for (let j = j0; j <= j1; ++j) f(`${i} ${j}`);
  return true;
}

function gridAdd(e) {
  const cells = page.grid.cells;
  if (!gridCells(e, (key) => { const list = cells.get(key); if (list) list.push(e); else cells.set(key, [e]); }))
    page.grid.big.add(e);
}

function gridRemove(e) {
  const cells = page.grid.cells;
  if (!gridCells(e, (key) => { const list = cells.get(key), i = list ? list.indexOf(e) : -1; if (i >= 0) list.splice(i, 1); }))
    page.grid.big.delete(e);
}

// Every element whose box meets the plan box [x0, y0, x1, y1], once each.
function query(x0, y0, x1, y1) {
  const found = [...page.grid.big], stamp = ++page.stamp;
  const [i0, j0, i1, j1] = cellRange([x0, y0, x1, y1]);
  const meets = (e) => e.box[0] <= x1 && e.box[2] >= x0 && e.box[1] <= y1 && e.box[3] >= y0;
  if ((i1 - i0 + 1) * (j1 - j0 + 1) > page.grid.cells.size) {
    for (const e of page.byId.values()) if (!page.grid.big.has(e) && meets(e)) found.push(e);
    return found;
  }
  for (let i = i0; i <= i1; ++i) for (let j = j0; j <= j1; ++j) {
    for (const e of page.grid.cells.get(`${i} ${j}`) || []) {
      if (e.seen === stamp) continue;
      e.seen = stamp;
      if (meets(e)) found.push(e);
    }
  }
  return found;
}

// ---- the view: plan (x, y) <-> canvas pixels; it changes only by the user's zoom, pan and fit ----

const toScreen = (x, y) => { const v = page.view; return [page.size[0] / 2 + (x - v.cx) * v.k, page.size[1] / 2 - (y - v.cy) * v.k]; };
const toPlan = (sx, sy) => { const v = page.view; return [v.cx + (sx - page.size[0] / 2) / v.k, v.cy - (sy - page.size[1] / 2) / v.k]; };

function fit() {
  let [x0, y0, x1, y1] = [Infinity, Infinity, -Infinity, -Infinity];
  const take = (a, b, c, d) => { x0 = Math.min(x0, a); y0 = Math.min(y0, b); x1 = Math.max(x1, c); y1 = Math.max(y1, d); };
  for (const e of page.byId.values()) if (e.box.every((v) => Number.isFinite(num(v)))) take(...e.box);
  for (const box of page.marked.values()) take(...box);
  for (const [a, b, c, d] of ((page.s && page.s.lines) || []).map((line) => line.map(num)).filter((l) => l.every(Number.isFinite))) take(Math.min(a, c), Math.min(b, d), Math.max(a, c), Math.max(b, d));
  if (!(x1 >= x0)) [x0, y0, x1, y1] = [0, 0, 100, 100];
  const [w, h] = page.size, margin = 30;
  const k = Math.min((w - 2 * margin) / Math.max(x1 - x0, 1e-9), (h - 2 * margin) / Math.max(y1 - y0, 1e-9));
  page.view = {cx: (x0 + x1) / 2, cy: (y0 + y1) / 2, k: k > 0 && Number.isFinite(k) ? k : 1};
  // Until the user zooms or pans, the fitted view follows the window (the panes resized or hidden, the
  // window made smaller): the fit at load is the same as Fit, whatever the page laid out after it.
  page.viewFitted = true;
  touch('plan');
}

function zoomAbout(sx, sy, factor) {
  const [x, y] = toPlan(sx, sy), v = page.view;
  page.viewFitted = false;
  v.k = Math.min(Math.max(v.k * factor, 1e-9), 1e9);
  const [x2, y2] = toPlan(sx, sy);
  v.cx += x - x2;
  v.cy += y - y2;
  touch('plan');
}


const TEXT_TYPES = new Set(['text', 'label']);

// The looks an element's geometry is traced in: each one path, stroked (or filled) once a frame for all the
// elements that use it, so that a frame of 100,000 elements is a few calls to the canvas.
const LOOKS = {
  hatch: {fill: '#dde3ea', rule: 'evenodd'},  // a drawing's hatches, behind everything
  fill: {fill: '#e8e8e8'},
  text: {stroke: '#3060c0', width: 1},
  other: {stroke: '#606060', width: 1},
  locked: {stroke: '#606060', width: 1, dash: [4, 2]},
  leader: {stroke: '#3060c0', width: 1},
  dot: {fill: '#3060c0'},
  solid: {fill: '#303030'},                   // a drawing's lines and solids: dark, grey when not editable
  solidLocked: {fill: '#9098a0'},
  line: {stroke: '#303030', width: 1},
  lineLocked: {stroke: '#9098a0', width: 1},
};

// How one element is drawn: its geometry traced into the paths of its looks, and what goes on top of every path
// (its texts) handed to later. px(x, y) is the canvas point of a plan point, k the pixels per plan unit, words
// whether the boxes' texts are drawn at all (not when thousands are in view). A drawing's element is drawn as
// the drawing shows it (e.shape), its texts at their height or as bars; everything else about the plan (the
// selection, the moves, the align lines, hover and snaps) works from the element's box, which a drawing's
// element shows only as the selection's outline.
function drawElement(e, path, later, px, k, words) {
  if (e.shape) {
    // The shape stands where the drawing placed it, the box's lower left corner then at e.shape.at: a move
    // sends the box alone, and the shape goes with it.
    const at = e.shape.at || [], dx = num(e.box[0]) - num(at[0]), dy = num(e.box[1]) - num(at[1]);
    const [mx, my] = Number.isFinite(dx) && Number.isFinite(dy) ? [dx, dy] : [0, 0];
    const moved = (x, y) => px(x + mx, y + my), locked = e.editable === false;
    traceShape(path('hatch'), e.shape, moved, HATCH);
    traceShape(path(locked ? 'solidLocked' : 'solid'), e.shape, moved, SOLID);
    traceShape(path(locked ? 'lineLocked' : 'line'), e.shape, moved, LINE);
    if (e.shape.texts.length) later((ctx) => drawShapeTexts(ctx, e, moved, k));
    return;
  }
  const [x0, y0, x1, y1] = e.box;
  const [sx, sy] = px(x0, y1), w = (x1 - x0) * k, h = (y1 - y0) * k;
  if (!TEXT_TYPES.has(e.type) && w * h > 4) path('fill').rect(sx, sy, w, h);
  path(e.editable === false ? 'locked' : TEXT_TYPES.has(e.type) ? 'text' : 'other').rect(sx, sy, w, h);
  if (!words) return;
  if (e.type === 'label') {
    const leader = path('leader');
    leader.moveTo(sx, sy + h);
    leader.lineTo(sx - 20, sy + h + 20);
    path('dot').moveTo(sx - 18, sy + h + 20);
    path('dot').arc(sx - 20, sy + h + 20, 2, 0, 2 * Math.PI);
  }
  if (w < 24) return;
  later((ctx) => {
    ctx.font = '9px sans-serif';
    ctx.fillStyle = '#909090';
    ctx.textBaseline = 'alphabetic';
    ctx.fillText(`${e.id} ${e.type}`, sx, sy - 3, Math.max(w, 40));
    if (TEXT_TYPES.has(e.type) && typeof e.text === 'string' && h >= 10) {
      ctx.font = `${Math.min(12, Math.max(8, h * 0.6))}px sans-serif`;
      ctx.fillStyle = '#1d2430';
      ctx.textBaseline = 'middle';
      ctx.fillText(e.text, sx + 2, sy + h / 2, w - 4);
    }
  });
}

function drawPlan() {
  const canvas = $('zh-plan'), ctx = canvas.getContext('2d'), [w, h] = page.size, k = page.view.k;
  ctx.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, w, h);
  drawGrid(ctx);
  const [x0, y1] = toPlan(0, 0), [x1, y0] = toPlan(w, h);
  const shown = query(x0, y0, x1, y1);
  if (shown.length < 20000) shown.sort((a, b) => page.order.get(a.id) - page.order.get(b.id));
  const ox = w / 2 - page.view.cx * k, oy = h / 2 + page.view.cy * k;
  const px = (x, y) => [ox + x * k, oy - y * k];
  const outline = (boxes) => () => { for (const box of boxes) ctx.rect(ox + box[0] * k, oy - box[3] * k, (box[2] - box[0]) * k, (box[3] - box[1]) * k); };
  // Where the moved elements were, dashed, under everything.
  const moves = [...page.marked].filter(([id]) => page.byId.has(id));
  stroke(ctx, '#a0a0a0', 1, [3, 3], outline(moves.map(([, box]) => box)));
  const paths = new Map(), later = [], words = shown.length <= 3000;
  const path = (look) => { let p = paths.get(look); if (!p) paths.set(look, (p = new Path2D())); return p; };
  for (const e of shown) drawElement(e, path, (draw) => later.push(draw), px, k, words);
  const paint = (name) => {
    const p = paths.get(name), look = LOOKS[name];
    if (!p) return;
    if (look.fill) { ctx.fillStyle = look.fill; ctx.fill(p, look.rule || 'nonzero'); }
    if (look.stroke) { Object.assign(ctx, {strokeStyle: look.stroke, lineWidth: look.width}); ctx.setLineDash(look.dash || []); ctx.stroke(p); }
  };
  // The fills (hatches lightly, behind everything) under the selection, the selection (the boxes' outlines)
  // under the lines.
  paint('hatch');
  paint('fill');
  stroke(ctx, '#f0a020', 4, [], outline(shown.filter((e) => page.selected.has(e.id)).map((e) => e.box)));
  for (const name of Object.keys(LOOKS)) if (name !== 'hatch' && name !== 'fill') paint(name);
  for (const draw of later) draw(ctx);
  const refused = new Set(page.s.refusedLines || []);
  (page.s.lines || []).map((line) => line.map(num)).forEach(([a, b, c, d], i) => drawAlignLine(ctx, toScreen(a, b), toScreen(c, d), refused.has(i)));
  stroke(ctx, '#d04010', 1.5, [], () => {
    for (const [id, box] of moves) arrow(ctx, toScreen((box[0] + box[2]) / 2, (box[1] + box[3]) / 2), edgeToward(page.byId.get(id), toScreen((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)));
  });
}

const centre = (e) => toScreen((e.box[0] + e.box[2]) / 2, (e.box[1] + e.box[3]) / 2);

// Where the line from [sx, sy] to the element's centre meets the element's box: a move's arrow ends at the
// element's edge, not inside its text; at its centre when the line starts inside the box.
function edgeToward(e, [sx, sy]) {
  const [cx, cy] = centre(e), [left, top] = toScreen(e.box[0], e.box[3]), [right, bottom] = toScreen(e.box[2], e.box[1]);
  const dx = cx - sx, dy = cy - sy;
  let low = 0;
  for (const [p, q] of [[-dx, sx - left], [dx, right - sx], [-dy, sy - top], [dy, bottom - sy]]) {
    if (Math.abs(p) < 1e-12) continue;
    if (p < 0) low = Math.max(low, q / p);
  }
  return low > 0 && low <= 1 ? [sx + dx * low, sy + dy * low] : [cx, cy];
}

function stroke(ctx, color, width, dash, trace) {
  ctx.beginPath();
  trace();
  Object.assign(ctx, {strokeStyle: color, lineWidth: width});
  ctx.setLineDash(dash);
  ctx.stroke();
}

// An align line across the whole canvas, its two points marked; one the module refused grey, dashed and labelled.
function drawAlignLine(ctx, [ax, ay], [bx, by], refused) {
  const dx = bx - ax, dy = by - ay, length = Math.hypot(dx, dy), far = (page.size[0] + page.size[1]) * 4;
  const color = refused ? '#909090' : '#c03090';
  stroke(ctx, color, 1.5, refused ? [4, 4] : [10, 5], () => {
    if (length > 1e-9) { ctx.moveTo(ax - dx / length * far, ay - dy / length * far); ctx.lineTo(ax + dx / length * far, ay + dy / length * far); }
  });
  stroke(ctx, color, 1.5, [], () => { for (const [x, y] of [[ax, ay], [bx, by]]) { ctx.moveTo(x + 3.5, y); ctx.arc(x, y, 3.5, 0, 2 * Math.PI); } });
  if (refused) {
    ctx.font = '11px sans-serif';
    ctx.fillStyle = color;
    ctx.fillText('refused', bx + 6, by - 6);
  }
}

function arrow(ctx, [ax, ay], [bx, by]) {
  const angle = Math.atan2(by - ay, bx - ax);
  ctx.moveTo(ax, ay);
  ctx.lineTo(bx, by);
  for (const side of [-0.45, 0.45]) { ctx.moveTo(bx, by); ctx.lineTo(bx - 8 * Math.cos(angle + side), by - 8 * Math.sin(angle + side)); }
}

function drawGrid(ctx) {
  const step = gridStep();
  if (!$('zh-snap-grid').checked || !step || step * page.view.k < 8) return;
  const [w, h] = page.size, [x0, y1] = toPlan(0, 0), [x1, y0] = toPlan(w, h);
  ctx.fillStyle = '#c8ccd4';
  for (let x = Math.ceil(x0 / step) * step; x <= x1; x += step)
    for (let y = Math.ceil(y0 / step) * step; y <= y1; y += step) { const [sx, sy] = toScreen(x, y); ctx.fillRect(sx - 0.5, sy - 0.5, 1.5, 1.5); }
}

// What lies over the plan and follows the pointer: the snapped point, the rubber band, the selection window.
function drawOverlay() {
  const ctx = $('zh-overlay').getContext('2d'), [w, h] = page.size, p = page.pointer, wait = page.s.wait;
  ctx.setTransform(devicePixelRatio, 0, 0, devicePixelRatio, 0, 0);
  ctx.clearRect(0, 0, w, h);
  if (wait && wait.kind === 'line' && wait.from && !page.s.ended) {
    const [ax, ay] = toScreen(...wait.from.map(num));
    stroke(ctx, '#d04010', 1.5, [], () => { ctx.moveTo(ax + 4, ay); ctx.arc(ax, ay, 4, 0, 2 * Math.PI); });
    if (p) stroke(ctx, '#d04010', 1.5, [6, 4], () => { ctx.moveTo(ax, ay); ctx.lineTo(...toScreen(p.x, p.y)); });
  }
  if (p && p.snap) {
    const [sx, sy] = toScreen(p.x, p.y);
    stroke(ctx, '#008060', 2, [], () => {
      if (p.snap === 'corner') ctx.rect(sx - 5, sy - 5, 10, 10);
      else if (p.snap === 'middle') { ctx.moveTo(sx, sy - 6); ctx.lineTo(sx + 6, sy + 5); ctx.lineTo(sx - 6, sy + 5); ctx.closePath(); }
      else if (p.snap === 'centre') { ctx.moveTo(sx + 6, sy); ctx.arc(sx, sy, 6, 0, 2 * Math.PI); }
      else { ctx.moveTo(sx - 6, sy); ctx.lineTo(sx + 6, sy); ctx.moveTo(sx, sy - 6); ctx.lineTo(sx, sy + 6); }
    });
  }
  cursorPrompt(p, wait);
  const d = page.drag;
  if (d && d.kind === 'window' && d.moved) {
    const crossing = d.sx1 < d.sx0;
    ctx.fillStyle = crossing ? 'rgba(0, 160, 80, 0.08)' : 'rgba(48, 96, 192, 0.08)';
    ctx.fillRect(Math.min(d.sx0, d.sx1), Math.min(d.sy0, d.sy1), Math.abs(d.sx1 - d.sx0), Math.abs(d.sy1 - d.sy0));
    stroke(ctx, crossing ? '#00a050' : '#3060c0', 1, crossing ? [5, 3] : [], () => ctx.rect(d.sx0, d.sy0, d.sx1 - d.sx0, d.sy1 - d.sy0));
  }
}

// While a point is asked for, its prompt stands beside the pointer too, with what is typed for it, as a CAD
// program's dynamic input shows it: the eye stays on the plan.
function cursorPrompt(p, wait) {
  const box = $('zh-cursor-prompt');
  const show = p && picking() && wait && wait.prompt;
  box.hidden = !show;
  if (!show) return;
  const typed = $('zh-command').value;
  box.replaceChildren(wait.prompt, ...(typed ? [el('span', {class: 'typed'}, typed)] : []));
  const [w, h] = page.size, width = box.offsetWidth, height = box.offsetHeight;
  box.style.left = `${Math.max(0, Math.min(p.sx + 18, w - width - 4))}px`;
  box.style.top = `${p.sy + 22 + height > h ? Math.max(0, p.sy - height - 12) : p.sy + 22}px`;
}

const gridStep = () => { const step = Number($('zh-grid-step').value); return step > 0 && Number.isFinite(step) ? step : 0; };

// The point the pointer picks: the nearest of the nine anchors of an element within 10 pixels, else the
// nearest grid point, each when switched on, else the pointer's own plan point.
function snapAt(sx, sy) {
  const [x, y] = toPlan(sx, sy), reach = 10 / page.view.k;
  let best = null, bestDistance = reach;
  if ($('zh-snap-anchors').checked) {
    for (const e of query(x - reach, y - reach, x + reach, y + reach)) {
      const xs = [e.box[0], (e.box[0] + e.box[2]) / 2, e.box[2]], ys = [e.box[1], (e.box[1] + e.box[3]) / 2, e.box[3]];
      for (let i = 0; i < 3; ++i) for (let j = 0; j < 3; ++j) {
        const distance = Math.hypot(xs[i] - x, ys[j] - y);
        if (distance < bestDistance) {
          bestDistance = distance;
          best = {x: xs[i], y: ys[j], snap: i === 1 && j === 1 ? 'centre' : i === 1 || j === 1 ? 'middle' : 'corner'};
        }
      }
    }
  }
  const step = gridStep();
  if (!best && $('zh-snap-grid').checked && step) best = {x: Math.round(x / step) * step || 0, y: Math.round(y / step) * step || 0, snap: 'grid'};
  return {sx, sy, ...(best || {x, y, snap: null})};
}

// The topmost element under the pointer, 3 pixels of slack.
function hit(sx, sy) {
  const [x, y] = toPlan(sx, sy), slack = 3 / page.view.k;
  let best = null;
  for (const e of query(x - slack, y - slack, x + slack, y + slack))
    if (!best || page.order.get(e.id) > page.order.get(best.id)) best = e;
  return best;
}

// ---- the pointer and the wheel over the plan ----

function local(event) {
  const r = $('zh-overlay').getBoundingClientRect();
  return [event.clientX - r.left, event.clientY - r.top];
}

// Two presses of the middle button within this long, and this near, fit the plan.
const DOUBLE_CLICK_MS = 400;

function onPointerDown(event) {
  if (!page.view) return;
  const [sx, sy] = local(event);
  try { event.currentTarget.setPointerCapture(event.pointerId); } catch (ignored) { /* a pointer no longer down */ }
  event.currentTarget.focus({preventScroll: true});
  if (event.button === 2) return void event.preventDefault();  // Enter, when it comes up (contextmenu)
  if (event.button === 1) {
    event.preventDefault();
    const now = performance.now(), last = page.middleDown;
    page.middleDown = now;
    if (last && now - last.at < DOUBLE_CLICK_MS && Math.hypot(sx - last.sx, sy - last.sy) < 6) {
      page.middleDown = 0;
      return void fit();
    }
    page.middleDown = {at: now, sx, sy};
  }
  if (event.button === 1 || (event.button === 0 && page.space)) {
    event.preventDefault();
    if (page.space) page.space.panned = true;
    page.drag = {kind: 'pan', sx, sy, cx: page.view.cx, cy: page.view.cy};
  } else if (event.button === 0) {
    page.drag = {kind: 'window', sx0: sx, sy0: sy, sx1: sx, sy1: sy, moved: false, add: event.shiftKey || event.ctrlKey};
  }
}

function onPointerMove(event) {
  if (!page.view) return;
  const [sx, sy] = local(event), d = page.drag;
  if (d && d.kind === 'pan') {
    page.view.cx = d.cx - (sx - d.sx) / page.view.k;
    page.view.cy = d.cy + (sy - d.sy) / page.view.k;
    page.viewFitted = false;
    touch('plan');
  } else if (d) {
    d.sx1 = sx;
    d.sy1 = sy;
    d.moved = d.moved || Math.hypot(sx - d.sx0, sy - d.sy0) > 4;
  }
  page.pointer = snapAt(sx, sy);
  $('zh-coords').textContent = `x ${page.pointer.x}  y ${page.pointer.y}${page.pointer.snap ? `  (${page.pointer.snap})` : ''}`;
  touch('overlay');
}

function onPointerUp(event) {
  const d = page.drag;
  page.drag = null;
  if (!d || d.kind === 'pan') return void touch('overlay');
  const [sx, sy] = local(event);
  if (picking()) return void pick(snapAt(sx, sy));
  if (!canAct() || waitKind()) return void touch('overlay');
  if (!d.moved) {
    const e = hit(sx, sy), add = event.shiftKey || event.ctrlKey;
    let next = e ? [e.id] : [];
    if (add) next = !e ? [...page.s.selection] : page.selected.has(e.id) ? page.s.selection.filter((id) => id !== e.id) : [...page.s.selection, e.id];
    return void step({select: next});
  }
  selectWindow(d);
}

// A window dragged rightwards selects what lies wholly inside it; dragged leftwards, what it crosses too; with
// Shift or Ctrl it adds to the selection. The host finds the elements (the step names none of them), in the
// boxes they have when it takes the step.
function selectWindow(d) {
  const [ax, ay] = toPlan(d.sx0, d.sy0), [bx, by] = toPlan(d.sx1, d.sy1);
  const box = [Math.min(ax, bx), Math.min(ay, by), Math.max(ax, bx), Math.max(ay, by)];
  const window = {box};
  if (d.sx1 < d.sx0) window.crossing = true;
  if (d.add) window.add = true;
  step({selectWindow: window});
  touch('overlay');
}

function pick(point) {
  step(waitKind() === 'line' ? {lineEnd: [point.x, point.y]} : {point: [point.x, point.y]});
}

function onWheel(event) {
  if (!page.view) return;
  event.preventDefault();
  const [sx, sy] = local(event);
  zoomAbout(sx, sy, Math.exp(-event.deltaY * (event.deltaMode === 1 ? 0.05 : 0.0015)));
  page.pointer = snapAt(sx, sy);
}

function resize() {
  const r = $('zh-plan-pane').getBoundingClientRect(), w = Math.max(1, r.width), h = Math.max(1, r.height);
  if (w === page.size[0] && h === page.size[1]) return;
  for (const canvas of [$('zh-plan'), $('zh-overlay')]) {
    canvas.width = Math.round(w * devicePixelRatio);
    canvas.height = Math.round(h * devicePixelRatio);
  }
  page.size = [w, h];
  if (page.view && page.viewFitted) fit();
  touch('plan');
}

function startPlan() {
  const overlay = $('zh-overlay');
  overlay.addEventListener('pointerdown', onPointerDown);
  overlay.addEventListener('pointermove', onPointerMove);
  overlay.addEventListener('pointerup', onPointerUp);
  overlay.addEventListener('pointerleave', () => { if (!page.drag) { page.pointer = null; touch('overlay'); } });
  overlay.addEventListener('wheel', onWheel, {passive: false});
  overlay.addEventListener('auxclick', (event) => event.preventDefault());
  // A right click on the plan is Enter; the browser's own menu is not shown there.
  overlay.addEventListener('contextmenu', (event) => {
    event.preventDefault();
    if (!page.drag) enter();
  });
}
