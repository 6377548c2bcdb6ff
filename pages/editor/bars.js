// The shape bar with its hint, the size label and the tool bar: built once from the tables
// below, then shown, pressed and placed by update() after every change of the editor.
import { icon } from './icons.js';
import { SWATCHES, WEIGHTS } from './prefs.js';

const SHAPE_BUTTONS = [
  { label: 'Rectangle', key: '1', shape: 'rect' },
  { label: 'Ellipse', key: '2', shape: 'ellipse' },
  { label: 'Free draw', key: '3', shape: 'free' },
  { label: 'Points', key: '4', shape: 'points' },
  { label: 'Full screen', key: '5', shape: 'full' },
  { label: 'Window', key: '6', shape: 'window' },
];

export const HINTS = {
  rect: 'Drag to mark an area. Click once for the whole screen.',
  ellipse: 'Drag to mark an ellipse. Hold Shift for a circle.',
  free: 'Draw around what you want to keep.',
  points: 'Click point by point. Press Enter or click the first point to finish.',
  full: 'Click the screen you want.',
  window: 'Click the window you want.',
};

const TOOLS = [
  { title: 'Move and resize', tool: 'move' },
  { title: 'Pen', tool: 'pen' },
  { title: 'Line', tool: 'line' },
  { title: 'Arrow', tool: 'arrow' },
  { title: 'Rectangle', tool: 'rect' },
  { title: 'Ellipse', tool: 'ellipse' },
  { title: 'Highlighter', tool: 'highlight' },
  { title: 'Text', tool: 'text' },
  { title: 'Cover private data', tool: 'cover' },
];

const ACTIONS = [
  { title: 'Undo (Ctrl+Z)', act: 'undo' },
  { title: 'Redo (Ctrl+Y)', act: 'redo' },
  { title: 'Background', act: 'background' },
];

function button({ title, label, data, iconName, word, className }) {
  const b = document.createElement('button');
  b.type = 'button';
  if (className) b.className = className;
  for (const [k, v] of Object.entries(data)) b.dataset[k] = v;
  if (title) {
    b.title = title;
    b.setAttribute('aria-label', title);
  }
  if (iconName) b.append(icon(iconName));
  if (word) {
    const w = document.createElement('span');
    w.textContent = word;
    b.append(w);
  }
  if (label) b.append(label);
  return b;
}

function separator() {
  const s = document.createElement('span');
  s.className = 'sep';
  s.setAttribute('role', 'separator');
  s.setAttribute('aria-orientation', 'vertical');
  return s;
}

function toolbarEl(name) {
  const bar = document.createElement('div');
  bar.className = 'bar';
  bar.setAttribute('role', 'toolbar');
  bar.setAttribute('aria-label', name);
  return bar;
}

export function buildShapeBar() {
  const bar = toolbarEl('Selection shape');
  bar.id = 'shapes';
  for (const s of SHAPE_BUTTONS) {
    const b = button({ data: { shape: s.shape }, label: s.label, className: 'labelled' });
    const cap = document.createElement('span');
    cap.className = 'keycap';
    cap.textContent = s.key;
    b.append(cap);
    bar.append(b);
  }
  bar.append(button({ title: 'Close (Esc)', data: { act: 'close' }, iconName: 'close' }));
  return bar;
}

// The tool bar's buttons come in groups with a separator between groups. A group stays on
// one row when the bar has to wrap on a narrow page.
function group(name, buttons) {
  const g = document.createElement('span');
  g.className = 'group';
  g.dataset.group = name;
  g.append(...buttons);
  return g;
}

export function buildToolBar() {
  const bar = toolbarEl('Editor');
  bar.id = 'tools';
  const tools = TOOLS.map((t) => button({ title: t.title, data: { tool: t.tool }, iconName: t.tool }));
  const swatches = SWATCHES.map((s) => {
    const b = button({ title: s.title, data: { color: s.color }, className: 'swatch' });
    b.style.setProperty('--swatch', s.color);
    return b;
  });
  const weights = WEIGHTS.map((w, i) => {
    const b = button({ title: w.title, data: { weight: String(i) }, className: 'weight' });
    const dot = document.createElement('span');
    dot.className = 'dot';
    dot.style.width = dot.style.height = `${w.dot}px`;
    b.append(dot);
    return b;
  });
  const actions = ACTIONS.map((a) => button({ title: a.title, data: { act: a.act }, iconName: a.act }));
  const output = [
    button({ title: 'Copy (Ctrl+C)', data: { act: 'copy' }, iconName: 'copy', word: 'Copy', className: 'main' }),
    button({ title: 'Save (Ctrl+S)', data: { act: 'save' }, iconName: 'save', word: 'Save' }),
    button({ title: 'Close (Esc)', data: { act: 'close' }, iconName: 'close' }),
  ];
  const groups = { tools, colours: swatches, weights, history: actions, output };
  Object.entries(groups).forEach(([name, buttons], i) => {
    if (i > 0) bar.append(separator());
    bar.append(group(name, buttons));
  });
  return bar;
}

// Where the tool bar goes, in screen pixels: right edges lined up with the selection, below it,
// else above it, else inside it near the bottom of the page. `b` is in picture pixels.
export function placeToolbar(b, unit, page, bar) {
  const x = Math.min(Math.max((b.x + b.w) / unit - bar.width, 8), page.width - bar.width - 8);
  let y = (b.y + b.h) / unit + 10;
  if (y + bar.height > page.height - 8) y = b.y / unit - bar.height - 10;
  if (y < 8) y = page.height - bar.height - 12;
  return { x, y, left: Math.max(x, 8), top: y };
}

// Where the background panel goes relative to the placed tool bar; may move the bar down to
// the bottom of the page when the panel fits neither above nor below it.
export function placePanel(bar, page, panel) {
  let barTop = bar.top;
  let top = bar.top - panel.height - 8;
  if (top < 8) top = bar.top + bar.height + 8;
  if (top + panel.height > page.height - 8) {
    barTop = page.height - bar.height - 8;
    top = Math.max(barTop - panel.height - 8, 8);
  }
  const left = Math.max(Math.min(bar.x + bar.width - panel.width, page.width - panel.width - 8), 8);
  return { barTop, top, left };
}

// Where the size label goes, in screen pixels: at the area's left edge, 28 px above its top
// but at least 4 px below the page's top, and never past the page's right edge. Where the
// placed tool bar (`bar`: left, top, width, height; null when hidden) would cover it, as a
// bar above a selection narrower than itself does, the label moves just above the bar, or
// just below it when there is no room above.
export function placeSizeLabel(b, unit, page, label, bar) {
  const left = Math.max(Math.min(b.x / unit, page.width - label.width - 4), 0);
  let top = Math.max(b.y / unit - 28, 4);
  const covered = bar && left < bar.left + bar.width && bar.left < left + label.width
    && top < bar.top + bar.height && bar.top < top + label.height;
  if (covered) {
    top = bar.top - label.height - 6;
    if (top < 4) top = bar.top + bar.height + 6;
  }
  return { left, top };
}

function press(buttons, attr, value) {
  for (const b of buttons) b.setAttribute('aria-pressed', String(b.dataset[attr] === value));
}

// Pressed and disabled states of both bars. `windowsError` says why windows cannot be picked
// in this shot (empty when they can); the disabled "Window" button shows it as its tooltip.
export function markStates(shapeBar, toolBar, v) {
  press(shapeBar.querySelectorAll('[data-shape]'), 'shape', v.shape);
  const windowButton = shapeBar.querySelector('[data-shape="window"]');
  windowButton.disabled = !!v.windowsError;
  if (v.windowsError) windowButton.title = v.windowsError;
  else windowButton.removeAttribute('title');
  press(toolBar.querySelectorAll('[data-tool]'), 'tool', v.tool);
  press(toolBar.querySelectorAll('[data-color]'), 'color', v.color);
  press(toolBar.querySelectorAll('[data-weight]'), 'weight', String(v.weight));
  toolBar.querySelector('[data-act="undo"]').disabled = !v.canUndo;
  toolBar.querySelector('[data-act="redo"]').disabled = !v.canRedo;
  toolBar.querySelector('[data-act="background"]').setAttribute('aria-pressed', String(!v.plain));
}
