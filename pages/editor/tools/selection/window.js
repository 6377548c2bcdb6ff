// Window: a click selects the window under it, as the shot froze it; a click beside every
// window selects nothing. Until then the window under the pointer shows as the area.
import { t } from '../../../shared/i18n.js';
import { windowAt } from '../../core.js';

export default {
  shape: 'window',
  label: t('Window'),
  hint: t('Click the window you want.'),
  needsWindows: true,
  press: (p, ed) => ({ select: windowAt(ed.windows, p) }),
  hover: (p, ed) => (p ? windowAt(ed.windows, p) : null),
};
