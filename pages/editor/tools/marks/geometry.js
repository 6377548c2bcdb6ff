// Where a finished mark lies: its box, whether a point hits it, and the mark moved. Used by the
// move tool to pick marks and by the screen to outline the picked one and redraw only what
// changed. Picture pixels throughout.
import { normRect } from '../../core.js';
import { textFont } from '../../font.js';
import { surface } from './picture.js';

let measurer = null;
function textWidth(op) {
  measurer ??= surface(1, 1).getContext('2d');
  measurer.font = textFont(op.size);
  return Math.max(...String(op.text).split('\n').map((l) => measurer.measureText(l).width));
}

// The box a text's lines fill, and how far its backdrop reaches beyond it.
export function textBlock(op) {
  const lines = String(op.text).split('\n').length;
  return { x: op.x, y: op.y, w: textWidth(op), h: op.size * (lines * 1.25 + 0.12) };
}
export const backdropPad = (op) => op.size * 0.25;

// Half the width of the mark's line: how far its ink reaches beyond its points.
const reach = (op) => (op.type === 'highlight' ? op.size * 2.5 : (op.size ?? 0) / 2);

const spanTypes = new Set(['line', 'arrow', 'rect', 'ellipse', 'cover', 'pixelate', 'blur']);

function spread(points, pad) {
  const xs = points.map((p) => p.x), ys = points.map((p) => p.y);
  const x = Math.min(...xs) - pad, y = Math.min(...ys) - pad;
  return { x, y, w: Math.max(...xs) + pad - x, h: Math.max(...ys) + pad - y };
}

// The box the mark's ink lies in (arrow heads included), or null for a mark of no known type.
export function markBox(op) {
  if (op.points) return spread(op.points, reach(op) + 1);
  if (op.type === 'arrow') return spread([op.a, op.b], op.size * 2.5 + 1);
  if (op.type === 'line') return spread([op.a, op.b], reach(op) + 1);
  if (spanTypes.has(op.type)) {
    const r = normRect(op.a, op.b);
    const pad = op.type === 'rect' || op.type === 'ellipse' ? reach(op) + 1 : 1;
    return { x: r.x - pad, y: r.y - pad, w: r.w + 2 * pad, h: r.h + 2 * pad };
  }
  if (op.type === 'step') return { x: op.x - op.r - 1, y: op.y - op.r - 1, w: op.r * 2 + 2, h: op.r * 2 + 2 };
  if (op.type === 'text') {
    const b = textBlock(op);
    const pad = (op.backdrop ? backdropPad(op) : 0) + 2;
    return { x: b.x - pad, y: b.y - pad, w: b.w + 2 * pad, h: b.h + 2 * pad };
  }
  return null;
}

function toSegment(p, a, b) {
  const dx = b.x - a.x, dy = b.y - a.y;
  const len = dx * dx + dy * dy;
  const t = len ? Math.min(1, Math.max(0, ((p.x - a.x) * dx + (p.y - a.y) * dy) / len)) : 0;
  return Math.hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

const toPath = (p, pts) => (pts.length === 1 ? Math.hypot(p.x - pts[0].x, p.y - pts[0].y)
  : Math.min(...pts.slice(1).map((b, i) => toSegment(p, pts[i], b))));

const within = (p, r, tol) => p.x >= r.x - tol && p.x <= r.x + r.w + tol && p.y >= r.y - tol && p.y <= r.y + r.h + tol;

// True when p is on the mark's ink, or within `tol` of it; filled marks count all over.
export function hits(op, p, tol) {
  if (op.points) return toPath(p, op.points) <= reach(op) + tol;
  if (op.type === 'line' || op.type === 'arrow') return toSegment(p, op.a, op.b) <= reach(op) + tol;
  if (op.type === 'rect') {
    const r = normRect(op.a, op.b);
    const edge = Math.min(Math.abs(p.x - r.x), Math.abs(p.x - r.x - r.w), Math.abs(p.y - r.y), Math.abs(p.y - r.y - r.h));
    return within(p, r, reach(op) + tol) && edge <= reach(op) + tol;
  }
  if (op.type === 'ellipse') {
    const r = normRect(op.a, op.b);
    const rx = r.w / 2, ry = r.h / 2;
    if (!rx || !ry) return false;
    const d = Math.hypot((p.x - r.x - rx) / rx, (p.y - r.y - ry) / ry);
    return Math.abs(d - 1) * Math.min(rx, ry) <= reach(op) + tol;
  }
  if (op.type === 'step') return Math.hypot(p.x - op.x, p.y - op.y) <= op.r + tol;
  const box = markBox(op);
  return !!box && within(p, box, tol);
}

// The topmost mark (the last drawn) under p, or null.
export function markAt(ops, p, tol) {
  for (let i = ops.length - 1; i >= 0; i--) if (hits(ops[i], p, tol)) return ops[i];
  return null;
}

// The mark shifted by (dx, dy), as a new record.
export function moved(op, dx, dy) {
  const shift = (q) => ({ ...q, x: q.x + dx, y: q.y + dy });
  if (op.points) return { ...op, points: op.points.map(shift) };
  if (op.a) return { ...op, a: shift(op.a), b: shift(op.b) };
  return { ...op, x: op.x + dx, y: op.y + dy };
}
