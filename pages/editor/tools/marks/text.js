// Text: a press opens the typing box there; the typed text becomes the mark. `x`, `y` are the
// left edge and the top of the first line.
import { textFont } from '../../font.js';

export default {
  type: 'text',
  title: 'Text',
  cursor: 'text',
  press(p, ed) {
    ed.openTyping(p);
    return null;
  },
  draw(ctx, op) {
    ctx.font = textFont(op.size);
    ctx.textBaseline = 'top'; // y is the top of the em box
    ctx.textAlign = 'left';
    String(op.text).split('\n').forEach((line, i) => {
      ctx.fillText(line, op.x, op.y + op.size * (i * 1.25 + 0.12));
    });
  },
};
