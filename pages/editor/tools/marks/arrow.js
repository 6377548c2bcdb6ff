// Arrow: a line with a filled head at the drag's end. A short arrow is only its head.
import { t } from '../../../shared/i18n.js';
import { polyline, spanDrag } from './strokes.js';

export default {
  type: 'arrow',
  title: t('Arrow'),
  key: 'A',
  press: (p, ed) => spanDrag('arrow', p, ed),
  draw(ctx, { a, b, size }) {
    const angle = Math.atan2(b.y - a.y, b.x - a.x);
    const length = Math.hypot(b.x - a.x, b.y - a.y);
    const head = Math.min(size * 4.5, length);
    if (length > head) {
      polyline(ctx, [a, { x: b.x - Math.cos(angle) * head * 0.8, y: b.y - Math.sin(angle) * head * 0.8 }]);
    }
    ctx.beginPath();
    ctx.moveTo(b.x, b.y);
    ctx.lineTo(b.x - Math.cos(angle - 0.48) * head, b.y - Math.sin(angle - 0.48) * head);
    ctx.lineTo(b.x - Math.cos(angle + 0.48) * head, b.y - Math.sin(angle + 0.48) * head);
    ctx.closePath();
    ctx.fill();
  },
};
