// The key list: every key of the editor with what it does, over the editor while "?" or F1
// has it open. Built once from the action table, so it lists exactly the keys that work.
import { t } from '../shared/i18n.js';
import { ACTIONS, ARROW_HELP, helpText } from './actions.js';

const ARROW_ACTION = /^(nudge|grow):/;

function row(keys, text) {
  const tr = document.createElement('div');
  tr.className = 'key-row';
  const keyCell = document.createElement('span');
  keyCell.className = 'key-keys';
  keys.forEach((k, i) => {
    if (i > 0) keyCell.append(' ');
    const kbd = document.createElement('kbd');
    kbd.textContent = k;
    kbd.dir = 'ltr'; // "Ctrl+Z" reads the same in every language
    keyCell.append(kbd);
  });
  const what = document.createElement('span');
  what.textContent = text;
  tr.append(keyCell, what);
  return tr;
}

function heading(text) {
  const h = document.createElement('h3');
  h.textContent = text;
  return h;
}

export function buildKeyList() {
  const list = document.createElement('div');
  list.id = 'keys';
  list.className = 'key-list';
  list.hidden = true;
  list.setAttribute('role', 'dialog');
  list.setAttribute('aria-label', t('Keys'));
  const title = document.createElement('h2');
  title.textContent = t('Keys');
  // Two columns of rows, so the list fits a monitor without scrolling.
  const rows = document.createElement('div');
  rows.className = 'key-rows';
  // The shapes and the tools share names ("Rectangle"): each set under its bar's name.
  let bar = null;
  for (const a of ACTIONS) {
    if (!a.keys || ARROW_ACTION.test(a.name)) continue;
    const now = a.name.startsWith('shape:') ? 'shapes' : 'tools';
    if (now !== bar) rows.append(heading(now === 'shapes' ? t('Selection shape') : t('Editor')));
    bar = now;
    rows.append(row(a.keys, helpText(a)));
  }
  for (const h of ARROW_HELP) rows.append(row(h.keys, h.help));
  list.append(title, rows);
  return list;
}
