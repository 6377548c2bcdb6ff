// The editor's state and the only ways it changes. `mode` says what the user is doing:
//
//   off        no shot on this monitor
//   choosing   a shot, no selection yet; the shape tool waits for a press (the points shape
//              keeps its clicked corners, the window shape follows the pointer)
//   selecting  a shape tool's drag is making the selection
//   selected   a selection; the chosen marking tool waits for a press
//   adjusting  the move tool's drag is moving or resizing the selection
//   marking    a marking tool's drag is making a mark
//   typing     the typing box is open for a text mark
//
// Beside the mode, `busy` (a picture is being sent; presses wait) and `panelOpen` (the
// background panel shows while there is a selection) change on their own. Tools (tools/) turn
// presses into drags and drags into outcomes; the transitions below apply those. Anything
// outside the page's state (the other monitors' editors, storage, the typing box, the native
// side) is reached through `io`.
import { t } from '../shared/i18n.js';
import { fits, inside, move, readWindows, resize, usable, windowAt } from './core.js';
import { MarkHistory } from './mark-history.js';
import { WEIGHTS } from './prefs.js';
import { shapeTool } from './tools/selection/index.js';
import { markTool } from './tools/marks/index.js';
import { markUnder } from './tools/marks/move.js';
import { restyle } from './tools/marks/restyle.js';

const clamp = (v, lo, hi) => Math.min(Math.max(v, lo), hi);
const BOX_SHAPES = new Set(['rect', 'ellipse']);
const sameBox = (a, b) => a === b || (!!a && !!b && ['x', 'y', 'w', 'h'].every((k) => a[k] === b[k]));

export class Editor {
  // prefs: {shape, color, customColour, weight, background} as loaded; io: {pageWidth(), claim(), store(key,
  // value), showBox(mark, screenSize), takeBox() → text, hideBox(), close(), output(kind),
  // panelOpened(background)}.
  constructor(prefs, io) {
    this.io = io;
    this.shape = prefs.shape;
    this.chosenShape = prefs.shape; // the user's shape; a shot may open with another one
    this.color = prefs.color;
    this.customColour = prefs.customColour; // the user's own colour beside the seven, or null
    this.textBackdrop = prefs.textBackdrop; // new text marks get a box behind them
    this.weight = prefs.weight;
    this.background = prefs.background;
    this.shotId = null;
    this.seq = 0; // bumped whenever the shot on show changes, so late answers can tell they are stale
    this.W = 1;
    this.H = 1;
    this.format = { type: 'png', quality: 90 };
    this.windows = null; // this monitor's windows as the shot froze them, topmost first; null: none to pick
    this.windowsError = ''; // why there are none to pick
    this.lastBox = null; // the last rectangle or ellipse the user made, kept across shots
    this.clear();
  }

  // Forgets everything about the shot's selection and marks.
  clear() {
    this.mode = this.shotId === null ? 'off' : 'choosing';
    this.selection = null;
    this.history = new MarkHistory();
    this.picked = null; // the mark the move tool picked
    this.draggedMark = null; // where the picked mark is while it is dragged
    this.tool = 'move';
    this.gesture = null; // the drag under way in "selecting", "adjusting" and "marking"
    this.corners = [];
    this.pointer = null;
    this.hover = null; // the window under the pointer while "Window" waits for a click
    this.busy = false;
    this.typing = null; // the text mark being typed
    this.panelOpen = false;
    this.keysOpen = false; // the key list
    if (this.io) this.io.hideBox();
  }

  // ---- for tools ----

  unit() {
    return this.W / this.io.pageWidth();
  }

  near(a, b, screenPx) {
    return Math.hypot(a.x - b.x, a.y - b.y) <= screenPx * this.unit();
  }

  fullRecord() {
    return { shape: 'full', x: 0, y: 0, w: this.W, h: this.H };
  }

  // The selection while the move tool drags it.
  adjust(selection) {
    this.selection = selection;
  }

  pick(mark) {
    this.picked = mark;
  }

  dragMark(mark) {
    this.draggedMark = mark;
  }

  // ---- what the view shows ----

  // The area shown undarkened: the one being drawn, the selection, or the window under the pointer.
  area() {
    return this.gesture?.area?.() ?? this.selection ?? this.hover;
  }

  drawingArea() {
    return this.mode === 'selecting';
  }

  liveMark() {
    return this.mode === 'marking' ? this.gesture.op : null;
  }

  // The marks as they are drawn now: the history's, with a dragged mark where it is dragged to.
  // A text open for typing again shows in the typing box only.
  shownMarks() {
    const from = this.picked, to = this.draggedMark, typed = this.typing?.editing;
    if (typed) return this.history.ops.filter((op) => op !== typed);
    return to ? this.history.ops.map((op) => (op === from ? to : op)) : this.history.ops;
  }

  // The mark the move tool has picked, while it is still in the history.
  pickedMark() {
    if (this.tool !== 'move' || !this.picked || !this.selection) return null;
    if (this.draggedMark) return this.draggedMark;
    return this.history.ops.includes(this.picked) ? this.picked : null;
  }

  showsHandles() {
    return this.mode === 'selected' && !!markTool(this.tool)?.showsHandles;
  }

  // The magnifier shows while a selection is being chosen, drawn or resized.
  showsLoupe() {
    if (this.shotId === null || this.busy) return false;
    if (this.mode === 'choosing') return !shapeTool(this.shape).selectsAtOnce && !shapeTool(this.shape).hover;
    return this.mode === 'selecting' || (this.mode === 'adjusting' && !!this.gesture?.resizes);
  }

  // C while the magnifier shows: its colour goes to the clipboard as text.
  copyColour() {
    this.io.copyColour();
  }

  cursorAt(p) {
    if (this.selection) {
      const tool = markTool(this.tool);
      if (tool.cursor) return typeof tool.cursor === 'function' ? tool.cursor(p, this) : tool.cursor;
    }
    return 'crosshair';
  }

  // ---- the shot ----

  // A new shot is on: `info` as the native side gives it, `settings` the output format.
  showShot(info, settings) {
    this.clear();
    const q = Number(settings?.quality);
    this.format = {
      type: settings?.format === 'jpg' ? 'jpg' : 'png',
      quality: Number.isFinite(q) ? clamp(q, 0, 100) : 90,
    };
    this.W = info.width;
    this.H = info.height;
    // The shape is the user's again, unless it is "Window" and there are no windows this time,
    // or the shot was asked to open with "Window" (which is not a choice).
    this.windows = readWindows(info.windows, this.W, this.H);
    this.windowsError = this.windows ? '' : String(info.windowsError || t('Windows cannot be picked here.'));
    this.shape = this.chosenShape;
    if (this.shape === 'window' && !this.windows) this.shape = 'rect';
    if (info.selectWindow && this.windows) {
      this.shape = 'window';
      const p = info.pointer;
      const picked = p && typeof p === 'object' ? windowAt(this.windows, p) : null;
      if (picked) {
        this.select(picked);
        this.io.claim();
      }
    } else if (fits(info.previous, this.W, this.H)) {
      this.selection = info.previous;
      this.mode = 'selected';
    }
  }

  endShot() {
    this.shotId = null;
    this.seq++;
    this.clear();
    this.W = 1;
    this.H = 1;
  }

  // Another monitor's editor took the selection.
  claimedElsewhere() {
    this.commitTyping();
    this.selection = null;
    this.corners = [];
    this.gesture = null;
    this.hover = null; // the pointer is over the window that claimed
    this.panelOpen = false;
    this.mode = 'choosing';
  }

  // ---- choosing ----

  pickShape(shape) {
    if (shape === 'window' && !this.windows) return;
    this.commitTyping();
    this.shape = this.chosenShape = shape;
    this.io.store('shape', shape);
    this.selection = null;
    this.corners = [];
    this.tool = 'move';
    this.panelOpen = false;
    this.mode = 'choosing';
    if (shapeTool(shape).selectsAtOnce) {
      this.select(shapeTool(shape).press(null, this).select);
      this.io.claim();
    }
    this.hover = null;
    this.followHover(this.pointer);
  }

  // Makes `selection` (null: none) the selection; clicked corners are done with once there is one.
  select(selection) {
    this.selection = selection;
    this.mode = selection ? 'selected' : 'choosing';
    if (selection) this.corners = [];
    if (selection && BOX_SHAPES.has(selection.shape)) this.lastBox = { ...selection };
  }

  // A press with no selection: the other editors drop theirs, and the shape tool starts its drag
  // or answers at once.
  startSelection(p) {
    this.selection = null;
    this.tool = 'move';
    this.panelOpen = false;
    this.io.claim();
    this.hover = null;
    this.mode = 'choosing';
    this.apply(shapeTool(this.shape).press(p, this), 'selecting');
  }

  // Arrow keys: the selection moves by (dx, dy), stopping at the picture's edges. Without a
  // selection they start from the last box the user made (drawn or made by keys, in this shot or
  // an earlier one of the same size), else from the whole picture as a rectangle, so that the
  // keyboard alone can make any box; a full-screen selection becomes a rectangle that can move.
  nudge(dx, dy) {
    const s = this.keyboardSelection();
    if (s) this.select(move(s, dx, dy, this.W, this.H));
  }

  // Alt with arrow keys: the bottom-right corner moves by (dx, dy); a box smaller than the
  // smallest selection is refused.
  grow(dx, dy) {
    const s = this.keyboardSelection();
    if (!s || !BOX_SHAPES.has(s.shape)) return;
    const grown = resize(s, 'se', { x: s.x + s.w + dx, y: s.y + s.h + dy }, this.W, this.H);
    if (usable(grown) && grown.x === s.x && grown.y === s.y) this.select(grown);
  }

  keyboardSelection() {
    if (this.gesture || this.typing || this.shotId === null || (this.mode !== 'selected' && this.mode !== 'choosing')) return null;
    if (this.corners.length) return null;
    if (!this.selection) {
      this.startKeyboardSelection();
    }
    if (this.selection.shape === 'full') this.selection = { ...this.selection, shape: 'rect' };
    return this.selection;
  }

  startKeyboardSelection() {
    this.tool = 'move';
    this.panelOpen = false;
    this.hover = null;
    this.io.claim();
    const last = this.lastBox && fits(this.lastBox, this.W, this.H) ? this.lastBox : null;
    this.select(last ? { ...last } : { ...this.fullRecord(), shape: 'rect' });
  }

  finishPoints() {
    if (this.mode !== 'choosing' || !this.corners.length) return;
    const done = shapeTool('points').finish(this);
    if (done) this.select(done.select);
  }

  // While "Window" waits for a click, the window under the pointer is shown as the area.
  // True when that changed and the page has to be drawn again.
  followHover(p) {
    const tool = shapeTool(this.shape);
    const h = this.mode === 'choosing' && tool.hover ? tool.hover(p, this) : null;
    const same = sameBox(h, this.hover);
    this.hover = h;
    return !same;
  }

  // ---- pointer ----

  // A press at p; returns the drag it started, if any, so the caller can tie it to the pointer.
  press(p) {
    if (!this.selection) {
      this.startSelection(p);
    } else {
      const tool = markTool(this.tool);
      // Only the move tool acts outside the selection.
      if (!tool.anywhere && !inside(this.selection, p)) return null;
      const outcome = tool.press(p, this);
      if (outcome?.reselect) this.startSelection(p);
      else this.apply(outcome, this.tool === 'move' ? 'adjusting' : 'marking');
    }
    return this.gesture;
  }

  // The pointer moved to p: the drag follows, or the hover and cursor do. True when the page
  // has to be drawn again.
  pointerAt(p, e) {
    this.pointer = p;
    if (this.gesture) {
      this.gesture.move(p, e);
      return true;
    }
    return this.followHover(p) || this.corners.length > 0;
  }

  endDrag() {
    const g = this.gesture;
    if (!g) return;
    this.gesture = null;
    this.draggedMark = null;
    this.mode = this.selection ? 'selected' : 'choosing';
    this.apply(g.end());
  }

  // True when the page has to be drawn again.
  pointerLeft() {
    return this.followHover(null);
  }

  // Applies what a tool answered: a drag to follow (entering `dragMode`), a selection, a mark.
  apply(outcome, dragMode) {
    if (!outcome) return;
    if (typeof outcome.move === 'function') {
      this.gesture = outcome;
      this.mode = dragMode;
      return;
    }
    if ('select' in outcome) this.select(outcome.select);
    if (outcome.mark) this.history.add(outcome.mark);
    if (outcome.replace) {
      this.history.replace(...outcome.replace);
      this.picked = outcome.replace[1];
    }
  }

  // ---- marks ----

  pickTool(type) {
    this.commitTyping();
    this.tool = type;
    this.picked = null;
  }

  // Delete: the picked mark goes, as one step of the history.
  deletePicked() {
    const mark = this.pickedMark();
    if (!mark || this.gesture) return;
    this.history.remove(mark);
    this.picked = null;
  }

  // A double click with the move tool on a text mark opens it for typing again.
  editTextAt(p) {
    if (this.tool !== 'move' || !this.selection || this.gesture || this.busy) return false;
    const mark = markUnder(p, this);
    if (mark?.type !== 'text') return false;
    this.commitTyping();
    this.picked = null;
    this.typing = { ...mark, editing: mark };
    this.mode = 'typing';
    this.io.showBox(mark, mark.size / this.unit(), mark.text);
    return true;
  }

  pickColour(color) {
    this.commitTyping();
    this.color = color;
    this.io.store('color', color);
    this.restylePicked({ color });
  }

  // A colour of the user's own: it becomes the colour in use and the one the custom swatch keeps.
  pickCustomColour(color) {
    this.customColour = color;
    this.io.store('customColour', color);
    this.pickColour(color);
  }

  // Text with or without a box behind it: for new text marks, and the picked one.
  toggleTextBackdrop() {
    // The text being typed, which the press on the button ends, takes it too.
    const typed = this.typing && !this.typing.editing && this.commitTyping() ? this.history.ops.at(-1) : null;
    this.commitTyping();
    this.textBackdrop = !this.textBackdrop;
    this.io.store('textBackdrop', this.textBackdrop);
    if (typed?.type === 'text') {
      const next = restyle(typed, { backdrop: this.textBackdrop }, this.unit());
      if (next) this.history.replace(typed, next);
    }
    this.restylePicked({ backdrop: this.textBackdrop });
  }

  // The option matters while the text tool is chosen or a text mark is picked.
  textOptionShown() {
    return !!this.selection && (this.tool === 'text' || this.pickedMark()?.type === 'text');
  }

  pickWeight(i) {
    this.commitTyping();
    this.weight = i;
    this.io.store('weight', i);
    this.restylePicked({ weight: i });
  }

  // The picked mark takes a colour or weight picked meanwhile, as one step of the history.
  restylePicked(change) {
    const mark = this.pickedMark();
    if (!mark || this.gesture) return;
    const next = restyle(mark, change, this.unit());
    if (!next) return;
    this.history.replace(mark, next);
    this.picked = next;
  }

  undo() {
    this.commitTyping();
    this.history.undo();
  }

  redo() {
    this.commitTyping();
    this.history.redo();
  }

  // ---- typing ----

  openTyping(p) {
    const size = WEIGHTS[this.weight].text;
    this.typing = { type: 'text', color: this.color, size: size * this.unit(), x: p.x, y: p.y };
    if (this.textBackdrop) this.typing.backdrop = true;
    this.mode = 'typing';
    this.io.showBox(this.typing, size);
  }

  // Adds the typed text as a mark; a text of only white space adds nothing. True when a mark
  // was added, which the caller then has to draw.
  commitTyping() {
    if (!this.typing) return false;
    const { editing, ...op } = this.typing;
    this.typing = null;
    this.mode = 'selected';
    const text = this.io.takeBox().replace(/\s+$/, '');
    if (editing) {
      // An edited text emptied is deleted; one left as it was is no step at all.
      if (!text) this.history.remove(editing);
      else if (text !== editing.text) this.history.replace(editing, { ...op, text });
      return true;
    }
    if (!text) return false;
    this.history.add({ ...op, text });
    return true;
  }

  dropTyping() {
    if (this.typing) this.mode = 'selected';
    this.typing = null;
    this.io.hideBox();
  }

  // ---- panel, output, leaving ----

  // Opens or shuts the background panel; the page fills its fields as it opens.
  togglePanel() {
    this.commitTyping();
    this.panelOpen = !this.panelOpen;
    if (this.panelOpen) this.io.panelOpened(this.background);
  }

  toggleKeys() {
    this.keysOpen = !this.keysOpen;
  }

  // Escape: shuts the key list, else the panel, else drops the clicked corners, else lets go of the picked mark,
  // else closes the editor.
  back() {
    if (this.keysOpen) this.keysOpen = false;
    else if (this.panelOpen) this.panelOpen = false;
    else if (this.corners.length) this.corners = [];
    else if (this.pickedMark()) this.picked = null;
    else this.close();
  }

  close() {
    this.io.close();
  }

  // Makes the finished picture and sends it: "copy", "pin" or "save". The page does the work
  // between startOutput and endOutput.
  output(kind) {
    return this.io.output(kind);
  }

  // Output needs a selection; without one it is the whole screen. False when it cannot start.
  startOutput() {
    if (this.busy || this.shotId === null) return false;
    this.commitTyping();
    if (!this.selection) this.select(this.fullRecord()); // the other editors keep theirs
    this.busy = true;
    return true;
  }

  endOutput() {
    this.busy = false;
  }
}
