// The marking tools in the tool bar's order, and the drawing of a mark by its type.
import move from './move.js';
import pen from './pen.js';
import line from './line.js';
import arrow from './arrow.js';
import rect from './rect.js';
import ellipse from './ellipse.js';
import highlight from './highlight.js';
import text from './text.js';
import cover from './cover.js';
import pixelate from './pixelate.js';
import blur from './blur.js';
import step from './step.js';

export const MARK_TOOLS = [move, pen, line, arrow, rect, ellipse, highlight, text, step, cover, pixelate, blur];

const BY_TYPE = Object.fromEntries(MARK_TOOLS.map((t) => [t.type, t]));

export const markTool = (type) => BY_TYPE[type];

// Draws one mark with its tool; `source` is the frozen picture under it (the marks drawn so far
// are not in it), `number` a step's number. The context's drawing state is left as it was
// found; an unknown mark draws nothing.
export function drawMark(ctx, op, source, number) {
  const tool = BY_TYPE[op.type];
  if (!tool?.draw) return;
  ctx.save();
  try {
    ctx.strokeStyle = op.color;
    ctx.fillStyle = op.color;
    ctx.lineWidth = op.size;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    tool.draw(ctx, op, source, number);
  } finally {
    ctx.restore();
  }
}

// The number the next step would get after `ops`.
export const nextStep = (ops) => ops.reduce((n, op) => n + (op.type === 'step' ? 1 : 0), 1);

// Draws marks in history order; steps are numbered by their place among the steps.
export function drawMarks(ctx, ops, source, firstStep = 1) {
  let step = firstStep;
  for (const op of ops) drawMark(ctx, op, source, op.type === 'step' ? step++ : undefined);
  return step;
}
