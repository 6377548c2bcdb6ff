// Full screen: the whole monitor, selected as soon as the shape is chosen or the screen clicked.
import { t } from '../../../shared/i18n.js';
export default {
  shape: 'full',
  label: t('Full screen'),
  hint: t('Click the screen you want.'),
  selectsAtOnce: true,
  press: (p, ed) => ({ select: ed.fullRecord() }),
};
