// The editor page: loads this monitor's frozen picture, passes pointer, key and button input
// to the editor's transitions (editor.js), shows the result (view.js) and hands the finished
// picture over.
import { t, translatePage } from '../shared/i18n.js';
import { invoke, invokeBytes, listen, emit, mark, windowLabel } from '../shared/bridge.js';
import { plain, freeBuffer } from './draw.js';
import { loadPrefs, write, hasEntry } from './prefs.js';
import { buildShapeBar, buildToolBar, buttonAction } from './bars.js';
import { buildPanel } from './panel.js';
import { buildKeyList } from './key-list.js';
import { buildCustomColour } from './custom-colour.js';
import { composeAndSend, plainArea } from './output.js';
import { makeCopyAhead } from './copy-ahead.js';
import { actionForKey, actionByName } from './actions.js';
import { Editor } from './editor.js';
import { typingBox } from './typing.js';
import { makeView } from './view.js';
import { makeLoupe, copyText } from './loupe.js';

// The bars mirror in a right-to-left language, and text is typed right to left.
translatePage();

const $ = (id) => document.getElementById(id);
const base = $('base');
const top = $('top');
const box = typingBox($('typing'));
const loupe = makeLoupe($('loupe'));
const errorBox = $('error');
const label = windowLabel();
const storage = window.localStorage;

const ed = new Editor(loadPrefs(storage), {
  pageWidth: () => window.innerWidth,
  claim: () => emit('claim', label),
  store: (key, value) => write(storage, key, value),
  showBox: (mark, screenSize, text) => box.show(mark, screenSize, ed.unit(), text),
  takeBox: () => box.take(),
  hideBox: () => box.hide(),
  close: () => invoke('close_overlays').catch((e) => console.error(e)),
  output: (kind) => output(kind),
  copyColour() {
    const colour = loupe.colour();
    if (colour) copyText(colour).catch((e) => console.error(e));
  },
  panelOpened(bg) {
    // The first time anyone opens the panel, show a card rather than nothing; it is stored
    // only once the user changes a field.
    if (plain(bg) && !hasEntry(storage, 'background')) bg.color = 'carbon';
    fill(bg);
  },
});

const shapeBar = buildShapeBar();
const toolBar = buildToolBar();
const { panel, fill, drawPreview } = buildPanel(changeBackground);
const customColour = buildCustomColour((hex) => {
  if (ed.shotId === null) return;
  ed.pickCustomColour(hex);
  redraw();
}, actionByName('colour:custom').keys[0]);
toolBar.querySelector('[data-group="colours"]').append(customColour.el);
const keyList = buildKeyList();
// A click on the key list puts it away, as its key does.
keyList.addEventListener('click', () => {
  ed.toggleKeys();
  redraw();
});
document.body.append(shapeBar, toolBar, panel, keyList);
const view = makeView({ ed, base, top, hint: $('hint'), toolHint: $('tool-hint'), sizeLabel: $('size'), shapeBar, toolBar, panel, keyList, drawPreview });
const { refreshPreview, surfacesSized } = view;
const copyAhead = makeCopyAhead((area) => invoke('prepare_area', { area }));
let claimedAway = false; // another monitor's editor took the selection

// Every change of the editor is shown through here, and the copy ahead follows it.
function redraw() {
  view.redraw();
  customColour.show(ed.color, ed.customColour);
  copyAhead.follow(copyAheadArea());
}

// What a copy from this editor would leave to the program to cut, once the selection has settled:
// the selection, or without one the whole picture (only in the editor with the keyboard, and
// not once another editor has the selection). Null: the copy would not be plain.
function copyAheadArea() {
  if (ed.shotId === null || ed.busy || ed.gesture || ed.typing) return undefined;
  if (!ed.selection && (claimedAway || !document.hasFocus())) return undefined;
  const area = plainArea(base, ed.selection ?? ed.fullRecord(), ed.history.ops, ed.background);
  return area && { shot: ed.shotId, ...area };
}
window.addEventListener('focus', () => copyAhead.follow(copyAheadArea()));

function changeBackground(partial) {
  Object.assign(ed.background, partial);
  write(storage, 'background', ed.background);
  redraw();
  refreshPreview();
}

const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);

function toPicture(e) {
  return {
    x: clamp((e.clientX * ed.W) / window.innerWidth, 0, ed.W),
    y: clamp((e.clientY * ed.H) / window.innerHeight, 0, ed.H),
  };
}

// ---- load and release ----

function sizeSurfaces(w, h) {
  for (const c of [base, top]) {
    c.width = w;
    c.height = h;
  }
  surfacesSized();
}

async function load() {
  let mine = null;
  try {
    const info = await invoke('shot_info');
    if (!info || info.id === ed.shotId) return;
    ed.shotId = info.id;
    mine = ++ed.seq;
    const [pixels, state] = await Promise.all([invokeBytes('shot_pixels'), invoke('get_state')]);
    if (mine !== ed.seq) return;
    const image = new ImageData(new Uint8ClampedArray(pixels), info.width, info.height);
    ed.showShot(info, state?.settings);
    hideError();
    sizeSurfaces(ed.W, ed.H);
    base.getContext('2d').putImageData(image, 0, 0);
    document.documentElement.classList.add('painted');
    freeBuffer(pixels); // the canvas holds its own copy now
    claimedAway = false;
    redraw();
    mark('page: shot painted');
    // A screen reader entering the editor lands on the editor itself, named, not on the page.
    if (document.activeElement === document.body) top.focus({ preventScroll: true });
    await invoke('overlay_ready');
  } catch (e) {
    console.error('Could not load the screenshot:', e);
    // A load that a newer load or a release has overtaken must not end the newer shot.
    if (mine !== null && mine !== ed.seq) return;
    release();
    invoke('close_overlays').catch((err) => console.error(err));
  }
}

function release() {
  copyAhead.reset();
  document.documentElement.classList.remove('painted');
  loupe.hide();
  ed.endShot();
  hideError();
  sizeSurfaces(1, 1);
  top.style.cursor = '';
  redraw();
}

// ---- pointer ----

top.addEventListener('pointerdown', (e) => {
  if (e.button !== 0 || ed.shotId === null || ed.busy) return;
  e.preventDefault();
  ed.commitTyping();
  top.setPointerCapture(e.pointerId);
  const drag = ed.press(toPicture(e));
  if (drag) drag.pointerId = e.pointerId;
  redraw();
  followLoupe(e);
});

// The magnifier follows the pointer while it is wanted.
function followLoupe(e) {
  if (!e || !ed.showsLoupe()) {
    loupe.hide();
    return;
  }
  loupe.show(base, toPicture(e), { x: e.clientX, y: e.clientY }, { width: window.innerWidth, height: window.innerHeight });
}

top.addEventListener('pointermove', (e) => {
  if (ed.shotId === null) return;
  if (ed.gesture && e.pointerId !== ed.gesture.pointerId) return;
  const p = toPicture(e);
  if (!ed.gesture) top.style.cursor = ed.cursorAt(p);
  if (ed.pointerAt(p, e)) redraw();
  followLoupe(e);
});

function endDrag(e) {
  if (!ed.gesture || e.pointerId !== ed.gesture.pointerId) return;
  ed.endDrag();
  redraw();
  followLoupe(e);
}
top.addEventListener('pointerup', endDrag);
top.addEventListener('pointercancel', endDrag);
top.addEventListener('pointerleave', () => {
  loupe.hide();
  if (ed.pointerLeft()) redraw();
});

top.addEventListener('dblclick', (e) => {
  if (ed.shotId === null) return;
  if (!ed.selection && ed.shape === 'points') {
    ed.finishPoints();
    redraw();
  } else if (ed.editTextAt(toPicture(e))) {
    redraw();
  }
});

// ---- claim ----

listen('claim', (from) => {
  if (from === label || ed.shotId === null) return;
  claimedAway = true;
  ed.claimedElsewhere();
  redraw();
  loupe.hide();
});

// ---- typing box ----

$('typing').addEventListener('blur', () => {
  if (!ed.typing) return;
  ed.commitTyping();
  redraw();
});
$('typing').addEventListener('keydown', (e) => {
  e.stopPropagation();
  if (e.key === 'Escape') {
    e.preventDefault();
    ed.dropTyping();
    redraw();
  } else if (e.key === 'Enter' && !e.shiftKey) {
    e.preventDefault();
    ed.commitTyping();
    redraw();
  }
});

// ---- actions: buttons and keys ----

function run(action, e) {
  action.run(ed, e);
  redraw();
  refreshPreview();
  if (!ed.showsLoupe()) loupe.hide();
}

for (const bar of [shapeBar, toolBar]) {
  // Bar buttons do not take focus from a press, so the typing box commits on the click
  // (or, for close, is left alone) and keys keep reaching the page.
  bar.addEventListener('mousedown', (e) => e.preventDefault());
  bar.addEventListener('click', (e) => {
    const action = buttonAction(e.target.closest('button'));
    if (action && ed.shotId !== null) run(action);
  });
}

window.addEventListener('keydown', (e) => {
  mark(`page: key ${e.key}`);
  if (ed.shotId === null || box.has(document.activeElement)) return;
  // A text field of the bars keeps its keys; Escape leaves it.
  if (document.activeElement?.matches?.('.bar input[type="text"]')) {
    if (e.key === 'Escape') document.activeElement.blur();
    return;
  }
  // Enter and Space on a button or a field are that control's own.
  if ((e.key === 'Enter' || e.key === ' ') && document.activeElement?.matches?.('button, input, select')) return;
  const action = actionForKey(e);
  if (!action || (action.notInPanel && panel.contains(document.activeElement))) return;
  e.preventDefault();
  run(action, e);
});

// ---- output ----

async function output(kind) {
  if (!ed.startOutput()) return;
  mark(`page: ${kind} asked`);
  try {
    await composeAndSend(kind, {
      shot: ed.shotId,
      base,
      selection: ed.selection,
      ops: ed.history.ops,
      background: ed.background,
      format: ed.format,
    });
  } catch (e) {
    showError(e);
  } finally {
    ed.endOutput();
    redraw();
  }
}

// ---- error box ----

let errorTimer = 0;

function showError(e) {
  // Texts from the native side arrive as plain strings and are shown unchanged.
  if (typeof e !== 'string') {
    console.error(e);
    e = t('Error: The picture could not be made.');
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

window.addEventListener('contextmenu', (e) => e.preventDefault());
window.addEventListener('resize', redraw);

listen('shot', () => load());
listen('shot-end', () => release());
redraw();
load();
