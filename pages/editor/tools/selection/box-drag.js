// The drag that makes a rectangle or an ellipse selection: Shift makes it square, a click
// (a drag shorter than the smallest area) selects the whole screen.
import { normRect, square, usable, MIN } from '../../core.js';

export function boxDrag(shape, from, ed) {
  let to = from;
  const area = () => ({ shape, ...normRect(from, to) });
  return {
    drawing: true,
    area,
    move(p, e) { to = e.shiftKey ? square(from, p, ed.W, ed.H) : p; },
    end() {
      if (ed.near(from, to, MIN)) return { select: ed.fullRecord() };
      const a = area();
      return { select: usable(a) ? a : null };
    },
  };
}
