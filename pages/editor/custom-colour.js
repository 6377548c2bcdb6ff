// A colour of the user's own beside the seven swatches: a colour picker and a field for its
// code ("#1E90FF"). The last one made is remembered in page storage as "customColour".
import { t } from '../shared/i18n.js';
import { SWATCHES } from './prefs.js';

// "#abc" and "1e90ff" are accepted too; the answer is "#RRGGBB" or null.
export function readHex(text) {
  const m = /^#?([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(String(text ?? '').trim());
  if (!m) return null;
  const h = m[1].length === 3 ? [...m[1]].map((c) => c + c).join('') : m[1];
  return `#${h.toUpperCase()}`;
}

export const isPreset = (color) => SWATCHES.some((s) => s.color === color);

// `onPick(hex)` runs once per chosen colour; `key` is the swatch's key. The bar holds one more swatch, showing the user's
// colour; it opens a small box with the picker and the code field, which keeps the bar narrow.
export function buildCustomColour(onPick, key) {
  const el = document.createElement('span');
  el.className = 'custom-colour';
  const swatch = document.createElement('button');
  swatch.type = 'button';
  swatch.className = 'swatch custom';
  swatch.title = `${t('Custom colour')} (${key})`;
  swatch.setAttribute('aria-keyshortcuts', key.replace('Ctrl+', 'Control+'));
  swatch.setAttribute('aria-label', t('Custom colour'));
  swatch.setAttribute('aria-expanded', 'false');
  const box = document.createElement('span');
  box.className = 'custom-box';
  box.hidden = true;
  const picker = document.createElement('input');
  picker.type = 'color';
  picker.setAttribute('aria-label', t('Custom colour'));
  const code = document.createElement('input');
  code.type = 'text';
  code.className = 'colour-code';
  code.maxLength = 7;
  code.spellcheck = false;
  code.dir = 'ltr';
  code.placeholder = '#RRGGBB';
  code.setAttribute('aria-label', t('Colour code'));
  box.append(picker, code);
  el.append(swatch, box);

  let own = null; // the user's colour as last shown

  function open(on) {
    box.hidden = !on;
    swatch.setAttribute('aria-expanded', String(on));
    // Above the swatch, or below it where the page ends above the bar.
    if (on) box.classList.toggle('below', el.getBoundingClientRect().top < box.offsetHeight + 18);
    if (on) code.focus();
  }
  // A press picks the user's colour when there is one, and opens or shuts the box.
  swatch.addEventListener('click', () => {
    if (own && box.hidden) onPick(own);
    open(box.hidden);
  });
  // The picker reports every step of a drag as input: only its change is a pick.
  picker.addEventListener('change', () => onPick(readHex(picker.value)));
  function fromCode() {
    const hex = readHex(code.value);
    code.toggleAttribute('aria-invalid', !hex);
    if (hex) onPick(hex);
    return hex;
  }
  code.addEventListener('change', fromCode);
  code.addEventListener('keydown', (e) => {
    if (e.key === 'Enter' && fromCode()) open(false);
    if (e.key === 'Escape') open(false);
  });

  // Shows the colour in use: the custom swatch pressed while the user's colour is the one in use.
  function show(color, custom) {
    own = isPreset(color) ? custom : color;
    if (own) {
      picker.value = own.toLowerCase();
      swatch.style.setProperty('--swatch', own);
    }
    swatch.classList.toggle('unset', !own);
    if (document.activeElement !== code) code.value = own ?? '';
    swatch.setAttribute('aria-pressed', String(!!own && color === own));
  }

  return { el, show, close: () => open(false) };
}
