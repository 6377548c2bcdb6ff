// Ellipse selection.
import { t } from '../../../shared/i18n.js';
import { boxDrag } from './box-drag.js';

export default {
  shape: 'ellipse',
  label: t('Ellipse'),
  hint: t('Drag to mark an ellipse. Hold Shift for a circle.'),
  press: (p, ed) => boxDrag('ellipse', p, ed),
};
