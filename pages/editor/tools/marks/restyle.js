// A colour or line weight picked while the move tool holds a mark applies to that mark. Each
// tool that sizes its mark otherwise than by the line width says how (`weighted`); a tool whose
// mark has no colour or weight (`unstyled`) is left alone.
import { WEIGHTS } from '../../prefs.js';
import { markTool } from './index.js';

// The mark with `change` ({color}, {weight} or, for a text, {backdrop}) applied, or null when that changes nothing.
export function restyle(op, change, unit) {
  const tool = markTool(op.type);
  if (!tool || tool.unstyled) return null;
  if ('backdrop' in change && op.type !== 'text') return null;
  let next = { ...op };
  if ('backdrop' in change) next.backdrop = change.backdrop;
  if ('color' in change) next.color = change.color;
  if ('weight' in change) {
    next = tool.weighted ? tool.weighted(next, change.weight, unit) : { ...next, size: WEIGHTS[change.weight].line * unit };
  }
  return Object.keys(next).some((k) => next[k] !== op[k]) ? next : null;
}
