// Rectangle selection.
import { boxDrag } from './box-drag.js';

export default {
  shape: 'rect',
  label: 'Rectangle',
  hint: 'Drag to mark an area. Click once for the whole screen.',
  press: (p, ed) => boxDrag('rect', p, ed),
};
