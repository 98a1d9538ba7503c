'use strict';
// zarik-host serve: the page. One loop long-polls the session's state and renders every part of the page
// from it; what the user does here is posted as a scenario step, which the host queues to the module.

const SVG_NS = 'http://www.w3.org/2000/svg';
const TOKEN = new URLSearchParams(location.search).get('token') || '';
const $ = (id) => document.getElementById(id);

const page = {
  state: null,          // the last state rendered
  version: null,        // its version: the next poll waits for a newer one
  traceBytes: 0,        // how much of the trace and the host log the page holds
  logBytes: 0,
  ended: false,
  quitting: false,
  errors: [],           // the page's own posts the server refused, newest first
  shown: new Map(),     // what each part last rendered from, to skip parts that did not change
  dialogs: new Map(),   // dialog id -> {key, node}
  band: null,           // the rubber-band line while a line is drawn
  alertSentAt: null,    // the version shown when the alert's button was sent, until a newer state comes
  tipTimer: 0,
  pointer: [0, 0],      // the pointer over a dialog, for the tooltip
  tipBox: null,         // the dialog item the pointer rests on
  planPointer: null,    // the last pointer event over the plan, for the rubber band
};

// ---- small helpers ----

function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes))
    if (value !== null && value !== undefined && value !== false) node.setAttribute(name, String(value));
  node.append(...children.map((child) => (typeof child === 'string' ? document.createTextNode(child) : child)));
  return node;
}

function svgEl(tag, attributes = {}, ...children) {
  const node = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, String(value));
  node.append(...children);
  return node;
}

// A number with at most 2 decimals; a value that only rounds to zero from
// below is "0", negative zero itself "-0", as the host's summary writes it.
// The host sends NaN and infinities as the strings "nan", "inf" and "-inf".
const round2 = (value) => Math.round(value * 100) / 100 || 0;
const fmt = (value) => (typeof value === 'string' ? value : Object.is(value, -0) ? '-0' : String(round2(value)));

// True when `value` differs from what the part `key` last rendered from (and remembers it).
function changed(key, value) {
  const text = typeof value === 'string' ? value : JSON.stringify(value);
  if (page.shown.get(key) === text) return false;
  page.shown.set(key, text);
  return true;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Whether the user may act on the page at all: not after the end, not while an alert waits for its button.
const canAct = () => page.state && !page.ended && !page.state.ended && !page.state.alert;
const waitKind = () => (page.state && page.state.wait ? page.state.wait.kind : null);

// ---- talking to the server ----

function api(path, options = {}) {
  return fetch(path, {...options, cache: 'no-store', headers: {'X-Zarik-Token': TOKEN, ...options.headers}});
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
  renderRefused(page.state);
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

const step = (action) => post('/api/step', action, JSON.stringify(action));

async function poll() {
  while (!page.ended) {
    const query = new URLSearchParams({trace: page.traceBytes, log: page.logBytes});
    if (page.version !== null) query.set('after', page.version);
    let state;
    try {
      const response = await api(`/api/state?${query}`);
      if (response.status === 403) {  // a wrong token stays wrong
        setStatus(await response.text());
        return;
      }
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      state = await response.json();
    } catch (error) {
      if (page.quitting) return end();
      setStatus(`no connection to the host, retrying (${error.message})`);
      await sleep(1000);
      continue;
    }
    render(state);
  }
}

// ---- rendering: one function per part of the page ----

const parts = [
  renderHeader, renderMenu, renderPlan, renderElements, renderDialogs, renderCover, renderAlert,
  textPart('zh-trace', 'trace', 'traceBytes'), textPart('zh-log', 'log', 'logBytes'),
  renderUndo, renderOpened, renderProblems, renderSteps, renderRefused, renderButtons, renderStatus,
];

function render(state) {
  page.state = state;
  page.version = state.version;
  if (page.alertSentAt !== null && state.version > page.alertSentAt) page.alertSentAt = null;
  for (const part of parts) part(state);
  followEnds();
  if (state.ended) end();
}

function setStatus(text) {
  $('zh-status').textContent = text;
}

function end() {
  page.ended = true;
  document.body.classList.add('ended');
  setStatus('ended');
  $('zh-prompt').textContent = '';
  $('zh-cover').hidden = true;
  $('zh-alert').hidden = true;
  hideTooltip();
  for (const button of document.querySelectorAll('#zh-bar button')) button.disabled = true;
  $('zh-plan').classList.remove('picking');
}

function renderHeader(state) {
  const name = (state.addOn && state.addOn.name) || 'zarik-host';
  $('zh-addon').textContent = name;
  $('zh-addon').title = (state.addOn && state.addOn.description) || '';
  $('zh-scenario').textContent = state.scenario ? `scenario: ${state.scenario}` : '';
  document.title = `${name} · ${state.scenario || ''} · zarik-host`;
}

function renderMenu(state) {
  const menu = $('zh-menu');
  if (changed('menus', state.menus)) {
    menu.replaceChildren(...state.menus.flatMap((m) => [
      el('span', {class: 'menu-title'}, m.title),
      ...m.items.map((item) => (item === '-'
        ? el('span', {class: 'separator', role: 'separator'})
        : el('button', {type: 'button', 'data-item-text': item}, item))),
    ]));
  }
  const off = Boolean(state.wait || state.alert || state.ended);
  for (const button of menu.querySelectorAll('button')) button.disabled = off;
}

function renderPlan(state) {
  const holder = $('zh-plan');
  if (changed('svg', state.plan.svg)) {
    const svg = parseSvg(state.plan.svg);
    holder.replaceChildren(...(svg ? [svg] : []));
    page.band = null;
  }
  const kind = state.ended || state.alert ? null : waitKind();
  holder.classList.toggle('picking', kind === 'point' || kind === 'line');
  renderBand(holder.querySelector('svg'), state, kind);
}

// The host's SVG as a node of this document: parsed as XML, scripts and event attributes dropped.
function parseSvg(text) {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = doc.documentElement;
  if (root.namespaceURI !== SVG_NS || root.localName !== 'svg' || doc.getElementsByTagName('parsererror').length) {
    noteRefused('plan', 'the host sent a plan picture that is not SVG');
    return null;
  }
  for (const node of [...root.querySelectorAll('script, foreignObject')]) node.remove();
  for (const node of [root, ...root.querySelectorAll('*')]) {
    for (const {name, value} of [...node.attributes])
      if (/^on/i.test(name) || (/href$/i.test(name) && !value.trim().startsWith('#'))) node.removeAttribute(name);
  }
  const width = root.getAttribute('width'), height = root.getAttribute('height');
  if (!root.hasAttribute('viewBox') && width && height) root.setAttribute('viewBox', `0 0 ${width} ${height}`);
  root.removeAttribute('width');  // the CSS fits it to the pane, the viewBox keeps its aspect
  root.removeAttribute('height');
  return document.importNode(root, true);
}

// Plan (x, y) -> picture (user space of the SVG), and back from a pointer event.
function toPicture(frame, [x, y]) {
  return [frame.margin + (x - frame.xMin) * frame.scale, frame.height - frame.margin - (y - frame.yMin) * frame.scale];
}

function pictureAt(svg, event) {
  const point = svg.createSVGPoint();
  point.x = event.clientX;
  point.y = event.clientY;
  return point.matrixTransform(svg.getScreenCTM().inverse());
}

function planAt(svg, event) {
  const frame = page.state.plan.frame, at = pictureAt(svg, event);
  return [round2(frame.xMin + (at.x - frame.margin) / frame.scale),
    round2(frame.yMin + (frame.height - frame.margin - at.y) / frame.scale)];
}

// While a line is drawn: its first point marked and a dashed line from it to the pointer.
function renderBand(svg, state, kind) {
  if (!svg || kind !== 'line' || !state.wait.from) {
    if (page.band) page.band.remove();
    page.band = null;
    return;
  }
  const [x, y] = toPicture(state.plan.frame, state.wait.from);
  if (!page.band || !page.band.isConnected) {
    page.band = svgEl('g', {class: 'rubber-band'}, svgEl('line', {x2: x, y2: y}), svgEl('circle', {r: 4}));
    svg.append(page.band);
    if (page.planPointer) moveBand(svg, page.planPointer);
  }
  const [line, circle] = page.band.children;
  line.setAttribute('x1', x);
  line.setAttribute('y1', y);
  circle.setAttribute('cx', x);
  circle.setAttribute('cy', y);
}

function moveBand(svg, event) {
  const at = pictureAt(svg, event);
  page.band.firstChild.setAttribute('x2', at.x);
  page.band.firstChild.setAttribute('y2', at.y);
}

function onPlanMove(event) {
  page.planPointer = {clientX: event.clientX, clientY: event.clientY};
  const svg = $('zh-plan').querySelector('svg');
  if (page.band && svg) moveBand(svg, event);
}

function onPlanClick(event) {
  const svg = $('zh-plan').querySelector('svg');
  if (!canAct() || !svg || !svg.contains(event.target)) return;
  const kind = waitKind();
  if (kind === 'point') return void step({point: planAt(svg, event)});
  if (kind === 'line') return void step({lineEnd: planAt(svg, event)});
  if (kind === 'modal') return;
  const group = event.target.closest('g[id]');
  select(group && svg.contains(group) ? group.getAttribute('id') : null, event.shiftKey);
}

// A click selects the element alone, a shift-click adds it at the end or takes it out; none: nothing selected.
function select(id, toggle) {
  const current = page.state.plan.selection;
  let next = [];
  if (id && !toggle) next = [id];
  else if (id) next = current.includes(id) ? current.filter((other) => other !== id) : [...current, id];
  step({select: next});
}

function renderElements(state) {
  const {elements, selection} = state.plan;
  if (!changed('elements', [elements, selection])) return;
  const selected = new Set(selection);
  $('zh-elements').tBodies[0].replaceChildren(...elements.map((e) => {
    const classes = [selected.has(e.id) && 'selected', e.editable === false && 'locked'].filter(Boolean);
    return el('tr', {'data-element': e.id, class: classes.join(' ') || null},
      el('td', {class: 'id'}, e.id),
      el('td', {class: 'type'}, e.type),
      el('td', {class: e.text === null ? 'text none' : 'text'}, typeof e.text === 'string' ? e.text : ''),
      el('td', {class: 'box'}, e.box.map(fmt).join(', ')));
  }));
}

function onElementRowClick(event) {
  const row = event.target.closest('tr[data-element]');
  if (row && canAct() && waitKind() !== 'modal') select(row.dataset.element, event.shiftKey);
}

// The trace and the host log grow: only the new text is sent, appended here, kept scrolled to the end.
function textPart(id, key, bytesKey) {
  return function renderText(state) {
    const part = state[key];
    if (!part) return;
    const pre = $(id);
    if (part.from !== page[bytesKey]) {
      if (part.from !== 0) {  // not what the page asked for: ask for the whole text again
        page[bytesKey] = 0;
        page.version = null;
        return;
      }
      pre.textContent = '';
    }
    if (part.text) pre.append(document.createTextNode(part.text));
    page[bytesKey] = part.size;
  };
}

// The growing panes follow their end, after the whole page is laid out, unless the user scrolled up in one;
// scrolling back down makes it follow again. Only a scroll the page did not make itself counts.
const FOLLOWING = ['zh-trace', 'zh-log', 'zh-undo', 'zh-opened', 'zh-problems', 'zh-steps'];

function followEnds() {
  for (const id of FOLLOWING) {
    const pane = $(id);
    if (pane.dataset.follow === 'no') continue;
    pane.scrollTop = pane.scrollHeight;
    pane.dataset.autoTop = pane.scrollTop;
  }
}

function watchScrolling(pane) {
  pane.addEventListener('scroll', () => {
    if (String(pane.scrollTop) === pane.dataset.autoTop) return;
    pane.dataset.follow = pane.scrollTop + pane.clientHeight >= pane.scrollHeight - 4 ? 'yes' : 'no';
  });
}

function changeText(change) {
  if (change.moved) return `${change.id} moved by (${fmt(change.moved[0])}, ${fmt(change.moved[1])})`;
  return `${JSON.stringify(change.id)}: ${JSON.stringify(change.before)} → ${JSON.stringify(change.after)}`;
}

function renderList(id, items, itemNode) {
  if (!changed(id, items)) return;
  const list = $(id);
  list.replaceChildren(...items.map(itemNode));
}

function renderUndo(state) {
  renderList('zh-undo', state.undo, (named) => el('li', {}, el('span', {class: 'title'}, named.title),
    ...named.changes.map((change) => el('div', {class: 'change'}, changeText(change)))));
}

function renderOpened(state) {
  renderList('zh-opened', state.opened, (o) => el('li', {},
    `${o.verb === null ? '(no verb)' : o.verb} `, el('code', {}, o.file === null ? '(no file)' : o.file),
    ` — ${o.outcome}`));
}

function renderProblems(state) {
  renderList('zh-problems', state.problems, (problem) => el('li', {}, problem));
}

function renderSteps(state) {
  renderList('zh-steps', state.steps, (s) => el('li', {value: s.number}, JSON.stringify(s.step)));
}

// The page's own refused posts, newest first, then the steps refused when their turn came, newest first.
function renderRefused(state) {
  const server = state ? state.refused.map((r) => ({what: JSON.stringify(r.step), error: r.error})).reverse() : [];
  const items = [...page.errors, ...server];
  if (!changed('zh-refused', items)) return;
  $('zh-refused').replaceChildren(...items.map((r) => el('li', {}, el('span', {class: 'step'}, r.what), `: ${r.error}`)));
}

function renderButtons(state) {
  const save = $('zh-save');
  save.disabled = !state.canSave || state.ended;
  save.title = state.canSave ? 'The session so far as a scenario file' : state.saveBlocked || 'Save is not possible now';
  $('zh-quit').disabled = state.ended;
}

function renderStatus(state) {
  const wait = state.wait;
  let status = 'ready';
  if (state.ended) status = 'ended';
  else if (state.alert) status = 'an alert waits for its button';
  else if (wait && wait.kind === 'point') status = 'waiting for a point';
  else if (wait && wait.kind === 'line') status = 'waiting for the end of the line';
  else if (wait && wait.kind === 'modal') status = `waiting in the modal dialog "${wait.dialog}"`;
  else if (state.dialogs.some((d) => d.busy)) status = 'busy';
  setStatus(status);
  $('zh-prompt').textContent = !state.ended && wait && wait.prompt ? wait.prompt : '';
}

// ---- Save, Quit, keys ----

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

function onKey(event) {
  if (page.ended || !page.state) return;
  if (event.key === 'Enter' && page.state.alert) {
    event.preventDefault();
    answerAlert(1);
  } else if (event.key === 'Escape' && canAct() && (waitKind() === 'point' || waitKind() === 'line')) {
    event.preventDefault();
    step({cancel: true});
  }
}

function start() {
  $('zh-menu').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-item-text]');
    if (button && !button.disabled && canAct() && !waitKind()) step({menu: button.dataset.itemText});
  });
  $('zh-plan').addEventListener('click', onPlanClick);
  $('zh-plan').addEventListener('mousemove', onPlanMove);
  $('zh-elements').addEventListener('click', onElementRowClick);
  $('zh-dialogs').addEventListener('click', onDialogClick);
  $('zh-dialogs').addEventListener('mouseover', onDialogOver);
  $('zh-dialogs').addEventListener('mousemove', (event) => { page.pointer = [event.clientX, event.clientY]; });
  $('zh-dialogs').addEventListener('mouseout', onDialogOut);
  $('zh-dialogs').addEventListener('pointerdown', hideTooltip);
  $('zh-alert').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-button]');
    if (button) answerAlert(Number(button.dataset.button));
  });
  $('zh-save').addEventListener('click', save);
  $('zh-quit').addEventListener('click', quit);
  document.addEventListener('keydown', onKey);
  for (const id of FOLLOWING) watchScrolling($(id));
  poll();
}

start();
