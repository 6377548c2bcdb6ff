// Ellipse mark: the outline of the ellipse inside the dragged box.
import { t } from '../../../shared/i18n.js';
import { normRect } from '../../core.js';
import { spanDrag } from './strokes.js';

export default {
  type: 'ellipse',
  title: t('Ellipse'),
  key: 'E',
  press: (p, ed) => spanDrag('ellipse', p, ed),
  draw(ctx, op) {
    const r = normRect(op.a, op.b);
    ctx.beginPath();
    ctx.ellipse(r.x + r.w / 2, r.y + r.h / 2, r.w / 2, r.h / 2, 0, 0, Math.PI * 2);
    ctx.stroke();
  },
};
