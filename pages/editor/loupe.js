// The magnifier: while the user selects or resizes, the pixels around the pointer enlarged on a
// grid, with the pointer's place in picture (physical) pixels and the colour there as hex.
const CELLS = 11; // pixels across; the middle one is under the pointer
const CELL = 10; // screen pixels per enlarged pixel
const GAP = 20; // screen pixels between the pointer and the loupe
export const LOUPE_SIZE = CELLS * CELL;

// Where the loupe goes, in screen pixels: below and to the right of the pointer, on the other
// side where it would leave the page, and never outside the page. It keeps GAP away from the
// pointer in both directions, so it never covers it.
export function placeLoupe(pointer, size, page) {
  let left = pointer.x + GAP;
  if (left + size.width > page.width) left = pointer.x - GAP - size.width;
  let top = pointer.y + GAP;
  if (top + size.height > page.height) top = pointer.y - GAP - size.height;
  return {
    left: Math.max(0, Math.min(left, page.width - size.width)),
    top: Math.max(0, Math.min(top, page.height - size.height)),
  };
}

const hex = (d, i) => '#' + [d[i], d[i + 1], d[i + 2]].map((v) => v.toString(16).padStart(2, '0')).join('').toUpperCase();

// The loupe element: `root` holds a canvas and a line of text.
export function makeLoupe(root) {
  const canvas = root.querySelector('canvas');
  canvas.width = canvas.height = LOUPE_SIZE;
  const ctx = canvas.getContext('2d');
  const text = root.querySelector('.loupe-text');
  const cells = document.createElement('canvas');
  cells.width = cells.height = CELLS;
  const cellsCtx = cells.getContext('2d');
  let colour = null;

  return {
    // Shows the pixels of `source` (W by H) around picture point p; the pointer is at
    // `screen`, in a page of `page` size.
    show(source, p, screen, page) {
      const x = Math.min(Math.floor(p.x), source.width - 1);
      const y = Math.min(Math.floor(p.y), source.height - 1);
      const half = (CELLS - 1) / 2;
      const around = source.getContext('2d').getImageData(x - half, y - half, CELLS, CELLS);
      const d = around.data;
      colour = hex(d, (half * CELLS + half) * 4);
      cellsCtx.putImageData(around, 0, 0);
      ctx.fillStyle = '#000';
      ctx.fillRect(0, 0, LOUPE_SIZE, LOUPE_SIZE);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(cells, 0, 0, LOUPE_SIZE, LOUPE_SIZE);
      ctx.strokeStyle = 'rgba(0, 0, 0, 0.35)';
      ctx.lineWidth = 1;
      ctx.beginPath();
      for (let i = 1; i < CELLS; i++) {
        ctx.moveTo(i * CELL + 0.5, 0); ctx.lineTo(i * CELL + 0.5, LOUPE_SIZE);
        ctx.moveTo(0, i * CELL + 0.5); ctx.lineTo(LOUPE_SIZE, i * CELL + 0.5);
      }
      ctx.stroke();
      ctx.strokeStyle = '#F26A2E';
      ctx.lineWidth = 2;
      ctx.strokeRect(half * CELL, half * CELL, CELL, CELL);
      text.textContent = `${x}, ${y}  ${colour}`;
      root.hidden = false;
      const at = placeLoupe(screen, { width: root.offsetWidth, height: root.offsetHeight }, page);
      root.style.left = `${at.left}px`;
      root.style.top = `${at.top}px`;
    },
    hide() {
      root.hidden = true;
      colour = null;
    },
    // The colour under the pointer as "#RRGGBB" while the loupe shows, else null.
    colour: () => (root.hidden ? null : colour),
  };
}

// Puts a text on the clipboard: through the clipboard interface where the page may use it,
// else by copying a selected text field, which engines allow during a key press.
export async function copyText(value) {
  try {
    if (window.isSecureContext && navigator.clipboard?.writeText) {
      await navigator.clipboard.writeText(value);
      return true;
    }
  } catch {
    // Refused: try the older way below.
  }
  const field = document.createElement('textarea');
  field.value = value;
  field.setAttribute('aria-hidden', 'true');
  field.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0';
  const focused = document.activeElement;
  document.body.append(field);
  field.select();
  let ok = false;
  try {
    ok = document.execCommand('copy');
  } finally {
    field.remove();
    focused?.focus?.();
  }
  return ok;
}
