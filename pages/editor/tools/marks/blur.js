// Blur: a soft look over the dragged box, made from the frozen picture by shrinking the box and
// drawing it back enlarged. Only a look: a blur can often be read back, so secrets belong under
// the solid cover.
import { t } from '../../../shared/i18n.js';
import { spanDrag } from './strokes.js';
import { boxOn, fromPicture, surface } from './picture.js';

function small(source, r) {
  const factor = Math.max(8, Math.ceil(Math.max(r.w, r.h) / 60));
  const c = surface(Math.max(1, Math.ceil(r.w / factor)), Math.max(1, Math.ceil(r.h / factor)));
  const ctx = c.getContext('2d');
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(source, r.x, r.y, r.w, r.h, 0, 0, c.width, c.height);
  return c;
}

export default {
  type: 'blur',
  title: t('Blur'),
  key: 'B',
  secondGroup: true,
  hint: t('Blur is only a look and may be read back. For passwords and other secrets use Cover private data.'),
  press: (p, ed) => spanDrag('blur', p, ed),
  unstyled: true, // drawn from the picture alone
  draw(ctx, op, source) {
    const r = source && boxOn(source, op);
    if (!r) return;
    const shrunk = fromPicture(op, source, r, () => small(source, r));
    ctx.beginPath();
    ctx.rect(r.x, r.y, r.w, r.h);
    ctx.clip();
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    ctx.drawImage(shrunk, r.x, r.y, r.w, r.h);
  },
};
