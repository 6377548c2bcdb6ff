// Drawing for the editor: marks, the cut-out of the selection, the background card and the
// flattening for JPEG. The same drawOp paints a mark on screen and into the finished picture,
// so what the user sees inside the selection is what is copied or saved.
//
// A mark is {type, color, size, ...}: "pen" and "highlight" carry `points`; "line", "arrow",
// "rect", "ellipse" and "cover" carry the drag's `a` and `b`; "text" carries `x`, `y` (left edge
// and top of the first line) and `text`. Everything is in picture pixels.
import { bounds, layout, normRect, round, trace, SIZES } from './core.js';

// Card colours; "none" has no entry and leaves the card transparent.
export const BACKGROUNDS = Object.freeze({ carbon: '#171717', orange: '#F26A2E' });

// The face of marks and of the signature; the editor's typing box uses the same one.
export const TEXT_FAMILY = '"Segoe UI", system-ui, sans-serif';
export const textFont = (px) => `600 ${px}px ${TEXT_FAMILY}`;

const SIGNATURE = 'maelwick';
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

// One stroked path through the points. A single point gets a 0.1 px tail so that the round caps
// leave a dot as wide as the line.
function polyline(ctx, pts) {
  ctx.beginPath();
  ctx.moveTo(pts[0].x, pts[0].y);
  for (let i = 1; i < pts.length; i++) ctx.lineTo(pts[i].x, pts[i].y);
  if (pts.length === 1) ctx.lineTo(pts[0].x + 0.1, pts[0].y);
  ctx.stroke();
}

function arrow(ctx, a, b, size) {
  const angle = Math.atan2(b.y - a.y, b.x - a.x);
  const length = Math.hypot(b.x - a.x, b.y - a.y);
  const head = Math.min(size * 4.5, length);
  if (length > head) {
    polyline(ctx, [a, { x: b.x - Math.cos(angle) * head * 0.8, y: b.y - Math.sin(angle) * head * 0.8 }]);
  }
  ctx.beginPath();
  ctx.moveTo(b.x, b.y);
  ctx.lineTo(b.x - Math.cos(angle - 0.48) * head, b.y - Math.sin(angle - 0.48) * head);
  ctx.lineTo(b.x - Math.cos(angle + 0.48) * head, b.y - Math.sin(angle + 0.48) * head);
  ctx.closePath();
  ctx.fill();
}

function text(ctx, op) {
  ctx.font = textFont(op.size);
  ctx.textBaseline = 'top'; // y is the top of the em box
  ctx.textAlign = 'left';
  String(op.text).split('\n').forEach((line, i) => {
    ctx.fillText(line, op.x, op.y + op.size * (i * 1.25 + 0.12));
  });
}

// Draws one mark; the context's drawing state is left as it was found.
export function drawOp(ctx, op) {
  ctx.save();
  try {
    ctx.strokeStyle = op.color;
    ctx.fillStyle = op.color;
    ctx.lineWidth = op.size;
    ctx.lineCap = 'round';
    ctx.lineJoin = 'round';
    switch (op.type) {
      case 'pen':
        polyline(ctx, op.points);
        break;
      case 'highlight':
        // One path, so a stroke crossing itself does not get darker; two marks over each other do.
        ctx.lineWidth = op.size * 5;
        ctx.globalAlpha = 0.38;
        polyline(ctx, op.points);
        break;
      case 'line':
        polyline(ctx, [op.a, op.b]);
        break;
      case 'arrow':
        arrow(ctx, op.a, op.b, op.size);
        break;
      case 'text':
        text(ctx, op);
        break;
      case 'rect':
      case 'ellipse':
      case 'cover': {
        const r = normRect(op.a, op.b); // snaps to whole pixels
        if (op.type === 'cover') {
          ctx.fillRect(r.x, r.y, r.w, r.h);
        } else if (op.type === 'rect') {
          ctx.strokeRect(r.x, r.y, r.w, r.h);
        } else {
          ctx.beginPath();
          ctx.ellipse(r.x + r.w / 2, r.y + r.h / 2, r.w / 2, r.h / 2, 0, 0, Math.PI * 2);
          ctx.stroke();
        }
        break;
      }
      default:
        break; // an unknown mark draws nothing
    }
  } finally {
    ctx.restore();
  }
}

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
  for (const op of ops) drawOp(ctx, op);
  return surface;
}

// True when no card is made: no card colour and the screenshot's own size.
export function plain(options) {
  return !Object.hasOwn(BACKGROUNDS, options?.color ?? '') && !Object.hasOwn(SIZES, options?.size ?? '');
}

// A closed rounded rectangle path; drawn with arcs so every engine gives the same outline.
function roundedRect(ctx, x, y, w, h, r) {
  const radius = Math.max(0, Math.min(r, w / 2, h / 2));
  ctx.beginPath();
  ctx.moveTo(x + radius, y);
  ctx.arcTo(x + w, y, x + w, y + h, radius);
  ctx.arcTo(x + w, y + h, x, y + h, radius);
  ctx.arcTo(x, y + h, x, y, radius);
  ctx.arcTo(x, y, x + w, y, radius);
  ctx.closePath();
}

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
  if (options.shadow) {
    // The shadow follows the card's alpha: rounded corners, free shapes.
    ctx.shadowColor = 'rgba(0, 0, 0, 0.45)';
    ctx.shadowBlur = round(p.width * 0.035);
    ctx.shadowOffsetX = 0;
    ctx.shadowOffsetY = round(p.width * 0.012);
  }
  ctx.drawImage(card, p.x, p.y);
  ctx.restore();
  freeSurface(card);

  const space = p.height - p.y - p.h;
  const font = Math.max(14, round(p.width * 0.022));
  if (options.signature && space >= font * 1.6) {
    ctx.font = textFont(font);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle'; // the middle of the em box
    ctx.fillStyle = options.color === 'orange' ? DARK_TEXT : LIGHT_TEXT;
    ctx.fillText(SIGNATURE, p.width / 2, p.height - space / 2);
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
  BACKGROUNDS, TEXT_FAMILY, textFont, newSurface, freeSurface, freeBuffer, drawOp, renderShot, plain, renderOutput,
  flatten,
});
