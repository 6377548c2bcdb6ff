// Records a new shortcut by pressing it in a read-only field. Focus pauses the global
// shortcuts so the keys being pressed do not fire them; leaving the field resumes them and
// saves what was recorded, if anything. Escape and Tab leave without a recording.
//
// The field shows the keys held as they go down, and the line under it says what becomes of
// them: keys that cannot be a shortcut, keys the other action has, or keys another program
// holds turn the field red at once and recording goes on.
//
// Super is followed by its own key presses: some engines (WebKitGTK on X11) leave `metaKey`
// false while it is held and call the key "OSLeft"/"OSRight" where others say "MetaLeft".
import { shortcutFromEvent } from '../editor/core.js';
import { invoke } from '../shared/bridge.js';
import { t } from '../shared/i18n.js';
import { sameKeys, shortcutLabel } from './key-labels.js';
import { current, pauseHotkeys, refresh, save } from './store.js';

const SUPER_CODES = new Set(['MetaLeft', 'MetaRight', 'OSLeft', 'OSRight']);
// Keys that are no shortcut's key (modifiers, and the lock keys): the field shows what is held and waits.
const MODIFIER_CODES = new Set(['ControlLeft', 'ControlRight', 'AltLeft', 'AltRight', 'ShiftLeft', 'ShiftRight',
  'AltGraph', 'CapsLock', 'NumLock', 'ScrollLock', ...SUPER_CODES]);

// The other action of a field, by the setting its text is kept in.
const OTHER = {
  shotKey: { key: 'fullKey', enabled: 'fullEnabled', action: () => t('Save full screen at once') },
  fullKey: { key: 'shotKey', enabled: 'shotEnabled', action: () => t('Screenshot') },
};

const verdictOf = (field) => document.getElementById(`${field.dataset.key}-verdict`);

// What the line under a field says; `failure` makes the field and the line red.
export function showVerdict(field, text, failure = false) {
  const line = verdictOf(field);
  line.textContent = text;
  line.classList.toggle('failure', failure);
  field.classList.toggle('refused', failure);
  delete field.dataset.taken;
  if (failure) field.setAttribute('aria-invalid', 'true');
  else field.removeAttribute('aria-invalid');
}

// A change of view or tab clears the recorder's last words, as it clears the status line; a
// field marked as held by another program stays marked.
export function clearVerdicts() {
  for (const field of document.querySelectorAll('input.shortcut')) {
    if (!field.dataset.taken && document.activeElement !== field) showVerdict(field, '');
  }
}

// The modifiers held, in the written order.
function heldText(e, superDown) {
  const parts = [];
  if (e.ctrlKey) parts.push('Ctrl');
  if (e.altKey) parts.push('Alt');
  if (e.shiftKey) parts.push('Shift');
  if (e.metaKey || superDown) parts.push('Super');
  return parts;
}

export function recordShortcuts(field) {
  let recorded = null;
  let asking = 0; // bumped per completed press, so a late answer for older keys is dropped
  const superHeld = new Set(); // codes of the Super keys down while the field has focus
  const stored = () => current()?.settings[field.dataset.key] ?? '';

  const showHeld = (e) => {
    const parts = heldText(e, superHeld.size > 0);
    field.value = parts.length ? shortcutLabel(parts.join('+')) + '+…' : shortcutLabel(stored());
  };

  // Keys that never give a shortcut (F8 or Shift+A: no Ctrl, Alt or Super, and not Print
  // Screen) and keys the other action has are said at once: {shown, message}, or null.
  const refusal = (e, text) => {
    if (!text) {
      const key = String(e.code ?? '').replace(/^Key|^Digit/, '') || e.key;
      const shown = shortcutLabel([...heldText(e, superHeld.size > 0), key].join('+'));
      return {
        shown,
        message: t('{shortcut} cannot be used. Use Ctrl, Alt or Super with a key, or Print Screen.', { shortcut: shown }),
      };
    }
    const other = OTHER[field.dataset.key];
    const settings = current()?.settings;
    if (settings?.[other.enabled] && sameKeys(text, settings[other.key])) {
      return { shown: shortcutLabel(text), message: t('Already used for {action}.', { action: other.action() }) };
    }
    return null;
  };

  const take = async (e) => {
    const text = shortcutFromEvent({
      code: e.code,
      ctrlKey: e.ctrlKey,
      altKey: e.altKey,
      shiftKey: e.shiftKey,
      metaKey: e.metaKey || superHeld.size > 0,
    });
    const refused = refusal(e, text);
    if (refused) {
      field.value = refused.shown;
      showVerdict(field, refused.message, true);
      return;
    }
    field.value = shortcutLabel(text);
    const asked = ++asking;
    let taken = false;
    try {
      taken = await invoke('shortcut_taken', { text });
    } catch { /* unknown: saving it will say */ }
    if (asked !== asking || document.activeElement !== field) return;
    if (taken) {
      showVerdict(field, t('Another program uses {shortcut}.', { shortcut: shortcutLabel(text) }), true);
      return;
    }
    recorded = text;
    field.blur();
  };

  field.addEventListener('focus', () => {
    recorded = null;
    superHeld.clear();
    pauseHotkeys(true);
    showVerdict(field, t('Press the new shortcut.'));
  });

  field.addEventListener('keydown', (e) => {
    if (e.key === 'Tab') return;
    e.preventDefault();
    if (e.repeat) return;
    if (SUPER_CODES.has(e.code)) superHeld.add(e.code);
    if (e.key === 'Escape') {
      field.blur();
      return;
    }
    if (MODIFIER_CODES.has(e.code)) {
      showVerdict(field, t('Press the new shortcut.'));
      showHeld(e);
      return;
    }
    take(e);
  });

  // Some systems report Print Screen only when it is let go.
  field.addEventListener('keyup', (e) => {
    superHeld.delete(e.code);
    if (document.activeElement !== field) return;
    if (e.code === 'PrintScreen') {
      e.preventDefault();
      take(e);
    } else if (MODIFIER_CODES.has(e.code) && !field.classList.contains('refused')) {
      showHeld(e);
    }
  });

  field.addEventListener('blur', () => {
    const text = recorded;
    recorded = null;
    asking += 1;
    superHeld.clear();
    pauseHotkeys(false);
    if (text) {
      save({ [field.dataset.key]: text }, (message, failure) => showVerdict(field, message, failure));
    } else {
      showVerdict(field, '');
      refresh();
    }
  });
}
