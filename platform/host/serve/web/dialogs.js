'use strict';
// zarik-host serve: the page's parts beside the plan (app.js draws the plan and keeps the model): the talk with
// the server, the bar, the command line, each open dialog as DG draws it (with a box over each item to click
// and its tooltip, movable by its title bar), the cover while a modal dialog runs, alerts, and the panes, which
// hold only the rows in view. Loaded before app.js, whose helpers these use when the page runs.

function el(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes))
    if (value !== null && value !== undefined && value !== false) node.setAttribute(name, String(value));
  node.append(...children.map((child) => (typeof child === 'string' ? document.createTextNode(child) : child)));
  return node;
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

// The stream: a snapshot first, then deltas; EventSource reconnects by itself, with Last-Event-ID. A server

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


// "x, y" (or "x y") typed: the point the module asks for.
function onCommand(event) {
  const input = event.currentTarget;
  if (event.key === 'Escape') { input.value = ''; input.blur(); if (picking()) step({cancel: true}); event.preventDefault(); return; }
  if (event.key !== 'Enter') return;
  event.preventDefault();
  const match = /^\s*([-+]?[\d.]+(?:e[-+]?\d+)?)\s*[,;\s]\s*([-+]?[\d.]+(?:e[-+]?\d+)?)\s*$/i.exec(input.value);
  const point = match && [Number(match[1]), Number(match[2])];
  if (!point || !point.every(Number.isFinite)) return void noteRefused(JSON.stringify(input.value), 'type a point as two numbers: x, y');
  if (!picking()) return void noteRefused(JSON.stringify(input.value), 'no point is asked for now');
  input.value = '';
  pick({x: point[0], y: point[1]});
}


function undo(kind) {
  const u = page.s.undo;
  if (canAct() && !waitKind() && (kind === 'undo' ? u.done > 0 : u.done < u.entries.length)) step({[kind]: 1});
}


// The stream: a snapshot first, then deltas; EventSource reconnects by itself, with Last-Event-ID. A server
// without the stream is asked for its state instead, again and again.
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
    const query = new URLSearchParams({trace: 0, log: 0, ...(after === null ? {} : {after})});
    let state;
    try {
      const response = await api(`/api/state?${query}`);
      if (response.status === 403) return void setStatus(await response.text());
      if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
      state = await response.json();
    } catch (error) {
      if (page.quitting) return void end();
      setStatus(`no connection to the host, retrying (${error.message})`);
      await sleep(1000);
      continue;
    }
    if (state.version === after) await sleep(250);  // a server that answers at once: do not spin
    after = state.version;
    applySnapshot(state.plan ? fromPolled(state) : state);
  }
}

// A state in the older form (the plan as one object, the trace as a part with its offset) as a snapshot.
function fromPolled(state) {
  return {...state, elements: state.plan.elements, selection: state.plan.selection, lines: [], marked: {},
    taken: state.steps, undo: {done: state.undo.length, entries: state.undo},
    trace: state.trace ? state.trace.text : '', log: state.log ? state.log.text : ''};
}


// ---- dialogs and alerts ----


// Each open dialog is one node, kept while the dialog is open and updated in place when its picture or items
// change, so that the pointer's item and its tooltip stay put.
function renderDialogs(state) {
  const open = new Set();
  for (const dialog of state.dialogs) {
    open.add(dialog.id);
    let view = page.dialogs.get(dialog.id);
    if (!view) {
      view = {key: null, node: el('div', {class: 'dialog', 'data-dialog-id': dialog.id})};
      const at = page.dialogAt.get(dialog.title);
      if (at) view.node.style.transform = `translate(${at[0]}px, ${at[1]}px)`;
      $('zh-dialogs').querySelector(dialog.modal ? '.modals' : '.palettes').append(view.node);
      page.dialogs.set(dialog.id, view);
    }
    const key = JSON.stringify([dialog.title, dialog.busy, dialog.picture, dialog.inner, dialog.width,
      dialog.height, dialog.closeBox, dialog.items]);
    if (view.key === key) continue;
    view.key = key;
    updateDialog(view.node, dialog);
  }
  for (const [id, view] of page.dialogs) {
    if (open.has(id)) continue;
    if (view.node.contains(page.tipBox)) hideTooltip();
    view.node.remove();
    page.dialogs.delete(id);
  }
}

// DG's picture at 1:1, a transparent box over each visible item (clipped to the inner area, in layout order
// so that the topmost item takes the pointer) and one over the close box.
function updateDialog(node, dialog) {
  node.className = dialog.busy ? 'dialog busy' : 'dialog';
  node.dataset.title = dialog.title;
  const [left, top] = dialog.inner, right = left + dialog.width, bottom = top + dialog.height;
  const picture = pictureNode(node, dialog, right + left, bottom + left);
  const old = new Map([...node.querySelectorAll(':scope > .item')].map((box) => [box.dataset.item, box]));
  const boxes = [];
  for (const item of dialog.items) {
    const [x, y, w, h] = item.rect;
    const x0 = Math.max(left + x, left), y0 = Math.max(top + y, top);
    const x1 = Math.min(left + x + w, right), y1 = Math.min(top + y + h, bottom);
    if (!item.visible || x1 <= x0 || y1 <= y0) continue;
    const box = old.get(String(item.item)) || el('div', {'data-item': item.item});
    old.delete(String(item.item));
    box.className = item.enabled ? 'item' : 'item disabled';
    if (typeof item.tooltip === 'string') box.dataset.tooltip = item.tooltip;
    else delete box.dataset.tooltip;
    place(box, x0, y0, x1 - x0, y1 - y0);
    boxes.push(box);
  }
  for (const box of old.values()) {
    if (box === page.tipBox) hideTooltip();
    box.remove();
  }
  const closeBox = node.querySelector(':scope > .close-box') || el('div', {class: 'close-box'});
  place(closeBox, ...(dialog.closeBox || [0, 0, 0, 0]));
  const order = [picture, ...boxes, closeBox];
  if (order.some((child, i) => node.children[i] !== child)) node.append(...order);
}

function pictureNode(node, dialog, width, height) {
  const first = node.firstElementChild;
  if (dialog.picture) {
    const img = first && first.tagName === 'IMG' ? first : el('img', {alt: '', draggable: 'false'});
    if (img.getAttribute('src') !== dialog.picture) img.src = dialog.picture;
    img.alt = dialog.title;
    if (img !== first) node.prepend(img);
    if (first && first !== img) first.remove();
    return img;
  }
  // No picture from DG: a plain frame of the dialog's size, so that its items can still be used.
  const blank = first && first.classList.contains('no-picture') ? first : el('div', {class: 'no-picture'});
  blank.textContent = dialog.title;
  Object.assign(blank.style, {width: `${width}px`, height: `${height}px`});
  if (blank !== first) node.prepend(blank);
  if (first && first !== blank) first.remove();
  return blank;
}

function place(node, left, top, width, height) {
  Object.assign(node.style, {left: `${left}px`, top: `${top}px`, width: `${width}px`, height: `${height}px`});
}

function onDialogClick(event) {
  const box = event.target.closest('.item, .close-box');
  const node = box && box.closest('.dialog');
  const dialog = node && page.s.dialogs.find((d) => String(d.id) === node.dataset.dialogId);
  if (!dialog || !canAct() || dialog.busy) return;
  const wait = page.s.wait;
  if (wait && wait.kind === 'modal' && wait.dialog !== dialog.title) return;
  if (box.classList.contains('close-box')) step({click: {dialog: dialog.title, closeBox: true}});
  else if (!box.classList.contains('disabled')) step({click: {dialog: dialog.title, item: Number(box.dataset.item)}});
}

// A tooltip shows after the pointer rests on an item with one for a moment, and goes when it leaves.
function onDialogOver(event) {
  page.tipAt = [event.clientX, event.clientY];
  const box = event.target.closest('.item');
  if (box === page.tipBox) return;
  hideTooltip();
  page.tipBox = box;
  if (box && 'tooltip' in box.dataset) page.tipTimer = setTimeout(() => showTooltip(box.dataset.tooltip), 300);
}

function onDialogOut(event) {
  if (page.tipBox && !page.tipBox.contains(event.relatedTarget)) hideTooltip();
}

function showTooltip(text) {
  const tip = $('zh-tooltip');
  tip.textContent = text;
  tip.hidden = false;
  const [x, y] = page.tipAt;
  tip.style.left = `${Math.max(0, Math.min(x + 12, innerWidth - tip.offsetWidth - 4))}px`;
  tip.style.top = `${y + 20 + tip.offsetHeight > innerHeight ? y - tip.offsetHeight - 8 : y + 20}px`;
}

function hideTooltip() {
  clearTimeout(page.tipTimer);
  page.tipBox = null;
  $('zh-tooltip').hidden = true;
}

function renderCover(state) {
  $('zh-cover').hidden = state.ended || waitKind() !== 'modal';
}

function renderAlert(state) {
  const alert = state.ended ? null : state.alert || null, shown = JSON.stringify(alert);
  if (page.alertSentAt !== null && state.version > page.alertSentAt) page.alertSentAt = null;
  if (page.alertShown === shown) return;
  page.alertShown = shown;
  const box = $('zh-alert'), buttons = box.querySelector('.alert-buttons');
  box.hidden = !alert;
  box.querySelector('.alert-title').textContent = alert ? alert.title || '' : '';
  box.querySelector('.alert-message').textContent = alert ? alert.message : '';
  buttons.replaceChildren(...(alert ? alert.buttons : []).map((text, i) =>
    el('button', {type: 'button', 'data-button': i + 1}, text)));
  if (buttons.firstChild) buttons.firstChild.focus();
}

async function answerAlert(button) {
  if (page.ended || !page.s || !page.s.alert || page.alertSentAt !== null || !driving()) return;
  // One answer per alert: the buttons stay inert until a newer state shows what the module did next.
  page.alertSentAt = page.s.version;
  if (!(await post('/api/alert', {button}, `alert button ${button}`))) page.alertSentAt = null;
}

// A dialog moves by its title bar (the picture above the inner area), and keeps its place while the page runs.
function onDialogDown(event) {
  const node = event.target.closest('.dialog');
  const dialog = node && page.s.dialogs.find((d) => String(d.id) === node.dataset.dialogId);
  if (!dialog || event.button !== 0 || event.target.closest('.close-box')) return;
  if (event.clientY - node.getBoundingClientRect().top >= dialog.inner[1]) return;
  event.preventDefault();
  const [x, y] = page.dialogAt.get(dialog.title) || [0, 0], from = [event.clientX, event.clientY];
  node.setPointerCapture(event.pointerId);
  const move = (e) => {
    const at = [x + e.clientX - from[0], y + e.clientY - from[1]];
    page.dialogAt.set(dialog.title, at);
    node.style.transform = `translate(${at[0]}px, ${at[1]}px)`;
  };
  const up = () => { node.removeEventListener('pointermove', move); node.removeEventListener('pointerup', up); };
  node.addEventListener('pointermove', move);
  node.addEventListener('pointerup', up);
}

function startDialogs() {
  const dialogs = $('zh-dialogs');
  dialogs.addEventListener('click', onDialogClick);
  dialogs.addEventListener('mouseover', onDialogOver);
  dialogs.addEventListener('mousemove', (event) => { page.tipAt = [event.clientX, event.clientY]; });
  dialogs.addEventListener('mouseout', onDialogOut);
  dialogs.addEventListener('pointerdown', (event) => { hideTooltip(); onDialogDown(event); });
  $('zh-alert').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-button]');
    if (button) answerAlert(Number(button.dataset.button));
  });
}

// ---- the panes: lists of rows of one height, only the rows in view in the document ----

const ROW = 18;  // pixels, as app.css sets .list .row

// A pane over rows(): {length, at(i)}, each row [text or [cell texts], class name, attributes]. It follows its
// end while scrolled to the end.
function listPane(id, rows, touchedBy, follow = true) {
  const box = $(id), spacer = el('div', {class: 'spacer'}), shown = el('div', {class: 'rows'});
  box.append(spacer, shown);
  const pane = {id, touchedBy, follow, list: null};
  box.addEventListener('scroll', () => {
    pane.follow = box.scrollTop + box.clientHeight >= box.scrollHeight - ROW;
    touch(id);
  }, {passive: true});
  new ResizeObserver(() => touch(id)).observe(box);
  pane.refresh = (again) => {
    if (again || !pane.list) pane.list = rows();
    const list = pane.list, height = box.clientHeight;
    spacer.style.height = `${list.length * ROW}px`;
    if (pane.follow) box.scrollTop = list.length * ROW - height;
    const first = Math.max(0, Math.floor(box.scrollTop / ROW)), last = Math.min(list.length, first + Math.ceil(height / ROW) + 1);
    shown.style.transform = `translateY(${first * ROW}px)`;
    const nodes = [];
    for (let i = first; i < last; ++i) {
      const [content, className, data] = list.at(i);
      const row = el('div', {class: className ? `row ${className}` : 'row', ...data});
      if (Array.isArray(content)) row.append(...content.map((cell, c) => el('span', {class: CELLS[c]}, cell)));
      else row.textContent = content;
      nodes.push(row);
    }
    shown.replaceChildren(...nodes);
  };
  return pane;
}

const CELLS = ['id', 'type', 'text', 'box'];
const rowsOf = (array, row = (item) => [item]) => ({length: array.length, at: (i) => row(array[i])});

// A text's lines, but for an empty last one (the text ends in a newline).
const textRows = (lines) => () => {
  const all = lines();
  return {length: all.length - (all[all.length - 1] === '' ? 1 : 0), at: (i) => [all[i]]};
};

function elementRows() {
  if (!page.ids || page.ids.length !== page.byId.size) page.ids = [...page.byId.keys()];
  return rowsOf(page.ids, (id) => {
    const e = page.byId.get(id);
    const className = [page.selected.has(id) && 'selected', e.editable === false && 'locked', e.text === null && 'none'];
    return [[id, e.type, typeof e.text === 'string' ? e.text : '', e.box.map(fmt).join(', ')],
      className.filter(Boolean).join(' '), {'data-element': id}];
  });
}

function changeText(change) {
  if (change.moved) return `${change.id} moved by (${fmt(change.moved[0])}, ${fmt(change.moved[1])})`;
  return `${JSON.stringify(change.id)}: ${JSON.stringify(change.before)} → ${JSON.stringify(change.after)}`;
}

// The undo history: the applied changes, then those that can be redone; each change's elements under it.
function undoRows() {
  const {done, entries} = page.s.undo, rows = [];
  entries.forEach((u, i) => {
    const state = i < done ? 'done' : 'redo';
    const more = u.count > u.changes.length ? `, ${u.count} elements` : '';
    rows.push([`${i + 1}. ${u.title}${i < done ? '' : ' (undone)'}${more}`, `title ${state}`]);
    for (const change of u.changes) rows.push([changeText(change), `change ${state}`]);
  });
  return rowsOf(rows, (row) => row);
}

// The page's own refused posts, newest first, then the steps refused when their turn came, newest first.
const refusedRows = () => rowsOf([...page.errors.map((r) => [`${r.what}: ${r.error}`]),
  ...page.s.refused.slice().reverse().map((r) => [`${JSON.stringify(r.step)}: ${r.error}`])], (row) => row);

const panes = [];

function startPanes() {
  const opened = (o) => [`${o.verb === null ? '(no verb)' : o.verb} ${o.file === null ? '(no file)' : o.file} — ${o.outcome}`];
  panes.push(listPane('zh-elements', elementRows, ['elements', 'selection'], false),
    listPane('zh-trace', textRows(() => page.traceLines), ['trace']),
    listPane('zh-log', textRows(() => page.logLines), ['log']),
    listPane('zh-undo', undoRows, ['undo']),
    listPane('zh-opened', () => rowsOf(page.s.opened, opened), ['opened']),
    listPane('zh-problems', () => rowsOf(page.s.problems), ['problems']),
    listPane('zh-refused', refusedRows, ['refused']),
    listPane('zh-steps', () => rowsOf(page.s.taken, (t) => [`${t.number}. ${JSON.stringify(t.step)}`]), ['taken']));
  $('zh-elements').addEventListener('click', (event) => {
    const row = event.target.closest('[data-element]');
    if (!row || !canAct() || waitKind()) return;
    const id = row.dataset.element, add = event.shiftKey || event.ctrlKey;
    step({select: !add ? [id] : page.selected.has(id) ? page.s.selection.filter((o) => o !== id) : [...page.s.selection, id]});
  });
}

// Rows are read again when what they show changed; a scroll or a resize only shows other rows.
function renderPanes(dirty) {
  for (const pane of panes)
    if (pane.touchedBy.some((key) => dirty.has(key)) || dirty.has(pane.id)) pane.refresh(pane.touchedBy.some((key) => dirty.has(key)));
}
