// The key list: every key of the editor with what it does, over the editor while "?" or F1
// has it open. Built once from the action table, so it lists exactly the keys that work.
import { t } from '../shared/i18n.js';
import { ACTIONS, ARROW_HELP, helpText } from './actions.js';

const ARROW_ACTION = /^(nudge|grow):/;

function row(keys, text) {
  const tr = document.createElement('tr');
  const keyCell = document.createElement('td');
  keys.forEach((k, i) => {
    if (i > 0) keyCell.append(' ');
    const kbd = document.createElement('kbd');
    kbd.textContent = k;
    kbd.dir = 'ltr'; // "Ctrl+Z" reads the same in every language
    keyCell.append(kbd);
  });
  const what = document.createElement('td');
  what.textContent = text;
  tr.append(keyCell, what);
  return tr;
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
  const table = document.createElement('table');
  for (const a of ACTIONS) {
    if (!a.keys || ARROW_ACTION.test(a.name)) continue;
    table.append(row(a.keys, helpText(a)));
  }
  for (const h of ARROW_HELP) table.append(row(h.keys, h.help));
  list.append(title, table);
  return list;
}
