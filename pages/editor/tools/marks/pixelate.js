// Pixelate: the dragged box is redrawn from the frozen picture in square blocks, each block the
// average of the picture under it. Blocks are large enough that text cannot be read back (at
// least 12 picture pixels and 1/40 of the box's width), and every pixel of a block is replaced
// by an opaque fill, so nothing of the picture under it reaches the finished file.
import { t } from '../../../shared/i18n.js';
import { spanDrag } from './strokes.js';
import { boxOn, fromPicture, pixelsOf } from './picture.js';

export const blockSize = (width) => Math.max(12, Math.ceil(width / 40));

// The blocks of box r as [x, y, w, h, css colour]; the last row and column may be narrower.
function blocks(source, r) {
  const data = pixelsOf(source, r);
  const side = blockSize(r.w);
  const out = [];
  for (let by = 0; by < r.h; by += side) {
    for (let bx = 0; bx < r.w; bx += side) {
      const w = Math.min(side, r.w - bx), h = Math.min(side, r.h - by);
      let red = 0, green = 0, blue = 0;
      for (let y = by; y < by + h; y++) {
        for (let i = (y * r.w + bx) * 4, end = i + w * 4; i < end; i += 4) {
          red += data[i]; green += data[i + 1]; blue += data[i + 2];
        }
      }
      const n = w * h;
      out.push([r.x + bx, r.y + by, w, h, `rgb(${Math.round(red / n)}, ${Math.round(green / n)}, ${Math.round(blue / n)})`]);
    }
  }
  return out;
}

export default {
  type: 'pixelate',
  title: t('Pixelate'),
  key: 'K',
  secondGroup: true,
  hint: t('Pixelate blurs detail into blocks. For passwords and other secrets use Cover private data.'),
  press: (p, ed) => spanDrag('pixelate', p, ed),
  unstyled: true, // drawn from the picture alone
  draw(ctx, op, source) {
    const r = source && boxOn(source, op);
    if (!r) return;
    for (const [x, y, w, h, colour] of fromPicture(op, source, r, () => blocks(source, r))) {
      ctx.fillStyle = colour;
      ctx.fillRect(x, y, w, h);
    }
  },
};
