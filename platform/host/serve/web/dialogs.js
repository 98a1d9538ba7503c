'use strict';
// zarik-host serve: the page's dialogs and alerts. Each open dialog as DG draws it, with a box over each item to
// click and its tooltip, movable by its title bar; the cover while a modal dialog runs; an alert with its buttons.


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
    Object.assign(box, {tabIndex: item.enabled ? 0 : -1, role: 'button'});
    box.setAttribute('aria-label', typeof item.tooltip === 'string' ? item.tooltip : `item ${item.item}`);
    if (typeof item.tooltip === 'string') box.dataset.tooltip = item.tooltip;
    else delete box.dataset.tooltip;
    place(box, x0, y0, x1 - x0, y1 - y0);
    boxes.push(box);
  }
  for (const box of old.values()) {
    if (box === page.tipBox) hideTooltip();
    box.remove();
  }
  const closeBox = node.querySelector(':scope > .close-box')
    || el('div', {class: 'close-box', tabindex: 0, role: 'button', 'aria-label': 'Close'});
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
  // An item with the keyboard's focus is pressed by Enter or Space, as a button is.
  dialogs.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && event.target.closest('.item, .close-box')) {
      event.preventDefault();
      event.stopPropagation();
      onDialogClick(event);
    }
  });
  dialogs.addEventListener('mouseover', onDialogOver);
  dialogs.addEventListener('mousemove', (event) => { page.tipAt = [event.clientX, event.clientY]; });
  dialogs.addEventListener('mouseout', onDialogOut);
  dialogs.addEventListener('pointerdown', (event) => { hideTooltip(); onDialogDown(event); });
  $('zh-alert').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-button]');
    if (button) answerAlert(Number(button.dataset.button));
  });
}
