// The box a text mark is typed into: placed where the text will be drawn, in the mark's face,
// colour and size, and as wide as its text.
import { TEXT_FAMILY, textFont } from './font.js';
import { backdropColour } from './tools/marks/text.js';

const measure = document.createElement('canvas').getContext('2d');

export function typingBox(box) {
  function fit() {
    const lines = box.value.split('\n');
    box.rows = lines.length;
    box.cols = Math.max(8, Math.max(...lines.map((l) => l.length)) + 2);
    // Columns are average glyphs; wide letters could still run past them and scroll the box
    // away from where the text will be drawn, so the box is at least as wide as its text.
    const px = parseFloat(box.style.fontSize);
    measure.font = textFont(px);
    box.style.minWidth = `${Math.ceil(Math.max(...lines.map((l) => measure.measureText(l).width)) + px)}px`;
  }
  box.addEventListener('input', fit);

  return {
    // Opens the box for `mark` (picture pixels) at `screenSize` px with `text` in it; `unit` is
    // picture px per screen px.
    show(mark, screenSize, unit, text = '') {
      box.value = text;
      box.style.left = `${mark.x / unit}px`;
      box.style.top = `${mark.y / unit}px`;
      box.style.fontSize = `${screenSize}px`;
      box.style.fontFamily = TEXT_FAMILY;
      box.style.color = mark.color;
      // The box behind a text shows while it is typed, as it will be drawn.
      box.style.background = mark.backdrop ? backdropColour(mark.color) : '';
      box.style.borderRadius = mark.backdrop ? `${screenSize * 0.25}px` : '';
      box.hidden = false;
      fit();
      box.focus();
    },
    // Closes the box and gives its text.
    take() {
      box.hidden = true;
      return box.value;
    },
    hide() {
      box.hidden = true;
    },
    has: (el) => el === box,
  };
}
