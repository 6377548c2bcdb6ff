// Cover: a solid box over private data. It hides what is under it in the finished picture too.
import { t } from '../../../shared/i18n.js';
import { normRect } from '../../core.js';
import { spanDrag } from './strokes.js';

export default {
  type: 'cover',
  title: t('Cover private data'),
  key: 'X',
  hint: t('A solid cover hides what is under it for good: the tool for passwords and other secrets.'),
  press: (p, ed) => spanDrag('cover', p, ed),
  weighted: (op) => op, // a box of its own size, whatever the weight
  draw(ctx, op) {
    const r = normRect(op.a, op.b);
    ctx.fillRect(r.x, r.y, r.w, r.h);
  },
};
