// Shortcut texts as the user's keyboard names the keys ("Strg+Umschalt+S" in German). Only
// what is shown is translated: the stored text, and what is sent, stays "Ctrl+Shift+S".
import { t } from '../shared/i18n.js';

// Each name carries " (key)" so it never shares a catalogue entry with a word of the pages
// ("Space" is also the card's margin); a name without a translation is shown as it is.
const LABELS = {
  ctrl: () => t('Ctrl (key)'),
  control: () => t('Ctrl (key)'),
  alt: () => t('Alt (key)'),
  shift: () => t('Shift (key)'),
  super: () => t('Super (key)'),
  printscreen: () => t('PrintScreen (key)'),
  space: () => t('Space (key)'),
  insert: () => t('Insert (key)'),
  home: () => t('Home (key)'),
  end: () => t('End (key)'),
  pageup: () => t('PageUp (key)'),
  pagedown: () => t('PageDown (key)'),
};

export function keyLabel(part) {
  const name = part.trim();
  const label = Object.hasOwn(LABELS, name.toLowerCase()) ? LABELS[name.toLowerCase()]() : name;
  return label.endsWith(' (key)') ? name : label;
}

export const shortcutLabel = (text) => (text ? text.split('+').map(keyLabel).join('+') : '');

// The same keys, however written: "alt + shift + x" and "Alt+Shift+X" give one value.
export function sameKeys(a, b) {
  const value = (text) => {
    const parts = text.split('+').map((p) => p.trim().toLowerCase());
    const key = parts.pop();
    const mods = new Set(parts.map((m) => (m === 'control' ? 'ctrl' : m)));
    return [...mods].sort().join('+') + '|' + key;
  };
  return Boolean(a && b) && value(a) === value(b);
}
