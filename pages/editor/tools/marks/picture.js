// Reading the frozen picture for the tools that draw from it (pixelate, blur). The source is the
// monitor's picture as a canvas; a mark only ever reads inside its own box, clipped to the picture.
import { normRect } from '../../core.js';

// The mark's box (whole pixels) inside the picture, or null when nothing of it is left.
export function boxOn(source, op) {
  const r = normRect(op.a, op.b);
  const x0 = Math.max(0, r.x), y0 = Math.max(0, r.y);
  const x1 = Math.min(source.width, r.x + r.w), y1 = Math.min(source.height, r.y + r.h);
  return x1 > x0 && y1 > y0 ? { x: x0, y: y0, w: x1 - x0, h: y1 - y0 } : null;
}

// What a mark computed from the picture under box r, kept per mark: a finished mark is drawn on
// every redraw, and reading the picture is the slow part. The mark being dragged changes its
// box as it goes, so the box is part of what is compared.
const made = new WeakMap();

export function fromPicture(op, source, r, make) {
  const kept = made.get(op);
  if (kept && kept.source === source && ['x', 'y', 'w', 'h'].every((k) => kept.r[k] === r[k])) return kept.value;
  const value = make();
  made.set(op, { source, r, value });
  return value;
}

export function pixelsOf(source, r) {
  return source.getContext('2d', { willReadFrequently: true }).getImageData(r.x, r.y, r.w, r.h).data;
}

// A drawing surface of its own: a canvas element in a page, an OffscreenCanvas in a worker.
export function surface(width, height) {
  if (typeof document === 'undefined') return new OffscreenCanvas(width, height);
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  return c;
}
