// Move and resize: not a mark but the tool that adjusts the selection and edits finished marks.
// A press on a handle resizes the selection; on a mark picks that mark and drags it; elsewhere
// inside the selection moves the selection; anywhere else starts a new selection.
import { t } from '../../../shared/i18n.js';
import { handles, inside, move, resize, usable } from '../../core.js';
import { markAt, moved } from './geometry.js';

// Marks are easier to pick with a little room around their lines.
const PICK_ROOM = 4;

export const markUnder = (p, ed) => (inside(ed.selection, p) ? markAt(ed.history.ops, p, PICK_ROOM * ed.unit()) : null);

// Picks `mark` and drags it along; a drag that went nowhere leaves it where it was.
function markDrag(mark, p, ed) {
  ed.pick(mark);
  let now = mark;
  return {
    move: (q) => { now = moved(mark, q.x - p.x, q.y - p.y); ed.dragMark(now); },
    end: () => (now === mark ? null : { replace: [mark, now] }),
  };
}

const CURSORS = { nw: 'nwse-resize', se: 'nwse-resize', ne: 'nesw-resize', sw: 'nesw-resize', n: 'ns-resize', s: 'ns-resize', e: 'ew-resize', w: 'ew-resize' };

const handleAt = (sel, p, ed) => handles(sel).find((h) => ed.near(h, p, 9));

export default {
  type: 'move',
  title: t('Move and resize'),
  key: 'M',
  showsHandles: true,
  press(p, ed) {
    const original = ed.selection;
    const h = handleAt(original, p, ed);
    if (h) {
      return {
        resizes: true,
        move: (q) => ed.adjust(resize(original, h.name, q, ed.W, ed.H)),
        // A resize that made the area too small gives the old one back.
        end: () => (usable(ed.selection) ? null : { select: original }),
      };
    }
    const mark = markUnder(p, ed);
    if (mark) return markDrag(mark, p, ed);
    ed.pick(null);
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
