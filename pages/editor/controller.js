// The editor page's controller: loads this monitor's frozen picture, turns pointer and key
// input into a selection, marks and commands, and hands the finished picture over.
import { invoke, invokeBytes, listen, emit, windowLabel } from '../shared/bridge.js';
import { normRect, square, bounds, usable, fits, inside, readWindows, windowAt, move, handles, resize, History, MIN } from './core.js';
import { plain, textFont, TEXT_FAMILY, freeBuffer } from './draw.js';
import { SHAPES, WEIGHTS, loadPrefs, write, hasEntry } from './prefs.js';
import { buildShapeBar, buildToolBar, markStates, placeToolbar, placePanel, placeSizeLabel, HINTS } from './bars.js';
import { fitBar, SHAPE_STEPS, TOOL_STEPS } from './fit.js';
import { buildPanel } from './panel.js';
import { drawTop } from './top.js';
import { composeAndSend } from './output.js';

const $ = (id) => document.getElementById(id);
const base = $('base');
const top = $('top');
const hint = $('hint');
const sizeLabel = $('size');
const box = $('typing');
const errorBox = $('error');
const shapeBar = buildShapeBar();
const toolBar = buildToolBar();
const { panel, fill, drawPreview } = buildPanel(changeBackground);
document.body.append(shapeBar, toolBar, panel);

const label = windowLabel();
const storage = window.localStorage;
const prefs = loadPrefs(storage);

const st = {
  shotId: null,
  seq: 0, // bumped whenever the shot on show changes, so late answers can tell they are stale
  W: 1,
  H: 1,
  format: { type: 'png', quality: 90 },
  selection: null,
  history: new History(),
  tool: 'move',
  drag: null,
  corners: [],
  pointer: null,
  busy: false,
  typing: null, // the text mark being typed, while the typing box is open
  panelOpen: false,
  windows: null, // this monitor's windows as the shot froze them, topmost first; null: none to pick
  windowsError: '', // why there are none to pick
  hover: null, // the window under the pointer while "Window" waits for a click
  ...prefs,
  chosenShape: prefs.shape, // the user's shape; a shot may open with another one
};

const unit = () => st.W / window.innerWidth;
const dist = (a, b) => Math.hypot(a.x - b.x, a.y - b.y);
const near = (a, b, screenPx) => dist(a, b) <= screenPx * unit();
const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
const fullRecord = () => ({ shape: 'full', x: 0, y: 0, w: st.W, h: st.H });

function toPicture(e) {
  return {
    x: clamp((e.clientX * st.W) / window.innerWidth, 0, st.W),
    y: clamp((e.clientY * st.H) / window.innerHeight, 0, st.H),
  };
}

function currentArea() {
  const d = st.drag;
  if (d?.kind === 'new') return { shape: st.shape, ...normRect(d.from, d.to) };
  if (d?.kind === 'free') return { shape: 'free', points: d.points };
  return st.selection ?? st.hover;
}

function handleAt(p) {
  return handles(st.selection).find((h) => near(h, p, 9));
}

// ---- drawing and bars ----

function redraw() {
  if (st.shotId === null) {
    for (const el of [shapeBar, hint, sizeLabel, toolBar, panel]) el.hidden = true;
    return;
  }
  const ctx = top.getContext('2d');
  drawTop(ctx, {
    W: st.W,
    H: st.H,
    unit: unit(),
    area: currentArea(),
    ops: st.history.ops,
    liveOp: st.drag?.kind === 'mark' ? st.drag.op : null,
    selection: st.selection,
    showHandles: !!st.selection && !st.drag && st.tool === 'move',
    corners: st.corners,
    pointer: st.pointer,
  });
  updateBars();
}

function updateBars() {
  const drawing = st.drag?.kind === 'new' || st.drag?.kind === 'free';
  const page = { width: window.innerWidth, height: window.innerHeight };
  shapeBar.hidden = !!st.drag;
  // The hint goes below the shape bar's real height, which changes only when it is refitted.
  if (fitBar(shapeBar, SHAPE_STEPS, page.width - 16)) {
    hint.style.top = `${Math.max(74, shapeBar.getBoundingClientRect().bottom + 10)}px`;
  }
  hint.hidden = !!st.selection || !!st.drag;
  hint.textContent = HINTS[st.shape];
  markStates(shapeBar, toolBar, {
    shape: st.shape,
    tool: st.tool,
    color: st.color,
    weight: st.weight,
    canUndo: st.history.ops.length > 0,
    canRedo: st.history.undone.length > 0,
    plain: plain(st.background),
    windowsError: st.windowsError,
  });

  const k = unit();
  const area = currentArea();
  sizeLabel.hidden = !area;
  // A resize that has made the area too small keeps the label's last text and place.
  const labelled = area && (usable(area) || drawing) ? bounds(area) : null;
  if (labelled) sizeLabel.textContent = `${labelled.w} × ${labelled.h}`;

  if (!st.selection || drawing) {
    toolBar.hidden = true;
    panel.hidden = true;
    st.panelOpen = false;
    if (labelled) moveSizeLabel(labelled, k, page, null);
    return;
  }
  toolBar.hidden = false;
  fitBar(toolBar, TOOL_STEPS, page.width - 16);
  const r = toolBar.getBoundingClientRect();
  const bar = { width: r.width, height: r.height };
  const place = placeToolbar(bounds(st.selection), k, page, bar);
  let barTop = place.top;
  panel.hidden = !st.panelOpen;
  if (st.panelOpen) {
    panel.style.maxHeight = `${page.height - bar.height - 24}px`;
    const pr = panel.getBoundingClientRect();
    const pp = placePanel({ ...bar, x: place.x, top: place.top }, page, { width: pr.width, height: pr.height });
    barTop = pp.barTop;
    panel.style.left = `${pp.left}px`;
    panel.style.top = `${pp.top}px`;
  }
  toolBar.style.left = `${place.left}px`;
  toolBar.style.top = `${barTop}px`;
  if (labelled) moveSizeLabel(labelled, k, page, { ...bar, left: place.left, top: barTop });
}

function moveSizeLabel(b, k, page, bar) {
  const r = sizeLabel.getBoundingClientRect();
  const at = placeSizeLabel(b, k, page, { width: r.width, height: r.height }, bar);
  sizeLabel.style.left = `${at.left}px`;
  sizeLabel.style.top = `${at.top}px`;
}

function refreshPreview() {
  if (!st.panelOpen || !st.selection) return;
  try {
    drawPreview(base, st.selection, st.history.ops, st.background);
  } catch (e) {
    console.error('preview failed', e);
  }
}

// ---- load and release ----

function reset() {
  st.selection = null;
  st.history = new History();
  st.tool = 'move';
  st.drag = null;
  st.corners = [];
  st.pointer = null;
  st.hover = null;
  st.busy = false;
  st.typing = null;
  box.hidden = true;
  st.panelOpen = false;
  panel.hidden = true;
  hideError();
}

function sizeSurfaces(w, h) {
  for (const c of [base, top]) {
    c.width = w;
    c.height = h;
  }
}

async function load() {
  let mine = null;
  try {
    const info = await invoke('shot_info');
    if (!info || info.id === st.shotId) return;
    st.shotId = info.id;
    mine = ++st.seq;
    const [pixels, state] = await Promise.all([invokeBytes('shot_pixels'), invoke('get_state')]);
    if (mine !== st.seq) return;
    reset();
    const q = Number(state?.settings?.quality);
    st.format = {
      type: state?.settings?.format === 'jpg' ? 'jpg' : 'png',
      quality: Number.isFinite(q) ? clamp(q, 0, 100) : 90,
    };
    const image = new ImageData(new Uint8ClampedArray(pixels), info.width, info.height);
    st.W = info.width;
    st.H = info.height;
    sizeSurfaces(st.W, st.H);
    base.getContext('2d').putImageData(image, 0, 0);
    freeBuffer(pixels); // the canvas holds its own copy now
    startWindows(info);
    if (info.selectWindow && st.windows) selectWindowAt(info.pointer);
    else if (fits(info.previous, st.W, st.H)) st.selection = info.previous;
    redraw();
    await invoke('overlay_ready');
  } catch (e) {
    console.error('Could not load the screenshot:', e);
    // A load that a newer load or a release has overtaken must not end the newer shot.
    if (mine !== null && mine !== st.seq) return;
    release();
    invoke('close_overlays').catch((err) => console.error(err));
  }
}

// Takes this shot's windows. The shape is the user's again, unless it is "Window" and there are
// no windows this time, or the shot was asked to open with "Window" (which is not a choice).
function startWindows(info) {
  st.windows = readWindows(info.windows, st.W, st.H);
  st.windowsError = st.windows ? '' : String(info.windowsError || 'Windows cannot be picked here.');
  st.shape = st.chosenShape;
  if (st.shape === 'window' && !st.windows) st.shape = 'rect';
  if (info.selectWindow && st.windows) st.shape = 'window';
}

// Selects the window under p (picture pixels; nothing when p is not a point on this monitor).
function selectWindowAt(p) {
  const picked = p && typeof p === 'object' ? windowAt(st.windows, p) : null;
  if (!picked) return;
  st.selection = picked;
  emit('claim', label);
}

function release() {
  st.shotId = null;
  st.seq++;
  reset();
  st.W = 1;
  st.H = 1;
  sizeSurfaces(1, 1);
  top.style.cursor = '';
  redraw();
}

// ---- selection ----

function beginSelection(p) {
  st.selection = null;
  st.tool = 'move';
  st.panelOpen = false;
  emit('claim', label);
  st.hover = null;
  if (st.shape === 'full') {
    st.selection = fullRecord();
  } else if (st.shape === 'window') {
    st.selection = windowAt(st.windows, p); // a click beside every window selects nothing
  } else if (st.shape === 'points') {
    const c = st.corners;
    if (c.length >= 3 && near(p, c[0], 10)) {
      finishPoints();
      return;
    }
    if (!c.length || !near(p, c[c.length - 1], 3)) c.push(p);
  } else if (st.shape === 'free') {
    st.drag = { kind: 'free', points: [p] };
  } else {
    st.drag = { kind: 'new', from: p, to: p };
  }
  redraw();
}

function finishPoints() {
  const rec = { shape: 'points', points: st.corners.slice() };
  if (!usable(rec)) return;
  st.selection = rec;
  st.corners = [];
  redraw();
}

function pickShape(shape) {
  if (shape === 'window' && !st.windows) return;
  commitTyping();
  st.shape = st.chosenShape = shape;
  write(storage, 'shape', shape);
  st.selection = null;
  st.corners = [];
  st.tool = 'move';
  st.panelOpen = false;
  if (shape === 'full') {
    st.selection = fullRecord();
    emit('claim', label);
  }
  st.hover = shape === 'window' && st.pointer ? windowAt(st.windows, st.pointer) : null;
  redraw();
}

// While "Window" waits for a click, the window under the pointer is shown as the area.
// True when that changed and the page has to be drawn again.
function followHover(p) {
  const h = !st.selection && st.shape === 'window' && p ? windowAt(st.windows, p) : null;
  const same = h === st.hover || (h && st.hover && ['x', 'y', 'w', 'h'].every((k) => h[k] === st.hover[k]));
  st.hover = h;
  return !same;
}

// ---- pointer ----

top.addEventListener('pointerdown', (e) => {
  if (e.button !== 0 || st.shotId === null || st.busy) return;
  e.preventDefault();
  const committed = commitTyping();
  const p = toPicture(e);
  top.setPointerCapture(e.pointerId);
  const sel = st.selection;
  if (!sel) {
    beginSelection(p);
  } else if (st.tool === 'move') {
    const h = handleAt(p);
    if (h) st.drag = { kind: 'resize', handle: h.name, original: sel };
    else if (sel.shape !== 'full' && inside(sel, p)) st.drag = { kind: 'move', from: p, original: sel };
    else if (sel.shape === 'full' && st.shape === 'full') return committed && redraw();
    else beginSelection(p);
  } else if (!inside(sel, p)) {
    return committed && redraw(); // the press did nothing, but a committed text must show
  } else if (st.tool === 'text') {
    openTyping(p);
  } else {
    const op = { type: st.tool, color: st.color, size: WEIGHTS[st.weight].line * unit() };
    if (st.tool === 'pen' || st.tool === 'highlight') op.points = [p];
    else Object.assign(op, { a: p, b: p });
    st.drag = { kind: 'mark', op };
  }
  if (st.drag) st.drag.pointerId = e.pointerId;
  redraw();
});

const CURSORS = { nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize', n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize' };

function cursorAt(p) {
  const sel = st.selection;
  if (sel && st.tool === 'move') {
    const h = handleAt(p);
    if (h) return CURSORS[h.name];
    if (sel.shape !== 'full' && inside(sel, p)) return 'move';
  }
  if (sel && st.tool === 'text') return 'text';
  return 'crosshair';
}

top.addEventListener('pointermove', (e) => {
  if (st.shotId === null) return;
  const p = toPicture(e);
  st.pointer = p;
  const d = st.drag;
  if (!d) {
    top.style.cursor = cursorAt(p);
    if (followHover(p) || st.corners.length) redraw();
    return;
  }
  if (e.pointerId !== d.pointerId) return;
  if (d.kind === 'new') d.to = e.shiftKey ? square(d.from, p, st.W, st.H) : p;
  else if (d.kind === 'free') d.points.push(p);
  else if (d.kind === 'move') st.selection = move(d.original, p.x - d.from.x, p.y - d.from.y, st.W, st.H);
  else if (d.kind === 'resize') st.selection = resize(d.original, d.handle, p, st.W, st.H);
  else if (d.op.points) d.op.points.push(p);
  else d.op.b = p;
  redraw();
});

function endDrag(e) {
  const d = st.drag;
  if (!d || e.pointerId !== d.pointerId) return;
  const area = currentArea();
  st.drag = null;
  if (d.kind === 'new') {
    if (near(d.from, d.to, MIN)) st.selection = fullRecord();
    else st.selection = usable(area) ? area : null;
  } else if (d.kind === 'free') {
    st.selection = usable(area) ? area : null;
  } else if (d.kind === 'resize') {
    if (!usable(st.selection)) st.selection = d.original;
  } else if (d.kind === 'mark') {
    // A pen or highlighter click leaves a dot; other marks shorter than 3 screen pixels are slips.
    const op = d.op;
    if (op.points || dist(op.a, op.b) >= 3 * unit()) st.history.add(op);
  }
  redraw();
}
top.addEventListener('pointerup', endDrag);
top.addEventListener('pointerleave', () => {
  if (followHover(null)) redraw();
});
top.addEventListener('pointercancel', endDrag);

top.addEventListener('dblclick', () => {
  if (st.shotId !== null && !st.selection && st.shape === 'points') finishPoints();
});

// ---- claim ----

listen('claim', (from) => {
  if (from === label || st.shotId === null) return;
  commitTyping();
  st.selection = null;
  st.corners = [];
  st.drag = null;
  st.hover = null; // the pointer is over the window that claimed
  redraw();
});

// ---- typing box ----

const measure = document.createElement('canvas').getContext('2d');

function sizeBox() {
  const lines = box.value.split('\n');
  box.rows = lines.length;
  box.cols = Math.max(8, Math.max(...lines.map((l) => l.length)) + 2);
  // Columns are average glyphs; wide letters could still run past them and scroll the box
  // away from where the text will be drawn, so the box is at least as wide as its text.
  const px = parseFloat(box.style.fontSize);
  measure.font = textFont(px);
  box.style.minWidth = `${Math.ceil(Math.max(...lines.map((l) => measure.measureText(l).width)) + px)}px`;
}

function openTyping(p) {
  const k = unit();
  const size = WEIGHTS[st.weight].text;
  st.typing = { type: 'text', color: st.color, size: size * k, x: p.x, y: p.y };
  box.value = '';
  box.style.left = `${p.x / k}px`;
  box.style.top = `${p.y / k}px`;
  box.style.fontSize = `${size}px`;
  box.style.fontFamily = TEXT_FAMILY;
  box.style.color = st.color;
  box.hidden = false;
  sizeBox();
  box.focus();
}

// Adds the typed text as a mark; a text of only white space adds nothing. True when a mark
// was added, which the caller then has to draw.
function commitTyping() {
  if (!st.typing) return false;
  const op = st.typing;
  st.typing = null;
  const text = box.value.replace(/\s+$/, '');
  box.hidden = true;
  if (!text) return false;
  st.history.add({ ...op, text });
  return true;
}

function dropTyping() {
  st.typing = null;
  box.hidden = true;
}

box.addEventListener('input', sizeBox);
box.addEventListener('blur', () => {
  if (!st.typing) return;
  commitTyping();
  redraw();
});
box.addEventListener('keydown', (e) => {
  e.stopPropagation();
  if (e.key === 'Escape') {
    e.preventDefault();
    dropTyping();
    redraw();
  } else if (e.key === 'Enter' && !e.shiftKey) {
    e.preventDefault();
    commitTyping();
    redraw();
  }
});

// ---- buttons and actions ----

function act(name) {
  if (name === 'close') {
    invoke('close_overlays').catch((e) => console.error(e));
    return;
  }
  if (name === 'copy' || name === 'save') {
    output(name);
    return;
  }
  commitTyping();
  if (name === 'undo') st.history.undo();
  else if (name === 'redo') st.history.redo();
  else if (name === 'background') togglePanel();
  redraw();
  refreshPreview();
}

function togglePanel() {
  if (st.panelOpen) {
    st.panelOpen = false;
    return;
  }
  // The first time anyone opens the panel, show a card rather than nothing; it is stored
  // only once the user changes a field.
  if (plain(st.background) && !hasEntry(storage, 'background')) st.background.color = 'carbon';
  fill(st.background);
  st.panelOpen = true;
}

function changeBackground(partial) {
  Object.assign(st.background, partial);
  write(storage, 'background', st.background);
  redraw();
  refreshPreview();
}

for (const bar of [shapeBar, toolBar]) {
  // Bar buttons do not take focus from a press, so the typing box commits on the click
  // (or, for close, is left alone) and keys keep reaching the page.
  bar.addEventListener('mousedown', (e) => e.preventDefault());
  bar.addEventListener('click', (e) => {
    const b = e.target.closest('button');
    if (!b || st.shotId === null) return;
    const d = b.dataset;
    if (d.shape) return pickShape(d.shape);
    if (d.act) return act(d.act);
    commitTyping();
    if (d.tool) st.tool = d.tool;
    else if (d.color) {
      st.color = d.color;
      write(storage, 'color', d.color);
    } else if (d.weight) {
      st.weight = Number(d.weight);
      write(storage, 'weight', st.weight);
    }
    redraw();
  });
}

// ---- output ----

async function output(kind) {
  if (st.busy || st.shotId === null) return;
  commitTyping();
  if (!st.selection) st.selection = fullRecord();
  st.busy = true;
  try {
    await composeAndSend(kind, {
      base,
      selection: st.selection,
      ops: st.history.ops,
      background: st.background,
      format: st.format,
    });
  } catch (e) {
    showError(e);
  } finally {
    st.busy = false;
    redraw();
  }
}

// ---- error box ----

let errorTimer = 0;

function showError(e) {
  // Texts from the native side arrive as plain strings and are shown unchanged.
  if (typeof e !== 'string') {
    console.error(e);
    e = 'Error: The picture could not be made.';
  }
  errorBox.textContent = e;
  errorBox.hidden = false;
  clearTimeout(errorTimer);
  errorTimer = setTimeout(hideError, 6000);
}

function hideError() {
  clearTimeout(errorTimer);
  errorBox.hidden = true;
}

// ---- keys ----

window.addEventListener('keydown', (e) => {
  if (st.shotId === null || document.activeElement === box) return;
  const key = e.key;
  if (key === 'Escape') {
    e.preventDefault();
    if (st.panelOpen) st.panelOpen = false;
    else if (st.corners.length) st.corners = [];
    else return act('close');
    redraw();
    return;
  }
  if (e.ctrlKey) {
    const l = key.toLowerCase();
    const name = { c: 'copy', s: 'save', y: 'redo', z: e.shiftKey ? 'redo' : 'undo' }[l];
    if (!name) return;
    e.preventDefault();
    act(name);
    return;
  }
  if (key === 'Enter') {
    e.preventDefault();
    if (st.corners.length) finishPoints();
    return;
  }
  if (/^[1-6]$/.test(key) && !panel.contains(document.activeElement)) pickShape(SHAPES[Number(key) - 1]);
});

window.addEventListener('contextmenu', (e) => e.preventDefault());
window.addEventListener('resize', redraw);

listen('shot', () => load());
listen('shot-end', () => release());
redraw();
load();
