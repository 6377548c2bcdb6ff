// Line: a straight stroke from where the drag starts to where it ends.
import { polyline, spanDrag } from './strokes.js';

export default {
  type: 'line',
  title: 'Line',
  press: (p, ed) => spanDrag('line', p, ed),
  draw(ctx, op) {
    polyline(ctx, [op.a, op.b]);
  },
};
