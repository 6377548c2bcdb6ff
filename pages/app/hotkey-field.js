// Records a new shortcut by pressing it in a read-only field. Focus pauses the global
// shortcuts so the keys being pressed do not fire them; leaving the field resumes them and
// saves what was recorded, if anything. Escape and Tab leave without a recording.
import { shortcutFromEvent } from '../editor/core.js';
import { clearStatus, showStatus } from './status.js';
import { pauseHotkeys, refresh, save } from './store.js';

export function recordShortcuts(field) {
  let recorded = null;

  const take = (e) => {
    const text = shortcutFromEvent(e);
    if (!text) return; // not a complete shortcut yet: keep listening
    recorded = text;
    field.value = text;
    field.blur();
  };

  field.addEventListener('focus', () => {
    recorded = null;
    pauseHotkeys(true);
    showStatus('Press the new shortcut.');
  });

  field.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') return;
    e.preventDefault();
    if (e.key === 'Escape') field.blur();
    else take(e);
  });

  // Some systems report Print Screen only when it is let go.
  field.addEventListener('keyup', (e) => {
    if (e.code !== 'PrintScreen' || document.activeElement !== field) return;
    e.preventDefault();
    take(e);
  });

  field.addEventListener('blur', () => {
    const text = recorded;
    recorded = null;
    pauseHotkeys(false);
    if (text) {
      save({ [field.dataset.key]: text });
    } else {
      clearStatus();
      refresh();
    }
  });
}
