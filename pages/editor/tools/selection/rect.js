// Rectangle selection.
import { t } from '../../../shared/i18n.js';
import { boxDrag } from './box-drag.js';

export default {
  shape: 'rect',
  label: t('Rectangle'),
  hint: t('Drag to mark an area. Click once for the whole screen.'),
  press: (p, ed) => boxDrag('rect', p, ed),
};
