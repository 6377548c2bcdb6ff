// Pure editor geometry: selection records, hit tests, moving and resizing, the undo history,
// card layout, file names and shortcut texts. Nothing here touches the page or a command;
// `trace` only adds a path to the context it is given.
//
// Units are pixels of the captured picture. A selection record is
//   {shape: "rect" | "ellipse" | "full", x, y, w, h}  or  {shape: "free" | "points", points: [{x, y}, ...]}.

// Smallest usable selection side (picture pixels); also the click-versus-drag distance (screen pixels).
export const MIN = 4;

// Fixed background card sizes; any other size value means "follow the screenshot".
export const SIZES = Object.freeze({
  '1080x1080': Object.freeze({ width: 1080, height: 1080 }),
  '1080x1350': Object.freeze({ width: 1080, height: 1350 }),
  '1080x1920': Object.freeze({ width: 1080, height: 1920 }),
});

const BOX_SHAPES = new Set(['rect', 'ellipse', 'full']);
const SHAPES = new Set([...BOX_SHAPES, 'free', 'points']);

// Nearest integer, an exact half toward positive infinity (-2.5 gives -2). Math.round does exactly
// that; adding 0 turns its -0 into 0 so that records compare and serialise cleanly.
export function round(v) {
  return Math.round(v) + 0;
}

const clamp = (v, low, high) => Math.min(Math.max(v, low), high);
const isNum = (v) => typeof v === 'number' && Number.isFinite(v);
const isPoint = (p) => p !== null && typeof p === 'object' && isNum(p.x) && isNum(p.y);
const isBoxShape = (s) => BOX_SHAPES.has(s.shape);

// The integer box between two opposite corners; each edge is rounded on its own.
export function normRect(a, b) {
  const x = round(Math.min(a.x, b.x));
  const y = round(Math.min(a.y, b.y));
  return { x, y, w: round(Math.max(a.x, b.x)) - x, h: round(Math.max(a.y, b.y)) - y };
}

// The corner that turns the drag a→b into a square, following the longer extent and stopping at
// the picture edge in the drag's direction.
export function square(a, b, width, height) {
  const sx = b.x < a.x ? -1 : 1;
  const sy = b.y < a.y ? -1 : 1;
  const side = Math.min(
    Math.max(Math.abs(b.x - a.x), Math.abs(b.y - a.y)),
    sx > 0 ? width - a.x : a.x,
    sy > 0 ? height - a.y : a.y,
  );
  return { x: a.x + sx * side, y: a.y + sy * side };
}

// Box shapes as they are; point shapes as the smallest integer box around their points.
export function bounds(s) {
  if (isBoxShape(s)) return { x: s.x, y: s.y, w: s.w, h: s.h };
  const pts = Array.isArray(s.points) ? s.points : [];
  if (pts.length === 0) return { x: 0, y: 0, w: 0, h: 0 };
  let x0 = Infinity, y0 = Infinity, x1 = -Infinity, y1 = -Infinity;
  for (const p of pts) {
    x0 = Math.min(x0, p.x); y0 = Math.min(y0, p.y);
    x1 = Math.max(x1, p.x); y1 = Math.max(y1, p.y);
  }
  const x = Math.floor(x0) + 0, y = Math.floor(y0) + 0;
  return { x, y, w: Math.ceil(x1) - x, h: Math.ceil(y1) - y };
}

// A record that can serve as a selection: at least MIN by MIN, and at least 3 points for point
// shapes. Any shape name other than the box names is looked at as a point shape.
export function usable(s) {
  if (s === null || typeof s !== 'object') return false;
  if (isBoxShape(s)) {
    if (![s.x, s.y, s.w, s.h].every(isNum)) return false;
  } else if (!Array.isArray(s.points) || s.points.length < 3 || !s.points.every(isPoint)) {
    return false;
  }
  const b = bounds(s);
  return b.w >= MIN && b.h >= MIN;
}

// A record (for instance one kept from an earlier shot) that is usable inside a width × height picture.
export function fits(s, width, height) {
  if (!usable(s) || !SHAPES.has(s.shape)) return false;
  const b = bounds(s);
  return b.x >= 0 && b.y >= 0 && b.x + b.w <= width && b.y + b.h <= height;
}

// Begins a new path on `path` (a 2D context or a Path2D) and adds the selection's closed outline.
export function trace(path, s) {
  if (typeof path.beginPath === 'function') path.beginPath();
  if (s.shape === 'ellipse') {
    path.ellipse(s.x + s.w / 2, s.y + s.h / 2, Math.max(0, s.w / 2), Math.max(0, s.h / 2), 0, 0, Math.PI * 2);
  } else if (isBoxShape(s)) {
    path.rect(s.x, s.y, s.w, s.h);
  } else {
    const pts = s.points ?? [];
    if (pts.length === 0) return;
    path.moveTo(pts[0].x, pts[0].y);
    for (let i = 1; i < pts.length; i++) path.lineTo(pts[i].x, pts[i].y);
    path.closePath();
  }
}

// Hit test; borders count as inside. Point shapes use the even-odd rule, so where a free outline
// crosses itself, areas covered an even number of times are outside.
export function inside(s, p) {
  if (s.shape === 'ellipse') {
    const dx = (p.x - s.x - s.w / 2) / (s.w / 2);
    const dy = (p.y - s.y - s.h / 2) / (s.h / 2);
    return dx * dx + dy * dy <= 1;
  }
  if (isBoxShape(s)) return s.x <= p.x && p.x <= s.x + s.w && s.y <= p.y && p.y <= s.y + s.h;
  const pts = s.points ?? [];
  let result = false;
  for (let i = 0, j = pts.length - 1; i < pts.length; j = i++) {
    const pi = pts[i], pj = pts[j];
    if ((pi.y > p.y) !== (pj.y > p.y) && p.x < ((pj.x - pi.x) * (p.y - pi.y)) / (pj.y - pi.y) + pi.x) {
      result = !result;
    }
  }
  return result;
}

// The selection shifted by (dx, dy), stopped at the picture edges and rounded to whole pixels.
// Callers pass the record from the start of the drag and the total pointer offset, so there is no drift.
export function move(s, dx, dy, width, height) {
  const b = bounds(s);
  const mx = round(clamp(dx, -b.x, width - b.x - b.w));
  const my = round(clamp(dy, -b.y, height - b.y - b.h));
  if (isBoxShape(s)) return { ...s, x: s.x + mx, y: s.y + my };
  return { ...s, points: s.points.map((p) => ({ ...p, x: p.x + mx, y: p.y + my })) };
}

// The windows of a shot's information ({x, y, w, h}, topmost first, picture pixels) as rectangle
// selection records, keeping only those usable inside a width × height picture; null when there
// is no list (the windows could not be read).
export function readWindows(list, width, height) {
  if (!Array.isArray(list)) return null;
  return list
    .filter((r) => r !== null && typeof r === 'object')
    .map((r) => ({ shape: 'rect', x: r.x, y: r.y, w: r.w, h: r.h }))
    .filter((r) => fits(r, width, height));
}

// The topmost of `windows` (records from readWindows) under p, as a fresh record; null where
// there is none.
export function windowAt(windows, p) {
  const found = windows?.find((r) => inside(r, p));
  return found ? { ...found } : null;
}

// The eight resize handles of "rect" and "ellipse", in hit-test priority order; none for other shapes.
export function handles(s) {
  if (s.shape !== 'rect' && s.shape !== 'ellipse') return [];
  const { x, y, w, h } = s;
  return [
    { name: 'nw', x, y },
    { name: 'n', x: x + w / 2, y },
    { name: 'ne', x: x + w, y },
    { name: 'e', x: x + w, y: y + h / 2 },
    { name: 'se', x: x + w, y: y + h },
    { name: 's', x: x + w / 2, y: y + h },
    { name: 'sw', x, y: y + h },
    { name: 'w', x, y: y + h / 2 },
  ];
}

// The box after dragging `handle` of `from` to p. Dragging past the opposite edge turns the box over.
export function resize(from, handle, p, width, height) {
  const a = { x: from.x, y: from.y };
  const b = { x: from.x + from.w, y: from.y + from.h };
  const q = { x: clamp(p.x, 0, width), y: clamp(p.y, 0, height) };
  if (handle.includes('w')) a.x = q.x;
  if (handle.includes('e')) b.x = q.x;
  if (handle.includes('n')) a.y = q.y;
  if (handle.includes('s')) b.y = q.y;
  return { shape: from.shape, ...normRect(a, b) };
}

// Undo history of marks: `ops` in force (oldest first), `undone` taken back (most recent last).
// Works with or without `new`.
export function History() {
  if (!(this instanceof History)) return new History();
  this.ops = [];
  this.undone = [];
}
History.prototype.add = function add(op) {
  this.ops.push(op);
  this.undone.length = 0;
};
History.prototype.undo = function undo() {
  if (this.ops.length) this.undone.push(this.ops.pop());
};
History.prototype.redo = function redo() {
  if (this.undone.length) this.ops.push(this.undone.pop());
};

// Where a sw × sh screenshot sits on its background card. Only options.size and options.padding
// (a percentage) are read.
export function layout(sw, sh, options) {
  const padding = isNum(options?.padding) ? options.padding : Number(options?.padding) || 0;
  const card = Object.hasOwn(SIZES, options?.size ?? '') ? SIZES[options.size] : null;
  if (!card) {
    const pad = round((Math.max(sw, sh) * padding) / 100);
    return { width: sw + 2 * pad, height: sh + 2 * pad, x: pad, y: pad, w: sw, h: sh };
  }
  const { width, height } = card;
  const pad = round((width * padding) / 100);
  const scale = Math.min((width - 2 * pad) / sw, (height - 2 * pad) / sh);
  const w = Math.max(1, round(sw * scale));
  const h = Math.max(1, round(sh * scale));
  return { width, height, x: round((width - w) / 2), y: round((height - h) / 2), w, h };
}

const two = (n) => String(n).padStart(2, '0');

// Default name of a saved picture, in local time, without extension: "Kelvo 2026-03-05 09-04-07".
export function fileName(d) {
  const date = [d.getFullYear(), two(d.getMonth() + 1), two(d.getDate())].join('-');
  const time = [two(d.getHours()), two(d.getMinutes()), two(d.getSeconds())].join('-');
  return `Kelvo ${date} ${time}`;
}

const NAMED_KEYS = new Set(['PrintScreen', 'Space', 'Insert', 'Home', 'End', 'PageUp', 'PageDown']);

function keyName(code) {
  if (typeof code !== 'string') return null;
  let m;
  if ((m = /^Key([A-Z])$/.exec(code))) return m[1];
  if ((m = /^Digit([0-9])$/.exec(code))) return m[1];
  if (/^F([1-9]|1[0-9]|2[0-4])$/.test(code) || NAMED_KEYS.has(code)) return code;
  return null;
}

// The shortcut text of a key event ("Ctrl+Shift+S"), or null while the keys held are not yet a
// complete shortcut. Keys are taken by physical position (`code`), modifiers in a fixed order.
// Super is the browser's meta key.
export function shortcutFromEvent(e) {
  const key = keyName(e?.code);
  if (key === null) return null;
  const ctrl = !!e.ctrlKey, alt = !!e.altKey, shift = !!e.shiftKey, sup = !!e.metaKey;
  if (!ctrl && !alt && !sup && key !== 'PrintScreen') return null;
  const parts = [];
  if (ctrl) parts.push('Ctrl');
  if (alt) parts.push('Alt');
  if (shift) parts.push('Shift');
  if (sup) parts.push('Super');
  parts.push(key);
  return parts.join('+');
}

// The same functions as one object, for callers that prefer `Core.bounds(...)`.
export const Core = Object.freeze({
  MIN, SIZES, round, normRect, square, bounds, usable, fits, trace, inside, readWindows, windowAt, move, handles,
  resize, History, layout, fileName, shortcutFromEvent,
});
