// Bars on narrow pages. A bar keeps its full look while its buttons fit on one row; on a
// narrower page it takes the classes of its steps one after another (each keeping the ones
// before) until they do. What a bar does when even the last step is too wide is up to its
// style: the tool bar wraps by groups, the shape bar scrolls sideways.

export const SHAPE_STEPS = ['tight', 'no-keys', 'small'];
export const TOOL_STEPS = ['tight', 'small'];

// Fits `bar` into `room` screen pixels; true when it did the work, which is only when the
// room or `words` (any text of the bar that changes, such as the card's name) change. A hidden
// bar cannot be measured and waits until shown.
export function fitBar(bar, steps, room, words = '') {
  const fitted = words ? `${room}|${words}` : String(room);
  if (bar.hidden || bar.dataset.fitRoom === fitted) return false;
  bar.classList.remove(...steps, 'overflowing');
  let fits = oneRowWidth(bar) <= room;
  for (const step of steps) {
    if (fits) break;
    bar.classList.add(step);
    fits = oneRowWidth(bar) <= room;
  }
  bar.classList.toggle('overflowing', !fits);
  bar.dataset.fitRoom = fitted;
  hideSeparatorsAtBreaks(bar);
  return true;
}

// The width the bar would have with all its buttons on one row.
function oneRowWidth(bar) {
  bar.classList.add('measuring');
  const width = bar.getBoundingClientRect().width;
  bar.classList.remove('measuring');
  return width;
}

// A separator where the bar wraps would stand alone at a row's end; it keeps its place but
// is not drawn, so hiding it cannot change where the rows break.
function hideSeparatorsAtBreaks(bar) {
  for (const sep of bar.querySelectorAll('.sep')) {
    const before = sep.previousElementSibling?.getBoundingClientRect();
    const after = sep.nextElementSibling?.getBoundingClientRect();
    const atBreak = !!before && !!after && after.top >= before.bottom;
    sep.style.visibility = atBreak ? 'hidden' : '';
  }
}
