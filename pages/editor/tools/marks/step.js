// Numbered steps: a click places a filled circle with a number. The number is not stored in the
// mark: it is the mark's place among the steps of the history, so undo, redo and deleting a
// step renumber the others.
import { t } from '../../../shared/i18n.js';
import { newMark } from './strokes.js';
import { WEIGHTS } from '../../prefs.js';

// Light fills get dark numbers, so the number reads on every swatch.
function numberColour(fill) {
  const v = parseInt(String(fill).slice(1), 16);
  const luma = 0.299 * ((v >> 16) & 255) + 0.587 * ((v >> 8) & 255) + 0.114 * (v & 255);
  return luma > 160 ? '#171717' : '#FFFFFF';
}

export default {
  type: 'step',
  title: t('Numbered step'),
  key: 'N',
  secondGroup: true,
  // Circles grow with the line weight: radius 12, 14 or 18 screen pixels.
  press(p, ed) {
    const line = WEIGHTS[ed.weight].line;
    return { mark: { ...newMark('step', ed), x: p.x, y: p.y, r: (10 + line) * ed.unit() } };
  },
  weighted(op, weight, unit) {
    const line = WEIGHTS[weight].line;
    return { ...op, size: line * unit, r: (10 + line) * unit };
  },
  draw(ctx, op, source, number) {
    ctx.beginPath();
    ctx.arc(op.x, op.y, op.r, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillStyle = numberColour(op.color);
    ctx.font = `700 ${Math.round(op.r * 1.15)}px "Segoe UI", system-ui, sans-serif`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillText(String(number ?? 1), op.x, op.y + op.r * 0.06);
  },
};
