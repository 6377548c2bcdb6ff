// Line: a straight stroke from where the drag starts to where it ends.
import { t } from '../../../shared/i18n.js';
import { polyline, spanDrag } from './strokes.js';

export default {
  type: 'line',
  title: t('Line'),
  key: 'L',
  press: (p, ed) => spanDrag('line', p, ed),
  draw(ctx, op) {
    polyline(ctx, [op.a, op.b]);
  },
};
