// Drawing for the editor: marks, the cut-out of the selection, the background card and the
// flattening for JPEG. The same drawOp paints a mark on screen and into the finished picture,
// so what the user sees inside the selection is what is copied or saved.
//
// A mark is {type, color, size, ...} in picture pixels; its tool (tools/marks/) makes and draws it.
import { bounds, layout, round, trace, SIZES } from './core.js';
import { TEXT_FAMILY, textFont } from './font.js';
import { drawMark, drawMarks } from './tools/marks/index.js';
import { roundedRect } from './rounded.js';

export { roundedRect };

// Card colours; "none" has no entry and leaves the card transparent.
export const BACKGROUNDS = Object.freeze({ carbon: '#171717', orange: '#F26A2E' });

// The face of marks and of the signature, and of the editor's typing box.
export { TEXT_FAMILY, textFont } from './font.js';

export const SIGNATURE = 'maelwick';
const DARK_TEXT = '#171717';
const LIGHT_TEXT = '#F5F1EA';

// A new transparent surface: a canvas element in a page, an OffscreenCanvas where there is no
// document (workers). Both can be drawn with drawImage and read with getImageData.
export function newSurface(width, height) {
  if (typeof document !== 'undefined') {
    const c = document.createElement('canvas');
    c.width = width;
    c.height = height;
    return c;
  }
  return new OffscreenCanvas(width, height);
}

// Gives a surface's pixel memory back now: a dropped canvas keeps its buffer until the
// engine's garbage collector gets to it, which for monitor-sized pictures adds up.
export function freeSurface(surface) {
  surface.width = 0;
  surface.height = 0;
}

// Gives an array buffer's memory back now (it becomes empty); for pictures already handed on.
// A buffer that the program's web-process extension filled or read is pinned by the engine and
// stays until the garbage collector runs; transfer(0) then leaves it as it is.
export function freeBuffer(buffer) {
  if (typeof buffer?.transfer === 'function' && !buffer.detached) buffer.transfer(0);
}

// Draws one mark with its tool; `source` is the frozen picture, for tools that read it, and
// `number` a step's number (drawMarks counts them).
export function drawOp(ctx, op, source = null, number = 1) {
  drawMark(ctx, op, source, number);
}

export { drawMarks };

// The selection cut out of the W × H base picture (anything drawImage accepts), with the marks in
// history order: a surface of the selection's bounds, transparent outside the shape.
export function renderShot(base, selection, ops) {
  const b = bounds(selection);
  const surface = newSurface(b.w, b.h);
  const ctx = surface.getContext('2d');
  ctx.translate(-b.x, -b.y);
  trace(ctx, selection);
  ctx.clip('evenodd'); // the same rule as `inside`: areas a free outline covers twice are outside
  ctx.drawImage(base, 0, 0);
  drawMarks(ctx, ops, base);
  return surface;
}

// True when no card is made: no card colour and the screenshot's own size.
export function plain(options) {
  return !Object.hasOwn(BACKGROUNDS, options?.color ?? '') && !Object.hasOwn(SIZES, options?.size ?? '');
}

// Where the signature goes on a card of layout `p` (font size and centre), or null when it is
// off, the card is transparent, or the space below the screenshot is too small for it.
export function signatureRoom(p, options) {
  if (!options.signature || !Object.hasOwn(BACKGROUNDS, options.color ?? '')) return null;
  const space = p.height - p.y - p.h;
  const font = Math.max(14, round(p.width * 0.022));
  return space >= font * 1.6 ? { font, x: p.width / 2, y: p.height - space / 2 } : null;
}

export const signatureColour = (options) => (options.color === 'orange' ? DARK_TEXT : LIGHT_TEXT);

// The cut-out on its background card, or the cut-out itself when the output is plain.
export function renderOutput(cut, options) {
  if (plain(options)) return cut;
  const p = layout(cut.width, cut.height, options);
  const surface = newSurface(p.width, p.height);
  const ctx = surface.getContext('2d');
  if (Object.hasOwn(BACKGROUNDS, options.color ?? '')) {
    ctx.fillStyle = BACKGROUNDS[options.color];
    ctx.fillRect(0, 0, p.width, p.height);
  }

  const card = newSurface(p.w, p.h);
  const cc = card.getContext('2d');
  if (options.rounded) {
    roundedRect(cc, 0, 0, p.w, p.h, round(Math.min(p.w, p.h) * 0.03));
    cc.clip();
  }
  cc.imageSmoothingEnabled = true;
  cc.imageSmoothingQuality = 'high';
  cc.drawImage(cut, 0, 0, p.w, p.h);

  ctx.save();
  const transparent = !Object.hasOwn(BACKGROUNDS, options.color ?? '');
  // A transparent card carries neither shadow nor signature: on no colour they would float.
  if (options.shadow && !transparent) {
    // The shadow follows the card's alpha: rounded corners, free shapes.
    ctx.shadowColor = 'rgba(0, 0, 0, 0.45)';
    ctx.shadowBlur = round(p.width * 0.035);
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = round(p.width * 0.012);
  }
  ctx.drawImage(card, p.x, p.y);
  ctx.restore();
  freeSurface(card);

  const sig = signatureRoom(p, options);
  if (sig) {
    ctx.font = textFont(sig.font);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle'; // the middle of the em box
    ctx.fillStyle = signatureColour(options);
    ctx.fillText(SIGNATURE, sig.x, sig.y);
  }
  return surface;
}

// An opaque copy of the picture on the named background colour ("#171717" for "none"), for JPEG.
export function flatten(picture, name) {
  const surface = newSurface(picture.width, picture.height);
  const ctx = surface.getContext('2d');
  ctx.fillStyle = Object.hasOwn(BACKGROUNDS, name ?? '') ? BACKGROUNDS[name] : BACKGROUNDS.carbon;
  ctx.fillRect(0, 0, picture.width, picture.height);
  ctx.drawImage(picture, 0, 0);
  return surface;
}

export const Draw = Object.freeze({
  BACKGROUNDS, TEXT_FAMILY, textFont, newSurface, freeSurface, freeBuffer, drawOp, drawMarks, renderShot, plain, renderOutput,
  flatten,
});
