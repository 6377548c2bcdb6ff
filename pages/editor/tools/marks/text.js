// Text: a press opens the typing box there; the typed text becomes the mark. `x`, `y` are the
// left edge and the top of the first line.
import { t } from '../../../shared/i18n.js';
import { textFont } from '../../font.js';
import { WEIGHTS } from '../../prefs.js';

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
