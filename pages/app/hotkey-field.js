// Records a new shortcut by pressing it in a read-only field. Focus pauses the global
// shortcuts so the keys being pressed do not fire them; leaving the field resumes them and
// saves what was recorded, if anything. Escape and Tab leave without a recording.
//
// Super is followed by its own key presses: some engines (WebKitGTK on X11) leave `metaKey`
// false while it is held and call the key "OSLeft"/"OSRight" where others say "MetaLeft".
import { shortcutFromEvent } from '../editor/core.js';
import { t } from '../shared/i18n.js';
import { clearStatus, showStatus } from './status.js';
import { pauseHotkeys, refresh, save } from './store.js';

const SUPER_CODES = new Set(['MetaLeft', 'MetaRight', 'OSLeft', 'OSRight']);

export function recordShortcuts(field) {
  let recorded = null;
  const superHeld = new Set(); // codes of the Super keys down while the field has focus

  const take = (e) => {
    const text = shortcutFromEvent({
      code: e.code,
      ctrlKey: e.ctrlKey,
      altKey: e.altKey,
      shiftKey: e.shiftKey,
      metaKey: e.metaKey || superHeld.size > 0,
    });
    if (!text) return; // not a complete shortcut yet: keep listening
    recorded = text;
    field.value = text;
    field.blur();
  };

  field.addEventListener('focus', () => {
    recorded = null;
    superHeld.clear();
    pauseHotkeys(true);
    showStatus(t('Press the new shortcut.'));
  });

  field.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') return;
    e.preventDefault();
    if (SUPER_CODES.has(e.code)) superHeld.add(e.code);
    else if (e.key === 'Escape') field.blur();
    else take(e);
  });

  // Some systems report Print Screen only when it is let go.
  field.addEventListener('keyup', (e) => {
    superHeld.delete(e.code);
    if (e.code !== 'PrintScreen' || document.activeElement !== field) return;
    e.preventDefault();
    take(e);
  });

  field.addEventListener('blur', () => {
    const text = recorded;
    recorded = null;
    superHeld.clear();
    pauseHotkeys(false);
    if (text) {
      save({ [field.dataset.key]: text });
    } else {
      clearStatus();
      refresh();
    }
  });
}
