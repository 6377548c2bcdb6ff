// Pen: a free stroke in the chosen colour and weight.
import { t } from '../../../shared/i18n.js';
import { polyline, pathDrag } from './strokes.js';

export default {
  type: 'pen',
  title: t('Pen'),
  key: 'P',
  press: (p, ed) => pathDrag('pen', p, ed),
  draw(ctx, op) {
    polyline(ctx, op.points);
  },
};
