// Pieces the mark tools share: the stroked path, and the two kinds of drag that make a mark
// (a path of points, or a start and an end).
import { WEIGHTS } from '../../prefs.js';

// One stroked path through the points. A single point gets a 0.1 px tail so that the round caps
// leave a dot as wide as the line.
export function polyline(ctx, pts) {
  ctx.beginPath();
  ctx.moveTo(pts[0].x, pts[0].y);
  for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].x, pts[i].y);
  if (pts.length === 1) ctx.lineTo(pts[0].x + 0.1, pts[0].y);
  ctx.stroke();
}

// A new mark of `type` in the editor's colour and line weight (stored in picture pixels).
export function newMark(type, ed) {
  return { type, color: ed.color, size: WEIGHTS[ed.weight].line * ed.unit() };
}

// A drag that records every pointer position; a click leaves a dot.
export function pathDrag(type, p, ed) {
  const op = { ...newMark(type, ed), points: [p] };
  return {
    op,
    move(q) { op.points.push(q); },
    end: () => ({ mark: op }),
  };
}

// A drag from a to b; one shorter than 3 screen pixels is a slip and adds nothing.
export function spanDrag(type, p, ed) {
  const op = { ...newMark(type, ed), a: p, b: p };
  return {
    op,
    move(q) { op.b = q; },
    end: () => ({ mark: Math.hypot(op.b.x - op.a.x, op.b.y - op.a.y) >= 3 * ed.unit() ? op : null }),
  };
}
