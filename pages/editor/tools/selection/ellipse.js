// Ellipse selection.
import { boxDrag } from './box-drag.js';

export default {
  shape: 'ellipse',
  label: 'Ellipse',
  hint: 'Drag to mark an ellipse. Hold Shift for a circle.',
  press: (p, ed) => boxDrag('ellipse', p, ed),
};
