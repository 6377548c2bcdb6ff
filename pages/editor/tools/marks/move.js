// Move and resize: not a mark but the tool that adjusts the selection. A press on a handle
// resizes, inside the selection moves it, anywhere else starts a new selection.
import { t } from '../../../shared/i18n.js';
import { handles, inside, move, resize, usable } from '../../core.js';

const CURSORS = { nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize', n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize' };

const handleAt = (sel, p, ed) => handles(sel).find((h) => ed.near(h, p, 9));

export default {
  type: 'move',
  title: t('Move and resize'),
  showsHandles: true,
  press(p, ed) {
    const original = ed.selection;
    const h = handleAt(original, p, ed);
    if (h) {
      return {
        move: (q) => ed.adjust(resize(original, h.name, q, ed.W, ed.H)),
        // A resize that made the area too small gives the old one back.
        end: () => (usable(ed.selection) ? null : { select: original }),
      };
    }
    if (original.shape !== 'full' && inside(original, p)) {
      return {
        move: (q) => ed.adjust(move(original, q.x - p.x, q.y - p.y, ed.W, ed.H)),
        end: () => null,
      };
    }
    // A full-screen selection stays while full screen is the shape; a click starts nothing.
    if (original.shape === 'full' && ed.shape === 'full') return null;
    return { reselect: true };
  },
  // Presses outside the selection belong to this tool too: they start a new selection.
  anywhere: true,
  cursor(p, ed) {
    const sel = ed.selection;
    const h = handleAt(sel, p, ed);
    if (h) return CURSORS[h.name];
    if (sel.shape !== 'full' && inside(sel, p)) return 'move';
    return 'crosshair';
  },
};
