'use strict';
// zarik-host serve: the page. The session's stream (/api/events) sends a snapshot, then deltas; the page keeps
// the session as a model, applies each message to it and redraws what changed in one animation frame: the plan
// on a canvas (plan.js; a drawing's shapes, shape.js), the panes as lists that hold only the rows in view
// (panes.js), the dialogs (dialogs.js).
// What the user does is posted as a scenario step, which the host queues to the module.

const TOKEN = new URLSearchParams(location.search).get('token') || '';
const $ = (id) => document.getElementById(id);

// The tab's id: kept by a reload of the tab (sessionStorage lives as long as the tab), so that a reloaded page
// still drives; a tab duplicated from this one (which copies its sessionStorage while this page still runs)
// makes an id of its own. A page that goes marks its id as left for the next page of the tab.
const TAB = (() => {
  const fresh = () => Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
  let id = null;
  try {
    const kept = sessionStorage.getItem('zh-tab'), left = sessionStorage.getItem('zh-tab-left');
    id = kept && kept === left ? kept : fresh();
    sessionStorage.setItem('zh-tab', id);
    sessionStorage.removeItem('zh-tab-left');
    addEventListener('pagehide', () => sessionStorage.setItem('zh-tab-left', id));
  } catch (ignored) { /* no storage: an id for this page alone */ }
  return id || fresh();
})();

const page = {
  s: null,               // the model: the last snapshot with every later delta applied
  byId: new Map(),       // element id -> element, in plan order
  order: new Map(),      // element id -> its place in the plan (drawing order; the topmost is hit first)
  selected: new Set(),
  marked: new Map(),     // id -> its box at the user's last command, for the elements moved since
  grid: null,            // {cell, cells: key -> [element], big: [element]}
  view: null,            // {cx, cy, k}: the plan point at the canvas's centre, pixels per plan unit
  viewFitted: false,     // the view is a fit the user has not zoomed or panned since: it follows the window
  size: [1, 1],          // the canvas in CSS pixels
  dirty: new Set(),      // what the next frame redraws
  frame: 0, frames: 0, afterFrame: [], loadedAt: null,
  traceLines: [''], logLines: [''], traceDropped: 0, logDropped: 0,
  errors: [],            // the page's own posts the server refused, newest first
  ended: false, quitting: false, gone: false, source: null, failures: 0,
  pointer: null,         // {sx, sy, x, y, snap}: the pointer over the plan, the point it picks
  drag: null,            // a pan or a window selection under way
  space: null,           // Space held: {panned} (released without a pan, it is Enter)
  middleDown: 0,         // when the middle button last went down (a second soon after fits)
  stamp: 0,
  dialogs: new Map(), dialogAt: new Map(), tipTimer: 0, tipBox: null, tipAt: [0, 0], alertSentAt: null,
};

function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes))
    if (value !== null && value !== undefined && value !== false) node.setAttribute(name, String(value));
  node.append(...children.map((child) => (typeof child === 'string' ? document.createTextNode(child) : child)));
  return node;
}

// Numbers in the tables with at most 2 decimals, negative zero "-0", as the host's summary writes them; the host
// sends NaN and infinities as the strings "nan", "inf" and "-inf".
const round2 = (value) => Math.round(value * 100) / 100 || 0;
const fmt = (value) => (typeof value === 'string' ? value : Object.is(value, -0) ? '-0' : String(round2(value)));
const num = (value) => (typeof value === 'string' ? {nan: NaN, inf: Infinity, '-inf': -Infinity}[value] : value);

const driving = () => !page.s.driver || page.s.driver === TAB;
const canAct = () => page.s && !page.ended && !page.gone && !page.s.ended && !page.s.alert && driving();
const waitKind = () => (page.s && page.s.wait ? page.s.wait.kind : null);
const picking = () => canAct() && (waitKind() === 'point' || waitKind() === 'line');

// ---- the model ----

const APPENDED = ['opened', 'problems', 'refused', 'taken'];
const PLAN_KEYS = ['elements', 'selection', 'lines', 'refusedLines', 'command'];  // what the plan's canvas shows
// The trace and the log hold at most this many lines in the page (the oldest go first).
const LINES_KEPT = 200000;

function applySnapshot(snapshot) {
  const s = {...snapshot, elements: undefined};
  for (const key of APPENDED) s[key] = s[key] || [];
  s.undo = s.undo || {done: 0, from: 0, entries: []};
  page.s = s;
  [page.byId, page.order, page.ids] = [new Map(), new Map(), null];
  snapshot.elements.forEach((e, i) => { page.byId.set(e.id, e); page.order.set(e.id, i); });
  page.selected = new Set(s.selection);
  page.marked = new Map(Object.entries(s.marked || {}));
  [page.traceLines, page.logLines, page.traceDropped, page.logDropped] = [[''], [''], 0, 0];
  appendText('trace', s.trace || '');
  appendText('log', s.log || '');
  buildGrid();
  if (!page.view) page.fitAsked = true;
  touch('plan', 'elements', 'trace', 'log', 'undo', 'opened', 'problems', 'refused', 'taken', 'bar');
}

function applyDelta(delta) {
  const s = page.s;
  page.heardAt = performance.now();
  if (!s) return;
  if (delta.command) {
    page.marked.clear();
    s.lines = [];
  }
  for (const [key, value] of Object.entries(delta)) {
    if (key === 'elements') for (const e of value) putElement(e);
    else if (APPENDED.includes(key)) for (const entry of value) s[key].push(entry);
    else if (key === 'trace' || key === 'log') appendText(key, value);
    else if (key !== 'command') s[key] = value;
    touch(key);
  }
  if ('selection' in delta) page.selected = new Set(s.selection);
  if (PLAN_KEYS.some((key) => key in delta)) touch('plan');
  touch('bar');
}

// A changed element: a new one whole, a known one with only what changed of it (its text, its box), merged into
// the element the page holds, so that the grid and the panes redo only what the change touches. Its box before a
// move is remembered to draw the move, until the next command.
function putElement(change) {
  const old = page.byId.get(change.id);
  if (!old) {
    page.order.set(change.id, page.order.size);
    page.byId.set(change.id, change);
    gridAdd(change);
    return;
  }
  if ('box' in change && old.box.some((v, i) => v !== change.box[i])) {
    if (!page.marked.has(change.id)) page.marked.set(change.id, old.box);
    gridRemove(old);
    old.box = change.box;
    gridAdd(old);
  }
  for (const key in change) if (key !== 'box' && key !== 'id') old[key] = change[key];
}

function appendText(which, text) {
  const lines = which === 'trace' ? page.traceLines : page.logLines;
  const parts = text.split('\n');
  lines[lines.length - 1] += parts[0];
  for (let i = 1; i < parts.length; ++i) lines.push(parts[i]);
  if (lines.length > LINES_KEPT * 1.25) {
    const cut = lines.length - LINES_KEPT;
    lines.splice(0, cut);
    page[`${which}Dropped`] += cut;
  }
}

// ---- talking to the server ----

function api(path, options = {}) {
  return fetch(path, {...options, cache: 'no-store',
    headers: {'X-Zarik-Token': TOKEN, 'X-Zarik-Tab': TAB, ...options.headers}});
}

async function errorText(response) {
  const text = await response.text();
  try {
    const error = JSON.parse(text).error;
    if (typeof error === 'string') return error;
  } catch (ignored) { /* not JSON: show the text as it is */ }
  return `${response.status} ${text}`.trim();
}

function noteRefused(what, error) {
  page.errors.unshift({what, error});
  page.errors.length = Math.min(page.errors.length, 20);
  touch('refused');
}

// Posts to the server; answers the response when it was a success, else notes why not and answers null.
async function post(path, body, what) {
  const options = {method: 'POST'};
  if (body !== undefined) {
    options.headers = {'Content-Type': 'application/json'};
    options.body = JSON.stringify(body);
  }
  try {
    const response = await api(path, options);
    if (response.ok) return response;
    noteRefused(what, await errorText(response));
  } catch (error) {
    noteRefused(what, `no answer from the server (${error.message})`);
  }
  return null;
}

function step(action) {
  performance.mark('zh-action');
  return post('/api/step', action, JSON.stringify(action));
}

// The stream: a snapshot first, then deltas. On an error the page reconnects itself, a second later, from the
// version it has (the server sends the deltas since, or a snapshot); after RECONNECTS failed tries in a row it
// says the host has gone and offers no action more. When the stream is refused before its first message, the
// page asks for the snapshot four times a second instead.
const RECONNECTS = 3;

function connect() {
  const after = page.s ? `&after=${page.s.version}` : '';
  const source = new EventSource(`/api/events?token=${encodeURIComponent(TOKEN)}&tab=${TAB}${after}`);
  let heard = false;
  page.source = source;
  const heardNow = () => { heard = true; page.failures = 0; };
  source.addEventListener('snapshot', (event) => { heardNow(); applySnapshot(JSON.parse(event.data)); });
  source.addEventListener('delta', (event) => { heardNow(); applyDelta(JSON.parse(event.data)); });
  source.onerror = () => {
    // CLOSED: the server answered, but not with a stream; else the connection failed.
    const refused = source.readyState === EventSource.CLOSED;
    source.close();
    if (page.source !== source) return;
    page.source = null;
    if (page.ended || page.quitting || (page.s && page.s.ended)) return void end();
    if (!heard && refused && page.failures === 0) return void poll();
    page.failures += 1;
    if (page.failures >= RECONNECTS) return void gone();
    setStatus(`no connection to the host, reconnecting (try ${page.failures + 1} of ${RECONNECTS})`);
    setTimeout(connect, 1000);
  };
}

async function poll() {
  let after = null;
  while (!page.ended && !page.gone) {
    let state;
    try {
      const response = await api('/api/state');
      if (response.status === 403) return void setStatus(await response.text());
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      state = await response.json();
      page.failures = 0;
    } catch (error) {
      if (page.quitting) return void end();
      page.failures += 1;
      if (page.failures >= RECONNECTS) return void gone();
      setStatus(`no connection to the host, retrying (${error.message})`);
      await new Promise((resolve) => setTimeout(resolve, 1000));
      continue;
    }
    if (state.version !== after) applySnapshot(state);
    after = state.version;
    await new Promise((resolve) => setTimeout(resolve, 250));
  }
}

// The host has gone (it ended or was stopped without a word to this page): said, and nothing offered more.
function gone() {
  page.gone = true;
  document.body.classList.add('gone');
  touch('bar');
}

// ---- one frame draws whatever changed since the last ----

function touch(...parts) {
  for (const part of parts) page.dirty.add(part);
  if (!page.frame) page.frame = requestAnimationFrame(drawFrame);
}

function drawFrame() {
  page.frame = 0;
  const dirty = page.dirty;
  page.dirty = new Set();
  if (!page.s) return;
  renderBar();
  if (page.fitAsked) { page.fitAsked = false; resize(); fit(); dirty.add('plan'); }
  if (dirty.has('plan')) drawPlan();
  drawOverlay();
  renderDialogs(page.s);
  renderCover(page.s);
  renderAlert(page.s);
  renderPanes(dirty);
  page.frames += 1;
  if (page.loadedAt === null) page.loadedAt = performance.now();
  if (page.s.ended) end();
  for (const callback of page.afterFrame.splice(0)) callback();
}

// ---- the bar, Save, Quit, taking over ----

function renderBar() {
  const s = page.s, name = (s.addOn && s.addOn.name) || 'zarik-host', wait = s.wait, act = canAct();
  $('zh-addon').textContent = name;
  $('zh-addon').title = (s.addOn && s.addOn.description) || '';
  $('zh-scenario').textContent = s.scenario ? `scenario: ${s.scenario}` : '';
  document.title = `${name} · ${s.scenario || ''} · zarik-host`;
  const menus = JSON.stringify([name, s.menus]);
  if (page.menusShown !== menus) {
    page.menusShown = menus;
    // A menu named as the add-on is under its name already.
    $('zh-menu').replaceChildren(...s.menus.flatMap((m) => [...(m.title === name ? [] : [el('span', {class: 'menu-title'}, m.title)]),
      ...m.items.map((item) => (item === '-' ? el('span', {class: 'separator', role: 'separator'})
        : el('button', {type: 'button', 'data-item-text': item}, item)))]));
  }
  for (const button of $('zh-menu').querySelectorAll('button')) button.disabled = !act || Boolean(wait);
  const u = s.undo, count = (u.from || 0) + u.entries.length;
  $('zh-undo-button').disabled = !act || Boolean(wait) || !(u.done > (u.dropped || 0));
  $('zh-redo-button').disabled = !act || Boolean(wait) || !(u.done < count);
  const canSave = s.canSave !== false;
  $('zh-save').disabled = !act || !canSave;
  $('zh-save').title = canSave ? 'The session so far as a scenario file' : s.saveBlocked || 'Save is not possible now';
  $('zh-quit').disabled = page.ended || page.gone || Boolean(s.ended) || !driving();
  $('zh-take-over').disabled = page.ended || page.gone;
  $('zh-watch').hidden = driving() || Boolean(s.ended) || page.gone;
  document.body.classList.toggle('watching', !driving());
  $('zh-overlay').classList.toggle('picking', picking());
  let status = 'ready';
  if (s.ended) status = 'ended';
  else if (page.gone) status = `the host has gone: no answer to ${RECONNECTS} tries to reconnect; nothing can be done here any more`;
  else if (!driving()) status = 'watching';
  else if (s.alert) status = 'an alert waits for its button';
  else if (wait && wait.kind === 'point') status = 'waiting for a point';
  else if (wait && wait.kind === 'line') status = 'waiting for the end of the line';
  else if (wait && wait.kind === 'modal') status = `waiting in the modal dialog "${wait.dialog}"`;
  else if (s.dialogs.some((d) => d.busy)) status = 'busy';
  setStatus(status);
  $('zh-prompt').textContent = !s.ended && !page.gone && wait && wait.prompt ? wait.prompt : '';
  $('zh-count').textContent = `(${page.byId.size}, ${page.selected.size} selected)`;
  for (const [id, list] of [['zh-refused-count', s.refused.length + page.errors.length], ['zh-problems-count', s.problems.length],
    ['zh-opened-count', s.opened.length], ['zh-steps-count', s.taken.length]])
    $(id).textContent = list ? `(${list})` : '';
  for (const button of document.querySelectorAll('#zh-bar button, #zh-watch button'))
    if (page.ended || page.gone) button.disabled = button.id !== 'zh-panes-button';
  foldByDefault(s);
}

function setStatus(text) {
  $('zh-status').textContent = text;
}

function end() {
  if (page.ended) return;
  page.ended = true;
  if (page.source) page.source.close();
  document.body.classList.add('ended');
  setStatus('ended');
  $('zh-prompt').textContent = '';
  $('zh-cover').hidden = true;
  $('zh-alert').hidden = true;
  hideTooltip();
  for (const button of document.querySelectorAll('#zh-bar button, #zh-watch button'))
    if (button.id !== 'zh-panes-button') button.disabled = true;
}

async function save() {
  const response = await post('/api/save', undefined, 'Save');
  if (!response) return;
  const disposition = response.headers.get('Content-Disposition') || '';
  const match = /filename="([^"]+)"/.exec(disposition) || /filename=([^;\s]+)/.exec(disposition);
  const url = URL.createObjectURL(await response.blob());
  const link = el('a', {href: url, download: match ? match[1] : 'session.json'});
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

async function quit() {
  page.quitting = true;
  if (await post('/api/quit', undefined, 'Quit')) end();
  else page.quitting = false;
}

// ---- the command line and the keys ----

// A point typed as at a CAD program's prompt: "x, y" (or "x y"); for a line's end "@dx, dy" from its first
// point; polar, "d<a" (d from the origin at a degrees, counterclockwise from the x axis) and "@d<a" from the
// line's first point. Answers [x, y], or null for what is no point.
const NUMBER = '([-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:e[-+]?\\d+)?)';
const CARTESIAN = new RegExp(`^\\s*(@?)\\s*${NUMBER}\\s*(?:[,;]|\\s)\\s*${NUMBER}\\s*$`, 'i');
const POLAR = new RegExp(`^\\s*(@?)\\s*${NUMBER}\\s*<\\s*${NUMBER}\\s*$`, 'i');

function typedPoint(text) {
  const from = () => (waitKind() === 'line' && page.s.wait.from ? page.s.wait.from.map(num) : [NaN, NaN]);
  let match = CARTESIAN.exec(text), point = null;
  if (match) {
    const [a, b] = [Number(match[2]), Number(match[3])];
    point = match[1] ? [from()[0] + a, from()[1] + b] : [a, b];
  } else if ((match = POLAR.exec(text))) {
    const [d, angle] = [Number(match[2]), Number(match[3]) * Math.PI / 180];
    const [x0, y0] = match[1] ? from() : [0, 0];
    point = [x0 + d * Math.cos(angle), y0 + d * Math.sin(angle)];
  }
  return point && point.every(Number.isFinite) ? point : null;
}

// The last menu command taken, which Enter repeats: from the steps taken, so that a reload repeats it too.
function lastCommand() {
  const taken = page.s ? page.s.taken : [];
  for (let i = taken.length - 1; i >= 0; --i) if (taken[i].step && 'menu' in taken[i].step) return taken[i].step.menu;
  return null;
}

// Enter, as a CAD program takes it: with a point typed, the point; with nothing typed and no command running,
// the last command again; with nothing typed while a point is asked for, nothing (Escape cancels).
function enter() {
  const input = $('zh-command'), text = input.value;
  if (text.trim() === '') {
    const last = lastCommand();
    if (!picking() && canAct() && !waitKind() && last !== null) step({menu: last});
    return;
  }
  const point = typedPoint(text);
  if (!point) return void noteRefused(JSON.stringify(text), 'type a point as x, y; @dx, dy; d<angle or @d<angle');
  if (!picking()) return void noteRefused(JSON.stringify(text), 'no point is asked for now');
  input.value = '';
  touch('overlay');
  pick({x: point[0], y: point[1]});
}

function onCommand(event) {
  const input = event.currentTarget;
  if (event.key === 'Escape') { input.value = ''; input.blur(); if (picking()) step({cancel: true}); event.preventDefault(); return; }
  if (event.key === 'Enter' || (event.key === ' ' && input.value.trim() === '')) {
    event.preventDefault();
    event.stopPropagation();
    enter();
  }
}

function undo(kind) {
  const u = page.s.undo;
  if (canAct() && !waitKind() && (kind === 'undo' ? u.done > (u.dropped || 0) : u.done < (u.from || 0) + u.entries.length)) step({[kind]: 1});
}

// Arrows pan the view by 80 pixels, + and - zoom about its centre (while no point is typed).
const PAN = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1]};

function onKey(event) {
  if (page.ended || !page.s) return;
  const typing = /^(INPUT|TEXTAREA|SELECT|BUTTON)$/.test(document.activeElement.tagName) && document.activeElement.type !== 'checkbox';
  const ctrl = event.ctrlKey || event.metaKey, key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (key === 'Enter' && page.s.alert) answerAlert(1);
  else if (key === 'Escape' && page.drag) { page.drag = null; touch('overlay'); }
  else if (key === 'Escape' && picking()) step({cancel: true});
  else if (typing) return;
  else if (ctrl && key === 'z' && !event.shiftKey) undo('undo');
  else if (ctrl && (key === 'y' || (key === 'z' && event.shiftKey))) undo('redo');
  else if (ctrl && key === 'a') { if (canAct() && !waitKind()) step({select: 'all'}); }
  else if (key === 'Enter' && !ctrl) enter();
  else if (key === 'Home') fit();
  else if (PAN[key] && page.view) { page.view.cx += PAN[key][0] * 80 / page.view.k; page.view.cy += PAN[key][1] * 80 / page.view.k; page.viewFitted = false; touch('plan'); }
  else if ((key === '+' || key === '=' || key === '-') && !ctrl && !picking() && page.view) zoomAbout(page.size[0] / 2, page.size[1] / 2, key === '-' ? 1 / 1.25 : 1.25);
  else if (key === 'F3' || key === 'F9') $(key === 'F3' ? 'zh-snap-anchors' : 'zh-snap-grid').click();
  else if (key === ' ') { if (!page.space) page.space = {panned: false}; }
  else if (picking() && !ctrl && /^[-+\d.@]$/.test(key)) return void $('zh-command').focus();  // the key types into it
  else return;
  event.preventDefault();
}

// Space released without a pan is Enter, as in a CAD program.
function onKeyUp(event) {
  if (event.key !== ' ' || !page.space) return;
  const panned = page.space.panned;
  page.space = null;
  event.preventDefault();
  if (!panned && !page.drag) enter();
}

function start() {
  $('zh-menu').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-item-text]');
    if (button && !button.disabled && canAct() && !waitKind()) step({menu: button.dataset.itemText});
  });
  startPlan();
  $('zh-fit').addEventListener('click', fit);
  for (const id of ['zh-snap-anchors', 'zh-snap-grid', 'zh-grid-step']) $(id).addEventListener('change', () => touch('plan'));
  $('zh-undo-button').addEventListener('click', () => undo('undo'));
  $('zh-redo-button').addEventListener('click', () => undo('redo'));
  $('zh-command').addEventListener('keydown', onCommand);
  $('zh-command').addEventListener('input', () => touch('overlay'));
  $('zh-save').addEventListener('click', save);
  $('zh-quit').addEventListener('click', quit);
  $('zh-take-over').addEventListener('click', () => post('/api/drive', undefined, 'Take over'));
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', onKeyUp);
  startLayout();
  startDialogs();
  startPanes();
  new ResizeObserver(resize).observe($('zh-plan-pane'));
  resize();
  connect();
}

start();
