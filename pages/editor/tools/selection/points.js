// Points: the outline is clicked corner by corner. Enter, a double click or a click on the first
// corner closes it. The corners wait in the editor's `corners` until then.
import { t } from '../../../shared/i18n.js';
import { usable } from '../../core.js';

const ACCENT = '#F26A2E';
const IVORY = '#F5F1EA';

export default {
  shape: 'points',
  label: t('Points'),
  hint: t('Click point by point. Press Enter or click the first point to finish.'),
  press(p, ed) {
    const c = ed.corners;
    if (c.length >= 3 && ed.near(p, c[0], 10)) return this.finish(ed);
    // A second click on the last corner (a double click's first half) adds nothing.
    if (!c.length || !ed.near(p, c[c.length - 1], 3)) c.push(p);
    return null;
  },
  // The closed outline as the selection, or nothing while it is too small to keep.
  finish(ed) {
    const rec = { shape: 'points', points: ed.corners.slice() };
    return usable(rec) ? { select: rec } : null;
  },
  // The corners so far, joined, with a line on to the pointer.
  drawPending(ctx, corners, pointer, unit) {
    if (!corners.length) return;
    const end = pointer ?? corners[corners.length - 1];
    ctx.beginPath();
    ctx.moveTo(corners[0].x, corners[0].y);
    for (const c of corners.slice(1)) ctx.lineTo(c.x, c.y);
    ctx.lineTo(end.x, end.y);
    ctx.lineWidth = 1.5 * unit;
    ctx.strokeStyle = ACCENT;
    ctx.lineJoin = 'round';
    ctx.lineCap = 'round';
    ctx.stroke();
    ctx.fillStyle = IVORY;
    for (const c of corners) {
      ctx.beginPath();
      ctx.arc(c.x, c.y, 4 * unit, 0, Math.PI * 2);
      ctx.fill();
    }
  },
};
