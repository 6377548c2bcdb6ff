// Editor preferences kept in page storage, which every editor window shares and which
// survives restarts. Each entry is a JSON value; anything unreadable falls back to its default.
import { t } from '../shared/i18n.js';
import { SHAPE_TOOLS } from './tools/selection/index.js';

export const SHAPES = SHAPE_TOOLS.map((t) => t.shape);

export const SWATCHES = [
  { title: t('Orange'), color: '#F26A2E' },
  { title: t('Red'), color: '#E5484D' },
  { title: t('Yellow'), color: '#F5C518' },
  { title: t('Green'), color: '#30A46C' },
  { title: t('Blue'), color: '#3B82F6' },
  { title: t('Ivory'), color: '#F5F1EA' },
  { title: t('Carbon'), color: '#171717' },
];

// Screen-pixel sizes per weight; marks store them multiplied by the picture/screen ratio.
export const WEIGHTS = [
  { title: t('Thin'), line: 2, text: 16, dot: 5 },
  { title: t('Medium'), line: 4, text: 24, dot: 9 },
  { title: t('Thick'), line: 8, text: 36, dot: 14 },
];

export const CARD_COLORS = ['none', 'carbon', 'orange'];
export const CARD_SIZES = ['original', '1080x1080', '1080x1350', '1080x1920'];

export function defaultBackground() {
  return { color: 'none', size: 'original', padding: 6, rounded: true, shadow: true, signature: false };
}

function read(storage, key) {
  try {
    const text = storage.getItem(key);
    return text === null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function hasEntry(storage, key) {
  try {
    return storage.getItem(key) !== null;
  } catch {
    return false;
  }
}

export function write(storage, key, value) {
  try {
    storage.setItem(key, JSON.stringify(value));
  } catch {
    // A full or refused storage only means the choice lasts as long as this page.
  }
}

// Stored background fields override the defaults one by one; a field of the wrong kind
// keeps its default so a damaged entry cannot break composing the picture.
function readBackground(stored) {
  const bg = defaultBackground();
  if (!stored || typeof stored !== 'object') return bg;
  if (CARD_COLORS.includes(stored.color)) bg.color = stored.color;
  if (CARD_SIZES.includes(stored.size)) bg.size = stored.size;
  if (typeof stored.padding === 'number' && Number.isFinite(stored.padding)) {
    bg.padding = Math.min(20, Math.max(0, stored.padding));
  }
  for (const flag of ['rounded', 'shadow', 'signature']) {
    if (typeof stored[flag] === 'boolean') bg[flag] = stored[flag];
  }
  return bg;
}

const isHex = (v) => typeof v === 'string' && /^#[0-9A-F]{6}$/.test(v);

export function loadPrefs(storage) {
  const shape = read(storage, 'shape');
  const color = read(storage, 'color');
  const weight = read(storage, 'weight');
  const custom = read(storage, 'customColour');
  return {
    shape: SHAPES.includes(shape) ? shape : 'rect',
    color: SWATCHES.some((s) => s.color === color) || isHex(color) ? color : '#F26A2E',
    customColour: isHex(custom) ? custom : null,
    textBackdrop: read(storage, 'textBackdrop') === true,
    weight: [0, 1, 2].includes(weight) ? weight : 1,
    background: readBackground(read(storage, 'background')),
  };
}
