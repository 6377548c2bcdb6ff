// Free outline: the selection follows the pointer; the path closes itself at the end.
import { t } from '../../../shared/i18n.js';
import { usable } from '../../core.js';

export default {
  shape: 'free',
  label: t('Free draw'),
  hint: t('Draw around what you want to keep.'),
  press(p) {
    const points = [p];
    const area = () => ({ shape: 'free', points });
    return {
      drawing: true,
      area,
      move(q) { points.push(q); },
      end: () => ({ select: usable(area()) ? area() : null }),
    };
  },
};
