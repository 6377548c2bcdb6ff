// Rectangle mark: an outlined box, snapped to whole pixels.
import { t } from '../../../shared/i18n.js';
import { normRect } from '../../core.js';
import { spanDrag } from './strokes.js';

export default {
  type: 'rect',
  title: t('Rectangle'),
  key: 'R',
  press: (p, ed) => spanDrag('rect', p, ed),
  draw(ctx, op) {
    const r = normRect(op.a, op.b);
    ctx.strokeRect(r.x, r.y, r.w, r.h);
  },
};
