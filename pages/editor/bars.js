// The shape bar and the tool bar, built once from the action table, then pressed and placed
// after every change of the editor; the places of the bars, the panel and the size label.
import { t } from '../shared/i18n.js';
import { icon } from './icons.js';
import { ACTIONS, tooltip } from './actions.js';

// A key as aria-keyshortcuts spells it: "Control+Z", "Alt+1".
const ariaKey = (k) => k.replace('Ctrl+', 'Control+');

// Which action each bar button runs.
const actionOf = new WeakMap();
export const buttonAction = (b) => actionOf.get(b);

// `tip` is the tooltip, the name with the button's key; the accessible name is the name alone
// (the key is in aria-keyshortcuts).
function button({ title, tip, label, data, iconName, word, className }) {
  const b = document.createElement('button');
  b.type = 'button';
  if (className) b.className = className;
  for (const [k, v] of Object.entries(data)) b.dataset[k] = v;
  b.title = tip;
  if (title) b.setAttribute('aria-label', title);
  if (iconName) b.append(icon(iconName));
  if (word) {
    const w = document.createElement('span');
    w.textContent = word;
    b.append(w);
  }
  if (label) {
    b.append(label);
    // The name is the label alone, without the key cap beside it.
    if (!title) b.setAttribute('aria-label', label);
  }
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

// One action's button, with the looks its table entry asks for.
function actionButton(action) {
  const look = action.button;
  const b = button({ title: look.title, tip: tooltip(action), label: look.label, data: look.data, iconName: look.icon, word: look.word, className: look.className });
  if (action.keys && !look.keycap) b.setAttribute('aria-keyshortcuts', action.keys.map(ariaKey).join(' '));
  if (look.keycap) {
    const cap = document.createElement('span');
    cap.className = 'keycap';
    cap.textContent = look.keycap;
    cap.setAttribute('aria-hidden', 'true');
    b.append(cap);
    b.setAttribute('aria-keyshortcuts', look.keycap);
  }
  if (look.liveWord) {
    const w = document.createElement('span');
    w.className = 'live-word';
    w.hidden = true;
    b.append(w);
  }
  if (look.swatch) b.style.setProperty('--swatch', look.swatch);
  if (look.dot) {
    const dot = document.createElement('span');
    dot.className = 'dot';
    dot.style.width = dot.style.height = `${look.dot}px`;
    b.append(dot);
  }
  actionOf.set(b, action);
  return b;
}

const onBar = (bar) => ACTIONS.filter((a) => a.button?.bar === bar);

export function buildShapeBar() {
  const bar = toolbarEl(t('Selection shape'));
  bar.id = 'shapes';
  bar.append(...onBar('shapes').map(actionButton));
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
  const bar = toolbarEl(t('Editor'));
  bar.id = 'tools';
  const groups = new Map();
  for (const a of onBar('tools')) {
    if (!groups.has(a.button.group)) groups.set(a.button.group, []);
    groups.get(a.button.group).push(actionButton(a));
  }
  [...groups].forEach(([name, buttons], i) => {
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

const overlap = (a, b) => a.left < b.left + b.width && b.left < a.left + a.width
  && a.top < b.top + b.height && b.top < a.top + a.height;

// Where the background panel goes, given the placed tool bar (x, top, width, height) and the
// selection's box on screen (`sel`: left, top, width, height; null for none to keep clear). The
// panel never covers the selection while there is room: above the bar, else below it, else
// beside the selection, right then left; else the same with the bar moved to the bottom of the
// page. With no room anywhere the bar moves to the bottom and the panel sits on it, over the
// selection. The result may move the bar (`barTop`).
export function placePanel(bar, page, panel, sel = null) {
  const aligned = Math.max(Math.min(bar.x + bar.width - panel.width, page.width - panel.width - 8), 8);
  const inPage = (c) => c.top >= 8 && c.left >= 8 && c.top + panel.height <= page.height - 8 && c.left + panel.width <= page.width - 8;
  const barAt = (top) => ({ left: bar.left ?? bar.x, top, width: bar.width, height: bar.height });

  // The first place clear of the selection and of the bar at `barTop`: above or below the bar,
  // else beside the selection, level with its top or clear of the bar.
  function clearPlace(barTop) {
    const above = barTop - panel.height - 8;
    const below = barTop + bar.height + 8;
    const tops = sel ? [Math.min(Math.max(sel.top, 8), page.height - panel.height - 8), above, below] : [];
    const sides = sel ? [sel.left + sel.width + 8, sel.left - panel.width - 8] : [];
    const candidates = [
      { top: above, left: aligned },
      { top: below, left: aligned },
      ...sides.flatMap((left) => tops.map((top) => ({ top, left }))),
    ];
    return candidates.find((c) => {
      const box = { ...c, width: panel.width, height: panel.height };
      return inPage(c) && !overlap(box, barAt(barTop)) && !(sel && overlap(box, sel));
    });
  }

  const here = clearPlace(bar.top);
  if (here) return { barTop: bar.top, ...here };
  // The bar can give way too, to the bottom of the page, where it does not cover the selection.
  const low = page.height - bar.height - 8;
  const there = sel && !overlap(barAt(low), sel) ? clearPlace(low) : null;
  if (there) return { barTop: low, ...there };
  let barTop = bar.top;
  let top = bar.top - panel.height - 8;
  if (top < 8) top = bar.top + bar.height + 8;
  if (top + panel.height > page.height - 8) {
    barTop = low;
    top = Math.max(barTop - panel.height - 8, 8);
  }
  return { barTop, top, left: aligned };
}

// Where the size label goes, in screen pixels: at the area's left edge, 28 px above its top
// but at least 4 px below the page's top, and never past the page's right edge. Where the
// placed tool bar (`bar`: left, top, width, height; null when hidden) would cover it, as a
// bar above a selection narrower than itself does, the label moves just above the bar, or
// just below it when there is no room above.
export function placeSizeLabel(b, unit, page, label, bar) {
  const left = Math.max(Math.min(b.x / unit, page.width - label.width - 4), 0);
  let top = Math.max(b.y / unit - 28, 4);
  const covered = bar && overlap({ left, top, ...label }, bar);
  if (covered) {
    top = bar.top - label.height - 6;
    if (top < 4) top = bar.top + bar.height + 6;
  }
  return { left, top };
}

// True when the shape bar's box (`shapes`) would cover any of `boxes` (screen boxes: left, top,
// width, height): then it gives way to the picture.
export function shapeBarInTheWay(shapes, boxes) {
  return boxes.some((b) => b && overlap(shapes, b));
}

// Pressed and disabled states of both bars' buttons, from their actions. `windowsError` says why
// windows cannot be picked in this shot (empty when they can); the disabled "Window" button
// shows it as its tooltip.
export function markStates(bars, ed) {
  for (const bar of bars) {
    for (const b of bar.querySelectorAll('button')) {
      const a = actionOf.get(b);
      if (a?.pressed) b.setAttribute('aria-pressed', String(a.pressed(ed)));
      if (a?.enabled) b.disabled = !a.enabled(ed);
      if (a?.shown) b.hidden = !a.shown(ed);
      if (a?.word) {
        const w = b.querySelector('.live-word');
        const text = a.word(ed);
        if (w.textContent !== text) w.textContent = text;
        w.hidden = !text;
      }
    }
  }
  const windowButton = bars[0].querySelector('[data-shape="window"]');
  windowButton.title = ed.windowsError || tooltip(actionOf.get(windowButton));
}
