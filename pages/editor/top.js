// Draws the top surface: the darkening, the background card (v.card, see card.js), the marks
// clipped to the area, the outline, the
// handles and the corners being clicked. All in picture pixels; widths scale with `unit`
// so they look the same on every monitor. `source` is the frozen picture, for marks that read it.
import { trace, handles } from './core.js';
import { markBox } from './tools/marks/geometry.js';
import { drawOp, drawMarks } from './draw.js';
import { nextStep } from './tools/marks/index.js';
import points from './tools/selection/points.js';
import { clipToContent, drawCard } from './card.js';

const ACCENT = '#F26A2E';
const IVORY = '#F5F1EA';

// `layer`, when given, holds the finished marks (v.ops) already drawn, unclipped, on a W by H
// surface, and is copied instead of drawing them again; `region` ({x, y, w, h}, whole pixels)
// limits the work to that part of the surface, leaving the rest as it was.
export function drawTop(ctx, v, { layer = null, region = null } = {}) {
  const { W, H, unit } = v;
  const r = region ?? { x: 0, y: 0, w: W, h: H };
  ctx.save();
  ctx.setTransform(1, 0, 0, 1, 0, 0);
  if (region) {
    ctx.beginPath();
    ctx.rect(r.x, r.y, r.w, r.h);
    ctx.clip();
  }
  ctx.clearRect(r.x, r.y, r.w, r.h);

  // The darkening covers the surface minus the area, in one fill: the area traced together with
  // the whole surface, filled even-odd. Even-odd is also the rule of the output and of `inside`,
  // so where a free outline crosses itself, the parts covered twice stay dark and unmarked.
  ctx.fillStyle = 'rgba(0, 0, 0, 0.5)';
  if (v.area) {
    if (v.card) {
      drawCard(ctx, v.card, v.area, v);
    } else {
      trace(ctx, v.area);
      ctx.rect(0, 0, W, H);
      ctx.fill('evenodd');
    }

    ctx.save();
    if (v.card) clipToContent(ctx, v.card, v.area);
    else {
      trace(ctx, v.area);
      ctx.clip('evenodd');
    }
    let next;
    if (layer) {
      ctx.drawImage(layer, r.x, r.y, r.w, r.h, r.x, r.y, r.w, r.h);
      next = nextStep(v.ops);
    } else {
      next = drawMarks(ctx, v.ops, v.source);
    }
    if (v.liveOp) drawOp(ctx, v.liveOp, v.source, next);
    ctx.restore();

    trace(ctx, v.area);
    ctx.lineWidth = 1.5 * unit;
    ctx.strokeStyle = ACCENT;
    ctx.stroke();

    if (v.picked) drawPicked(ctx, v.picked, unit);

    if (v.showHandles) {
      const side = 8 * unit;
      ctx.fillStyle = IVORY;
      ctx.strokeStyle = ACCENT;
      ctx.lineWidth = unit;
      for (const h of handles(v.selection)) {
        ctx.beginPath();
        ctx.rect(h.x - side / 2, h.y - side / 2, side, side);
        ctx.fill();
        ctx.stroke();
      }
    }
  } else {
    ctx.fillRect(r.x, r.y, r.w, r.h);
  }

  if (v.corners?.length) points.drawPending(ctx, v.corners, v.pointer, unit);
  ctx.restore();
}

// The picked mark: a dashed outline around its ink with a handle at each corner.
function drawPicked(ctx, mark, unit) {
  const b = markBox(mark);
  if (!b) return;
  ctx.save();
  ctx.lineWidth = unit;
  ctx.strokeStyle = ACCENT;
  ctx.setLineDash([4 * unit, 3 * unit]);
  ctx.strokeRect(b.x, b.y, b.w, b.h);
  ctx.setLineDash([]);
  ctx.fillStyle = IVORY;
  const side = 6 * unit;
  for (const [x, y] of [[b.x, b.y], [b.x + b.w, b.y], [b.x, b.y + b.h], [b.x + b.w, b.y + b.h]]) {
    ctx.fillRect(x - side / 2, y - side / 2, side, side);
    ctx.strokeRect(x - side / 2, y - side / 2, side, side);
  }
  ctx.restore();
}
