// Everything a user can ask of the editor, one entry per action: its keys, its button and what
// it does. The bars are built from this table and key presses are looked up in it, so a key,
// its button and its behaviour cannot drift apart.
//
// An entry: name; keys ("Ctrl+Z", "Ctrl+Shift+Z", "Alt+ArrowLeft", "Escape", "1"); button ({bar,
// group, data, title, label, icon, word, liveWord, className, swatch, dot}) or none; run(ed, e) with the
// key event when a key ran it; optional enabled(ed) and pressed(ed) for the button's state, and
// word(ed) for the text a liveWord button shows, and shown(ed) for a button that is not always there. `ed`
// is the editor (editor.js).
import { t } from '../shared/i18n.js';
import { SHAPE_TOOLS } from './tools/selection/index.js';
import { MARK_TOOLS } from './tools/marks/index.js';
import { SWATCHES, WEIGHTS } from './prefs.js';
import { plain } from './draw.js';
import { cardName } from './card.js';

const shapeActions = SHAPE_TOOLS.map((t, i) => ({
  name: `shape:${t.shape}`,
  keys: [String(i + 1)],
  notInPanel: true, // digits typed in the background panel's fields are the fields' own
  button: { bar: 'shapes', data: { shape: t.shape }, label: t.label, keycap: String(i + 1), className: 'labelled' },
  run: (ed) => ed.pickShape(t.shape),
  enabled: (ed) => !t.needsWindows || !!ed.windows,
  pressed: (ed) => ed.shape === t.shape,
}));

// The tools of the first group, then the ones that sit in a group of their own after the
// weights (so that a bar wrapped on a narrow page keeps the first group and the colours on
// one row).
// Letter keys belong to the panel's fields while one has the focus (a choice list finds its
// options by them).
const toolAction = (group) => (t) => ({
  name: `tool:${t.type}`,
  keys: [t.key],
  notInPanel: true,
  button: { bar: 'tools', group, data: { tool: t.type }, title: t.title, icon: t.type },
  run: (ed) => ed.pickTool(t.type),
  pressed: (ed) => ed.tool === t.type,
});
const toolActions = MARK_TOOLS.filter((t) => !t.secondGroup).map(toolAction('tools'));

// Shown beside the tools only while text is being made or a text mark is picked.
const backdropAction = {
  name: 'text-backdrop',
  keys: ['Shift+T'],
  notInPanel: true,
  button: { bar: 'tools', group: 'tools', data: { act: 'text-backdrop' }, title: t('Text background'), icon: 'backdrop' },
  run: (ed) => ed.toggleTextBackdrop(),
  pressed: (ed) => ed.textBackdrop,
  shown: (ed) => ed.textOptionShown(),
};
const moreToolActions = MARK_TOOLS.filter((t) => t.secondGroup).map(toolAction('more-tools'));

const colourActions = SWATCHES.map((s, i) => ({
  name: `colour:${s.color}`,
  keys: [`Ctrl+${i + 1}`],
  button: { bar: 'tools', group: 'colours', data: { color: s.color }, title: s.title, className: 'swatch', swatch: s.color },
  run: (ed) => ed.pickColour(s.color),
  pressed: (ed) => ed.color === s.color,
}));

// The user's own colour, kept beside the seven (custom-colour.js makes its swatch).
const customColourAction = {
  name: 'colour:custom',
  keys: [`Ctrl+${SWATCHES.length + 1}`],
  help: t('Custom colour'),
  run: (ed) => ed.customColour && ed.pickColour(ed.customColour),
};

const weightActions = WEIGHTS.map((w, i) => ({
  name: `weight:${i}`,
  keys: [`Alt+${i + 1}`],
  button: { bar: 'tools', group: 'weights', data: { weight: String(i) }, title: w.title, className: 'weight', dot: w.dot },
  run: (ed) => ed.pickWeight(i),
  pressed: (ed) => ed.weight === i,
}));

const close = (ed) => ed.close();

const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
const step = (e) => (e?.shiftKey ? 10 : 1);

export const ACTIONS = [
  ...shapeActions,
  { name: 'close-shapes', button: { bar: 'shapes', data: { act: 'close' }, title: t('Close (Esc)'), icon: 'close' }, run: close },
  ...toolActions,
  backdropAction,
  ...colourActions,
  customColourAction,
  ...weightActions,
  ...moreToolActions,
  {
    name: 'undo',
    keys: ['Ctrl+Z'],
    button: { bar: 'tools', group: 'history', data: { act: 'undo' }, title: t('Undo (Ctrl+Z)'), icon: 'undo' },
    run: (ed) => ed.undo(),
    enabled: (ed) => ed.history.canUndo(),
  },
  {
    name: 'redo',
    keys: ['Ctrl+Y', 'Ctrl+Shift+Z'],
    button: { bar: 'tools', group: 'history', data: { act: 'redo' }, title: t('Redo (Ctrl+Y)'), icon: 'redo' },
    run: (ed) => ed.redo(),
    enabled: (ed) => ed.history.canRedo(),
  },
  {
    name: 'background',
    button: { bar: 'tools', group: 'history', data: { act: 'background' }, title: t('Background'), icon: 'background', liveWord: true },
    run: (ed) => ed.togglePanel(),
    pressed: (ed) => !plain(ed.background),
    // The card that every copy gets, named on the bar so that a remembered one is never a surprise.
    word: (ed) => cardName(ed.background),
  },
  {
    name: 'copy',
    keys: ['Ctrl+C'],
    button: { bar: 'tools', group: 'output', data: { act: 'copy' }, title: t('Copy (Ctrl+C)'), icon: 'copy', word: t('Copy'), className: 'main' },
    run: (ed) => ed.output('copy'),
  },
  {
    name: 'save',
    keys: ['Ctrl+S'],
    button: { bar: 'tools', group: 'output', data: { act: 'save' }, title: t('Save (Ctrl+S)'), icon: 'save', word: t('Save') },
    run: (ed) => ed.output('save'),
  },
  {
    // The finished picture stays on top of the desktop, where it was, in a window of its own.
    name: 'pin',
    keys: ['Ctrl+P'],
    button: { bar: 'tools', group: 'output', data: { act: 'pin' }, title: t('Pin (Ctrl+P)'), icon: 'pin' },
    run: (ed) => ed.output('pin'),
  },
  { name: 'close', button: { bar: 'tools', group: 'output', data: { act: 'close' }, title: t('Close (Esc)'), icon: 'close' }, run: close },
  // Escape steps back: the key list or the open panel shuts, then clicked corners go, then the
  // editor closes.
  { name: 'back', keys: ['Escape'], anyModifiers: true, help: t('Step back; close the editor'), run: (ed) => ed.back() },
  // Enter finishes clicked corners; otherwise it copies, like the Copy button.
  { name: 'enter', keys: ['Enter'], help: t('Finish the points, or copy'), run: (ed) => (ed.corners.length ? ed.finishPoints() : ed.output('copy')) },
  { name: 'keys', keys: ['?', 'F1'], notInPanel: true, help: t('Show the keys'), run: (ed) => ed.toggleKeys() },
  // Arrows move the selection by a pixel (with Shift by ten); with Alt they move its bottom-right
  // corner. The panel's own fields keep their arrows.
  ...Object.entries(ARROWS).flatMap(([key, [dx, dy]]) => [
    { name: `nudge:${key}`, keys: [key], notInPanel: true, run: (ed, e) => ed.nudge(dx * step(e), dy * step(e)) },
    { name: `grow:${key}`, keys: [`Alt+${key}`], notInPanel: true, run: (ed, e) => ed.grow(dx * step(e), dy * step(e)) },
  ]),
  { name: 'copy-colour', keys: ['C'], help: t('Copy the colour under the magnifier'), run: (ed) => ed.copyColour() },
  { name: 'delete-mark', keys: ['Delete', 'Backspace'], help: t('Delete the picked mark'), run: (ed) => ed.deletePicked() },
];

// The key list's rows for the arrows, which are eight actions but two lines.
export const ARROW_HELP = [
  { keys: ['←↑→↓', 'Shift+←↑→↓'], help: t('Move the selection (with Shift by 10 px)') },
  { keys: ['Alt+←↑→↓'], help: t('Resize the selection from its bottom-right corner') },
];

// The tooltip of an action's button: its title with its first key, unless the title has it.
export function tooltip(action) {
  const look = action.button;
  const name = look.title ?? look.label;
  const key = action.keys?.[0];
  return key && !name.includes(`(${key.replace('Escape', 'Esc')})`) ? `${name} (${key})` : name;
}

// What the key list says an action does: its help, else its button's words without their key.
export const helpText = (action) => action.help ?? (action.button.title ?? action.button.label).replace(/\s*\([^)]*\)$/, '');

function parse(spec) {
  const parts = spec.split('+');
  return { key: parts.pop().toLowerCase(), ctrl: parts.includes('Ctrl'), alt: parts.includes('Alt'), shift: parts.includes('Shift') };
}

// The action for a key press: one naming Shift exactly as pressed comes first; one that does not
// name Shift takes the key with or without it.
export function actionForKey(e) {
  const key = e.key.toLowerCase();
  let loose = null;
  for (const a of ACTIONS) {
    for (const k of (a.keys ?? []).map(parse)) {
      if (k.key !== key) continue;
      if (a.anyModifiers) return a;
      if (k.ctrl !== e.ctrlKey || k.alt !== !!e.altKey) continue;
      if (k.shift === e.shiftKey) return a;
      if (!k.shift && !loose) loose = a;
    }
  }
  return loose;
}

export const actionByName = (name) => ACTIONS.find((a) => a.name === name);
