// Highlighter: a wide see-through stroke. One path, so a stroke crossing itself does not get
// darker; two marks over each other do.
import { t } from '../../../shared/i18n.js';
import { polyline, pathDrag } from './strokes.js';

export default {
  type: 'highlight',
  title: t('Highlighter'),
  key: 'H',
  press: (p, ed) => pathDrag('highlight', p, ed),
  draw(ctx, op) {
    ctx.lineWidth = op.size * 5;
    ctx.globalAlpha = 0.38;
    polyline(ctx, op.points);
  },
};
