'use strict';
// zarik-host serve: the page's panes (the elements, the trace, the host log, the undo history, the addresses
// opened, problems, refused steps and steps taken), lists of rows of one height of which only the rows in view
// are in the document, so that a pane of 100,000 rows costs what one of 20 does.

const ROW = 18;  // pixels, as app.css sets .list .row

// A pane over rows(): {length, at(i)}, each row [text or [cell texts], class name, attributes]. It follows its
// end while scrolled to the end.
function listPane(id, rows, touchedBy, follow = true) {
  const box = $(id), spacer = el('div', {class: 'spacer'}), shown = el('div', {class: 'rows'});
  box.append(spacer, shown);
  const pane = {id, touchedBy, follow, list: null};
  box.addEventListener('scroll', () => {
    if (box.scrollTop === pane.autoTop) return;  // the pane's own scroll to its end
    pane.follow = box.scrollTop + box.clientHeight >= box.scrollHeight - ROW;
    touch(id);
  }, {passive: true});
  new ResizeObserver(() => touch(id)).observe(box);
  pane.refresh = (again) => {
    if (again || !pane.list) pane.list = rows();
    const list = pane.list, height = box.clientHeight;
    spacer.style.height = `${list.length * ROW}px`;
    if (pane.follow) pane.autoTop = box.scrollTop = Math.max(0, list.length * ROW - height);
    const first = Math.max(0, Math.floor(box.scrollTop / ROW)), last = Math.min(list.length, first + Math.ceil(height / ROW) + 1);
    shown.style.transform = `translateY(${first * ROW}px)`;
    const nodes = [];
    for (let i = first; i < last; ++i) {
      const [content, className, data] = list.at(i);
      const row = el('div', {class: className ? `row ${className}` : 'row', ...data});
      if (Array.isArray(content)) row.append(...content.map((cell, c) => el('span', {class: CELLS[c]}, cell)));
      else row.textContent = row.title = content;
      nodes.push(row);
    }
    shown.replaceChildren(...nodes);
  };
  return pane;
}

const CELLS = ['id', 'type', 'text', 'box'];
const rowsOf = (array, row = (item) => [item]) => ({length: array.length, at: (i) => row(array[i])});

// A text's lines, but for an empty last one (the text ends in a newline); after a first row that says how many
// lines went before them when the page (or the server's snapshot) no longer holds them all.
const textRows = (which) => () => {
  const all = which === 'trace' ? page.traceLines : page.logLines;
  const length = all.length - (all[all.length - 1] === '' ? 1 : 0);
  const dropped = page[`${which}Dropped`], leftOut = (page.s && page.s[`${which}LeftOut`]) || 0;
  const note = dropped || leftOut
    ? [[`… earlier ${[dropped && `${dropped} lines`, leftOut && `${leftOut} bytes`].filter(Boolean).join(' and ')} not kept`, 'none']] : [];
  return {length: length + note.length, at: (i) => (i < note.length ? note[i] : [all[i - note.length]])};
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

// The undo history: the applied changes, then those that can be redone; each change's elements under it. The
// server sends the latest changes of a long history (from the from-th).
function undoRows() {
  const {done, entries} = page.s.undo, from = page.s.undo.from || 0, rows = [];
  const dropped = page.s.undo.dropped || 0;
  if (from > 0) rows.push([`… ${from} earlier named changes${dropped ? `, the first ${dropped} no longer kept` : ''}`, 'none']);
  entries.forEach((u, k) => {
    const i = from + k, state = i < done ? 'done' : 'redo';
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
    listPane('zh-trace', textRows('trace'), ['trace']),
    listPane('zh-log', textRows('log'), ['log']),
    listPane('zh-undo', undoRows, ['undo']),
    listPane('zh-opened', () => rowsOf(page.s.opened, opened), ['opened']),
    listPane('zh-problems', () => rowsOf(page.s.problems), ['problems']),
    listPane('zh-refused', refusedRows, ['refused']),
    listPane('zh-steps', () => rowsOf(page.s.taken, (t) => [`${t.number}. ${JSON.stringify(t.step)}`]), ['taken']));
  startCallsPane();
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

// ---- the panes: folded by their titles, their column resized by the splitter and hidden by Panes ----

const LAYOUT_KEY = 'zh-layout';

function layout() {
  try { return JSON.parse(localStorage.getItem(LAYOUT_KEY)) || {}; } catch (ignored) { return {}; }
}

function keepLayout(change) {
  try { localStorage.setItem(LAYOUT_KEY, JSON.stringify({...layout(), ...change})); } catch (ignored) { /* kept for this page only */ }
}

function setSideWidth(width) {
  const most = Math.max(240, innerWidth * 0.6);
  const w = Math.round(Math.min(Math.max(width, 220), most));
  document.documentElement.style.setProperty('--side-w', `${w}px`);
  return w;
}

function showPanes(shown) {
  document.body.classList.toggle('panes-hidden', !shown);
  $('zh-panes-button').setAttribute('aria-pressed', String(shown));
  keepLayout({panesHidden: !shown});
  for (const pane of panes) touch(pane.id);
}

function setFolded(section, folded) {
  if (section.classList.contains('folded') === folded) return;
  section.classList.toggle('folded', folded);
  section.querySelector('.fold').setAttribute('aria-expanded', String(!folded));
  for (const pane of panes) touch(pane.id);
}

// The user's fold or unfold of a pane is kept (for this browser); until then a pane folds by its default.
function foldPane(section, folded) {
  setFolded(section, folded);
  keepLayout({folded: {...(layout().folded || {}), [section.dataset.pane]: folded}});
}

// The panes folded by default, so that those that matter have the room: the lists of what went wrong or what was
// opened while they are empty, the steps and the host's log, the host calls while none are recorded.
const FOLDED_BY_DEFAULT = {
  refused: (s) => s.refused.length + page.errors.length === 0,
  problems: (s) => s.problems.length === 0,
  opened: (s) => s.opened.length === 0,
  steps: () => true,
  log: () => true,
  calls: (s) => !(s.calls && s.calls.recorded),
};

function foldByDefault(s) {
  const chosen = layout().folded || {};
  for (const [name, folded] of Object.entries(FOLDED_BY_DEFAULT))
    if (!(name in chosen)) setFolded(document.querySelector(`.side .pane[data-pane='${name}']`), folded(s));
}

function startLayout() {
  const kept = layout();
  if (kept.sideWidth) setSideWidth(kept.sideWidth);
  if (kept.panesHidden) document.body.classList.add('panes-hidden');
  $('zh-panes-button').setAttribute('aria-pressed', String(!kept.panesHidden));
  for (const section of document.querySelectorAll('.side .pane')) {
    if ((kept.folded || {})[section.dataset.pane]) {
      section.classList.add('folded');
      section.querySelector('.fold').setAttribute('aria-expanded', 'false');
    }
    section.querySelector('.fold').addEventListener('click', () => foldPane(section, !section.classList.contains('folded')));
  }
  $('zh-panes-button').addEventListener('click', () => showPanes(document.body.classList.contains('panes-hidden')));
  const splitter = $('zh-splitter');
  splitter.addEventListener('dblclick', () => showPanes(false));
  splitter.addEventListener('keydown', (event) => {
    const by = {ArrowLeft: 40, ArrowRight: -40}[event.key];
    if (!by) return;
    event.preventDefault();
    keepLayout({sideWidth: setSideWidth($('zh-side').getBoundingClientRect().width + by)});
  });
  splitter.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    splitter.setPointerCapture(event.pointerId);
    splitter.classList.add('dragging');
    const width = $('zh-side').getBoundingClientRect().width, x0 = event.clientX;
    const move = (e) => setSideWidth(width + x0 - e.clientX);
    const up = (e) => {
      splitter.classList.remove('dragging');
      splitter.removeEventListener('pointermove', move);
      splitter.removeEventListener('pointerup', up);
      keepLayout({sideWidth: setSideWidth(width + x0 - e.clientX)});
    };
    splitter.addEventListener('pointermove', move);
    splitter.addEventListener('pointerup', up);
  });
}
