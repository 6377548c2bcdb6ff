// The background panel: a live preview of the finished picture and the card's fields.
// Every field acts at once; the controller stores the options and redraws.
import { t } from '../shared/i18n.js';
import { renderShot, renderOutput } from './draw.js';
import { transparentCard } from './card.js';

const COLOR_CHOICES = [['none', t('None')], ['carbon', t('Carbon')], ['orange', t('Orange')]];
const SIZE_CHOICES = [
  ['original', t('Same as screenshot')],
  ['1080x1080', t('Square 1080 × 1080')],
  ['1080x1350', t('Portrait 1080 × 1350')],
  ['1080x1920', t('Story 1080 × 1920')],
];
const FLAGS = [['rounded', t('Rounded corners')], ['shadow', t('Shadow')], ['signature', t('maelwick signature')]];
export const PREVIEW = 260;

function el(tag, props = {}, ...children) {
  const e = document.createElement(tag);
  Object.assign(e, props);
  e.append(...children);
  return e;
}

export function buildPanel(onChange) {
  const panel = el('div', { id: 'panel', className: 'panel', hidden: true });
  panel.setAttribute('role', 'dialog');
  panel.setAttribute('aria-label', t('Background'));

  const preview = el('canvas', { className: 'preview', width: PREVIEW, height: PREVIEW });
  preview.setAttribute('aria-hidden', 'true');

  const colors = el('fieldset', { className: 'colors' }, el('legend', { textContent: t('Background') }));
  for (const [value, label] of COLOR_CHOICES) {
    colors.append(el('label', {}, el('input', { type: 'radio', name: 'bg-color', value }), label));
  }

  const size = el('select', { id: 'bg-size' });
  for (const [value, label] of SIZE_CHOICES) size.append(el('option', { value, textContent: label }));
  const padding = el('input', { id: 'bg-padding', type: 'range', min: 0, max: 20, step: 1 });

  panel.append(
    preview,
    colors,
    el('div', { className: 'row' }, el('label', { htmlFor: 'bg-size', textContent: t('Size') }), size),
    el('div', { className: 'row' }, el('label', { htmlFor: 'bg-padding', textContent: t('Space') }), padding),
  );
  const flags = {};
  for (const [key, label] of FLAGS) {
    flags[key] = el('input', { type: 'checkbox' });
    panel.append(el('label', { className: 'check' }, flags[key], label));
  }

  let shown = null; // the options record the fields show; the controller changes it in place

  // A transparent card has no shadow or signature: their boxes are off while it is chosen.
  function markUsable() {
    const off = !!shown && transparentCard(shown);
    for (const key of ['shadow', 'signature']) flags[key].disabled = off;
  }

  // Reads one changed field into a partial options record.
  panel.addEventListener('input', (e) => {
    const t = e.target;
    if (t.name === 'bg-color') onChange({ color: t.value });
    else if (t === padding) onChange({ padding: Number(t.value) });
    else for (const [key, box] of Object.entries(flags)) if (t === box) onChange({ [key]: box.checked });
    markUsable();
  });
  // A choice list reports through change alone, so one pick is one update.
  size.addEventListener('change', () => onChange({ size: size.value }));

  function fill(bg) {
    shown = bg;
    for (const r of colors.querySelectorAll('input')) r.checked = r.value === bg.color;
    size.value = bg.size;
    padding.value = String(bg.padding);
    for (const [key, box] of Object.entries(flags)) box.checked = !!bg[key];
    markUsable();
  }

  // Composes the picture as a copy would and fits it into the preview, enlarging small ones.
  function drawPreview(base, selection, ops, bg) {
    const ctx = preview.getContext('2d');
    ctx.clearRect(0, 0, PREVIEW, PREVIEW);
    if (!selection) return;
    const out = renderOutput(renderShot(base, selection, ops), bg);
    const scale = Math.min(PREVIEW / out.width, PREVIEW / out.height);
    const w = out.width * scale;
    const h = out.height * scale;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(out, (PREVIEW - w) / 2, (PREVIEW - h) / 2, w, h);
  }

  return { panel, fill, drawPreview };
}
