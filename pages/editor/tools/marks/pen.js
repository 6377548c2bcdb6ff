// Pen: a free stroke in the chosen colour and weight.
import { polyline, pathDrag } from './strokes.js';

export default {
  type: 'pen',
  title: 'Pen',
  press: (p, ed) => pathDrag('pen', p, ed),
  draw(ctx, op) {
    polyline(ctx, op.points);
  },
};
