'use strict';
// zarik-host serve: the page. The session's stream (/api/events) sends a snapshot, then deltas; the page keeps
// the session as a model, applies each message to it and redraws what changed in one animation frame: the plan
// on a canvas (plan.js), the panes as lists that hold only the rows in view (panes.js), the dialogs (dialogs.js).
// What the user does is posted as a scenario step, which the host queues to the module.

const TOKEN = new URLSearchParams(location.search).get('token') || '';
const TAB = Array.from(crypto.getRandomValues(new Uint8Array(8)), (b) => b.toString(16).padStart(2, '0')).join('');
const $ = (id) => document.getElementById(id);

const page = {
  s: null,               // the model: the last snapshot with every later delta applied
  byId: new Map(),       // element id -> element, in plan order
  order: new Map(),      // element id -> its place in the plan (drawing order; the topmost is hit first)
  selected: new Set(),
  marked: new Map(),     // id -> its box at the user's last command, for the elements moved since
  grid: null,            // {cell, cells: key -> [element], big: [element]}
  view: null,            // {cx, cy, k}: the plan point at the canvas's centre, pixels per plan unit
  size: [1, 1],          // the canvas in CSS pixels
  dirty: new Set(),      // what the next frame redraws
  frame: 0, frames: 0, afterFrame: [], loadedAt: null,
  traceLines: [''], logLines: [''],
  errors: [],            // the page's own posts the server refused, newest first
  ended: false, quitting: false, source: null,
  pointer: null,         // {sx, sy, x, y, snap}: the pointer over the plan, the point it picks
  drag: null,            // a pan or a window selection under way
  space: false, stamp: 0,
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
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const driving = () => !page.s.driver || page.s.driver === TAB;
const canAct = () => page.s && !page.ended && !page.s.ended && !page.s.alert && driving();
const waitKind = () => (page.s && page.s.wait ? page.s.wait.kind : null);
const picking = () => canAct() && (waitKind() === 'point' || waitKind() === 'line');

// ---- the model ----

const APPENDED = ['opened', 'problems', 'refused', 'taken'];
const PLAN_KEYS = ['elements', 'selection', 'lines', 'refusedLines', 'command'];  // what the plan's canvas shows

function applySnapshot(snapshot) {
  const s = {...snapshot, elements: undefined};
  for (const key of APPENDED) s[key] = s[key] || [];
  s.undo = s.undo || {done: 0, entries: []};
  page.s = s;
  [page.byId, page.order, page.ids] = [new Map(), new Map(), null];
  snapshot.elements.forEach((e, i) => { page.byId.set(e.id, e); page.order.set(e.id, i); });
  page.selected = new Set(s.selection);
  page.marked = new Map(Object.entries(s.marked || {}));
  [page.traceLines, page.logLines] = [[''], ['']];
  appendText(page.traceLines, s.trace || '');
  appendText(page.logLines, s.log || '');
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
    else if (key === 'trace' || key === 'log') appendText(key === 'trace' ? page.traceLines : page.logLines, value);
    else if (key !== 'command') s[key] = value;
    touch(key);
  }
  if ('selection' in delta) page.selected = new Set(s.selection);
  if (PLAN_KEYS.some((key) => key in delta)) touch('plan');
  touch('bar');
}

// A changed element: its box before the change remembered to draw the move, until the next command.
function putElement(e) {
  const old = page.byId.get(e.id);
  if (old) {
    if (!page.marked.has(e.id) && old.box.some((v, i) => v !== e.box[i])) page.marked.set(e.id, old.box);
    gridRemove(old);
  } else {
    page.order.set(e.id, page.order.size);
  }
  page.byId.set(e.id, e);
  gridAdd(e);
}

function appendText(lines, text) {
  const parts = text.split('\n');
  lines[lines.length - 1] += parts[0];
  for (let i = 1; i < parts.length; ++i) lines.push(parts[i]);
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

// The stream: a snapshot first, then deltas; EventSource reconnects by itself, with Last-Event-ID. When the
// stream is refused before its first message, the page asks for the snapshot four times a second instead.
function connect() {
  const source = new EventSource(`/api/events?token=${encodeURIComponent(TOKEN)}&tab=${TAB}`);
  let heard = false;
  page.source = source;
  source.addEventListener('snapshot', (event) => { heard = true; applySnapshot(JSON.parse(event.data)); });
  source.addEventListener('delta', (event) => { heard = true; applyDelta(JSON.parse(event.data)); });
  source.onerror = () => {
    if (page.ended || page.quitting || (page.s && page.s.ended)) return void (source.close(), end());
    if (!heard && source.readyState === EventSource.CLOSED) return void (page.source = null, poll());
    setStatus('no connection to the host, reconnecting');
  };
}

async function poll() {
  let after = null;
  while (!page.ended) {
    let state;
    try {
      const response = await api('/api/state');
      if (response.status === 403) return void setStatus(await response.text());
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      state = await response.json();
    } catch (error) {
      if (page.quitting) return void end();
      setStatus(`no connection to the host, retrying (${error.message})`);
      await sleep(1000);
      continue;
    }
    if (state.version !== after) applySnapshot(state);
    after = state.version;
    await sleep(250);
  }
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
  if (page.fitAsked) { page.fitAsked = false; fit(); dirty.add('plan'); }
  if (dirty.has('plan')) drawPlan();
  drawOverlay();
  renderBar();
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
  const menus = JSON.stringify(s.menus);
  if (page.menusShown !== menus) {
    page.menusShown = menus;
    $('zh-menu').replaceChildren(...s.menus.flatMap((m) => [el('span', {class: 'menu-title'}, m.title),
      ...m.items.map((item) => (item === '-' ? el('span', {class: 'separator', role: 'separator'})
        : el('button', {type: 'button', 'data-item-text': item}, item)))]));
  }
  for (const button of $('zh-menu').querySelectorAll('button')) button.disabled = !act || Boolean(wait);
  $('zh-undo-button').disabled = !act || Boolean(wait) || !(s.undo.done > 0);
  $('zh-redo-button').disabled = !act || Boolean(wait) || !(s.undo.done < s.undo.entries.length);
  const canSave = s.canSave !== false;
  $('zh-save').disabled = !act || !canSave;
  $('zh-save').title = canSave ? 'The session so far as a scenario file' : s.saveBlocked || 'Save is not possible now';
  $('zh-quit').disabled = page.ended || Boolean(s.ended) || !driving();
  $('zh-watch').hidden = driving() || Boolean(s.ended);
  document.body.classList.toggle('watching', !driving());
  $('zh-overlay').classList.toggle('picking', picking());
  let status = 'ready';
  if (s.ended) status = 'ended';
  else if (!driving()) status = 'watching';
  else if (s.alert) status = 'an alert waits for its button';
  else if (wait && wait.kind === 'point') status = 'waiting for a point';
  else if (wait && wait.kind === 'line') status = 'waiting for the end of the line';
  else if (wait && wait.kind === 'modal') status = `waiting in the modal dialog "${wait.dialog}"`;
  else if (s.dialogs.some((d) => d.busy)) status = 'busy';
  setStatus(status);
  $('zh-prompt').textContent = !s.ended && wait && wait.prompt ? wait.prompt : '';
  $('zh-count').textContent = `(${page.byId.size}, ${page.selected.size} selected)`;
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
  for (const button of document.querySelectorAll('#zh-bar button, #zh-watch button')) button.disabled = true;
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

// "x, y" (or "x y") typed: the point the module asks for; "@dx, dy" is the line's end from its first point.
function onCommand(event) {
  const input = event.currentTarget;
  if (event.key === 'Escape') { input.value = ''; input.blur(); if (picking()) step({cancel: true}); event.preventDefault(); return; }
  if (event.key !== 'Enter') return;
  event.preventDefault();
  const match = /^\s*(@?)\s*([-+]?[\d.]+(?:e[-+]?\d+)?)\s*[,;\s]\s*([-+]?[\d.]+(?:e[-+]?\d+)?)\s*$/i.exec(input.value);
  const from = match && match[1] && (waitKind() === 'line' && page.s.wait.from ? page.s.wait.from.map(num) : [NaN, NaN]);
  const point = match && (from ? [from[0] + Number(match[2]), from[1] + Number(match[3])] : [Number(match[2]), Number(match[3])]);
  if (!point || !point.every(Number.isFinite)) return void noteRefused(JSON.stringify(input.value), 'type a point as two numbers: x, y');
  if (!picking()) return void noteRefused(JSON.stringify(input.value), 'no point is asked for now');
  input.value = '';
  pick({x: point[0], y: point[1]});
}

function undo(kind) {
  const u = page.s.undo;
  if (canAct() && !waitKind() && (kind === 'undo' ? u.done > 0 : u.done < u.entries.length)) step({[kind]: 1});
}

// Arrows pan the view by 80 pixels, + and - zoom about its centre (while no point is typed).
const PAN = {ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, 1], ArrowDown: [0, -1]};

function onKey(event) {
  if (page.ended || !page.s) return;
  const typing = /^(INPUT|TEXTAREA|SELECT)$/.test(document.activeElement.tagName) && document.activeElement.type !== 'checkbox';
  const ctrl = event.ctrlKey || event.metaKey, key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  if (key === 'Enter' && page.s.alert) answerAlert(1);
  else if (key === 'Escape' && page.drag) { page.drag = null; touch('overlay'); }
  else if (key === 'Escape' && picking()) step({cancel: true});
  else if (typing) return;
  else if (ctrl && key === 'z' && !event.shiftKey) undo('undo');
  else if (ctrl && (key === 'y' || (key === 'z' && event.shiftKey))) undo('redo');
  else if (ctrl && key === 'a') { if (canAct() && !waitKind()) step({select: [...page.byId.keys()]}); }
  else if (key === 'Home') fit();
  else if (PAN[key] && page.view) { page.view.cx += PAN[key][0] * 80 / page.view.k; page.view.cy += PAN[key][1] * 80 / page.view.k; touch('plan'); }
  else if ((key === '+' || key === '=' || key === '-') && !ctrl && !picking() && page.view) zoomAbout(page.size[0] / 2, page.size[1] / 2, key === '-' ? 1 / 1.25 : 1.25);
  else if (key === 'F3' || key === 'F9') $(key === 'F3' ? 'zh-snap-anchors' : 'zh-snap-grid').click();
  else if (key === ' ') page.space = true;
  else if (picking() && !ctrl && /^[-+\d.]$/.test(key)) return void $('zh-command').focus();  // the key types into it
  else return;
  event.preventDefault();
}

function start() {
  $('zh-menu').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-item-text]');
    if (button && !button.disabled && canAct() && !waitKind()) step({menu: button.dataset.itemText});
  });
  const overlay = $('zh-overlay');
  overlay.addEventListener('pointerdown', onPointerDown);
  overlay.addEventListener('pointermove', onPointerMove);
  overlay.addEventListener('pointerup', onPointerUp);
  overlay.addEventListener('pointerleave', () => { if (!page.drag) { page.pointer = null; touch('overlay'); } });
  overlay.addEventListener('wheel', onWheel, {passive: false});
  overlay.addEventListener('auxclick', (event) => event.preventDefault());
  $('zh-fit').addEventListener('click', fit);
  for (const id of ['zh-snap-anchors', 'zh-snap-grid', 'zh-grid-step']) $(id).addEventListener('change', () => touch('plan'));
  $('zh-undo-button').addEventListener('click', () => undo('undo'));
  $('zh-redo-button').addEventListener('click', () => undo('redo'));
  $('zh-command').addEventListener('keydown', onCommand);
  $('zh-save').addEventListener('click', save);
  $('zh-quit').addEventListener('click', quit);
  $('zh-take-over').addEventListener('click', () => post('/api/drive', undefined, 'Take over'));
  document.addEventListener('keydown', onKey);
  document.addEventListener('keyup', (event) => { if (event.key === ' ' && page.space) { page.space = false; event.preventDefault(); } });
  startDialogs();
  startPanes();
  new ResizeObserver(resize).observe($('zh-plan-pane'));
  resize();
  connect();
}

start();
