// Text: a press opens the typing box there; the typed text becomes the mark. `x`, `y` are the
// left edge and the top of the first line.
import { t } from '../../../shared/i18n.js';
import { textFont } from '../../font.js';
import { WEIGHTS } from '../../prefs.js';
import { backdropPad, textBlock } from './geometry.js';
import { roundedRect } from '../../rounded.js';

// Light text gets a dark box behind it and dark text a light one, so it reads over anything,
// other text included.
export const backdropColour = (color) => (lightColour(color) ? 'rgba(23, 23, 23, 0.85)' : 'rgba(245, 241, 234, 0.9)');

function drawBackdrop(ctx, op) {
  const b = textBlock(op);
  const pad = backdropPad(op);
  ctx.save();
  ctx.fillStyle = backdropColour(op.color);
  roundedRect(ctx, b.x - pad, b.y - pad, b.w + 2 * pad, b.h + 2 * pad, pad);
  ctx.fill();
  ctx.restore();
}

function lightColour(hex) {
  const v = parseInt(String(hex).slice(1), 16);
  return 0.299 * ((v >> 16) & 255) + 0.587 * ((v >> 8) & 255) + 0.114 * (v & 255) > 140;
}

export default {
  type: 'text',
  title: t('Text'),
  key: 'T',
  cursor: 'text',
  press(p, ed) {
    ed.openTyping(p);
    return null;
  },
  weighted: (op, weight, unit) => ({ ...op, size: WEIGHTS[weight].text * unit }),
  draw(ctx, op) {
    if (op.backdrop) drawBackdrop(ctx, op);
    ctx.font = textFont(op.size);
    ctx.textBaseline = 'top'; // y is the top of the em box
    ctx.textAlign = 'left';
    // As typed: the page's direction, also on the canvases of the finished picture, which are
    // not in the page and would otherwise run left to right (a worker has no page: left to right).
    ctx.direction = globalThis.document?.documentElement.dir === 'rtl' ? 'rtl' : 'ltr';
    String(op.text).split('\n').forEach((line, i) => {
      ctx.fillText(line, op.x, op.y + op.size * (i * 1.25 + 0.12));
    });
  },
};
