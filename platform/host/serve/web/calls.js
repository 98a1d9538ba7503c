'use strict';
// zarik-host serve: the "Host calls" pane (serve --calls). The stream tells only how many calls there are; the
// pane asks the server (/api/calls) for the rows in view under its filter (entry, element, step), a block at a
// time, and keeps them: calls only come at the end, so that a row once read stays right while the filter stays.

const CALLS_BLOCK = 200;
const calls = {key: null, count: -1, total: 0, rows: new Map(), asked: new Set(), generation: 0};

function callsFilter() {
  const ofSelection = $('zh-calls-selection').checked;
  return {entry: $('zh-calls-entry').value.trim(), step: $('zh-calls-step').value.trim(),
    element: ofSelection ? (page.s.selection[0] || '') : $('zh-calls-element').value.trim()};
}

async function askCalls(from) {
  if (calls.asked.has(from)) return;
  calls.asked.add(from);
  const generation = calls.generation, filter = callsFilter();
  const query = new URLSearchParams({from, count: CALLS_BLOCK});
  for (const [name, value] of Object.entries(filter)) if (value !== '') query.set(name, value);
  try {
    const response = await api(`/api/calls?${query}`);
    const answer = await response.json();
    if (generation !== calls.generation) return;
    $('zh-calls-note').textContent = response.ok ? '' : answer.error;
    if (!response.ok) return;
    answer.calls.forEach((call, k) => calls.rows.set(from + k, call));
    calls.total = answer.total;
  } catch (error) {
    calls.asked.delete(from);
    $('zh-calls-note').textContent = `the calls could not be read: ${error}`;
  }
  touch('calls');
}

function callRows() {
  const info = page.s.calls || {recorded: false, count: 0};
  for (const input of $('zh-calls-filter').querySelectorAll('input')) input.disabled = !info.recorded;
  if (!info.recorded) {
    $('zh-calls-count').textContent = '';
    return rowsOf(['Not recorded: start zarik-host serve with --calls to see every host call here.'], (t) => [t, 'none']);
  }
  if ($('zh-calls-selection').checked && !page.s.selection.length) {
    $('zh-calls-count').textContent = `(0 of ${info.count})`;
    return rowsOf(['Nothing selected: click an element in the plan to see its calls.'], (t) => [t, 'none']);
  }
  const filter = callsFilter(), key = JSON.stringify(filter);
  const unfiltered = !filter.entry && !filter.step && !filter.element;
  if (key !== calls.key) {
    Object.assign(calls, {key, total: 0, rows: new Map()});
    calls.asked.clear();
    calls.generation += 1;
    $('zh-calls-note').textContent = '';
    if (!unfiltered) askCalls(0);
  } else if (info.count !== calls.count) {
    calls.asked.clear();  // the last block may have grown
    if (!unfiltered) askCalls(Math.floor(calls.total / CALLS_BLOCK) * CALLS_BLOCK);
  }
  calls.count = info.count;
  if (unfiltered) calls.total = info.count;
  $('zh-calls-count').textContent = unfiltered ? `(${info.count})` : `(${calls.total} of ${info.count})`;
  return {length: calls.total, at: (i) => {
    const row = calls.rows.get(i);
    if (row) return [row.line, '', {'data-call': row.n}];
    askCalls(Math.floor(i / CALLS_BLOCK) * CALLS_BLOCK);
    return ['…', 'none'];
  }};
}

function startCallsPane() {
  panes.push(listPane('zh-calls', callRows, ['calls', 'selection']));
  for (const id of ['zh-calls-entry', 'zh-calls-element', 'zh-calls-step', 'zh-calls-selection'])
    $(id).addEventListener('input', () => touch('calls'));
}
