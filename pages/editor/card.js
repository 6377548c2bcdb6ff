// The background card as the user sees it around the selection: the same layout a copy makes
// (draw.js renderOutput), drawn on the top surface with the selection at its size on screen, so
// that what is shown around the selection is what is copied. Also the card's name for the bar.
import { t } from '../shared/i18n.js';
import { bounds, layout, round, trace } from './core.js';
import { BACKGROUNDS, plain, roundedRect, textFont, signatureRoom, SIGNATURE, signatureColour } from './draw.js';

const DARKENING = 'rgba(0, 0, 0, 0.5)';
const CHECKS = ['#2c2b28', '#252421'];

// A card with no colour is transparent: it has no shadow and no signature to carry.
export const transparentCard = (bg) => !Object.hasOwn(BACKGROUNDS, bg?.color ?? '');

// The card around `area` in picture pixels of the shot, or null when the output is plain.
// `scale` is card pixels per picture pixel (below 1 when a fixed size shrinks the shot).
export function cardAround(area, bg) {
  if (!area || plain(bg)) return null;
  const b = bounds(area);
  if (b.w < 1 || b.h < 1) return null;
  const p = layout(b.w, b.h, bg);
  const scale = p.w / b.w;
  return {
    x: b.x - p.x / scale, y: b.y - p.y / scale, w: p.width / scale, h: p.height / scale,
    scale, layout: p, content: b, bg: { ...bg },
  };
}

function checkerboard(ctx, unit) {
  const side = 8;
  const tile = document.createElement('canvas');
  tile.width = tile.height = 2 * side;
  const tc = tile.getContext('2d');
  tc.fillStyle = CHECKS[0];
  tc.fillRect(0, 0, 2 * side, 2 * side);
  tc.fillStyle = CHECKS[1];
  tc.fillRect(side, 0, side, side);
  tc.fillRect(0, side, side, side);
  const pattern = ctx.createPattern(tile, 'repeat');
  pattern.setTransform(new DOMMatrix().scale(unit));
  return pattern;
}

// The part of the picture the card shows (the marks are clipped to it too): the area, inside the rounded corners when they are on.
export function clipToContent(ctx, card, area) {
  const { content: b, layout: p, scale, bg } = card;
  if (bg.rounded) {
    roundedRect(ctx, b.x, b.y, b.w, b.h, round(Math.min(p.w, p.h) * 0.03) / scale);
    ctx.clip();
  }
  trace(ctx, area);
  ctx.clip('evenodd');
}

// The outline that casts the shadow. A clip would cut the shadow off too, so a box is its rounded
// rectangle and any other shape its own outline (the rounded corners of its bounds rarely touch it).
function shadowPath(ctx, card, area) {
  const { content: b, layout: p, scale, bg } = card;
  if (area.shape === 'rect' || area.shape === 'full') {
    roundedRect(ctx, b.x, b.y, b.w, b.h, bg.rounded ? round(Math.min(p.w, p.h) * 0.03) / scale : 0);
  } else {
    trace(ctx, area);
  }
}

// Darkens the surface around the card, paints the card's face, shadow and signature, and leaves
// the content clear so the frozen picture shows through.
export function drawCard(ctx, card, area, { W, H, unit }) {
  const { layout: p, scale, bg } = card;
  ctx.fillStyle = DARKENING;
  ctx.beginPath();
  ctx.rect(card.x, card.y, card.w, card.h);
  ctx.rect(0, 0, W, H);
  ctx.fill('evenodd');

  const transparent = transparentCard(bg);
  ctx.fillStyle = transparent ? checkerboard(ctx, unit) : BACKGROUNDS[bg.color];
  ctx.fillRect(card.x, card.y, card.w, card.h);

  if (!transparent && bg.shadow) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(card.x, card.y, card.w, card.h);
    ctx.clip();
    // Shadow sizes are in the surface's own pixels whatever the transform.
    const k = ctx.getTransform().a;
    ctx.shadowColor = 'rgba(0, 0, 0, 0.45)';
    ctx.shadowBlur = (round(p.width * 0.035) / scale) * k;
    ctx.shadowOffsetY = (round(p.width * 0.012) / scale) * k;
    ctx.fillStyle = '#000';
    shadowPath(ctx, card, area);
    ctx.fill('evenodd');
    ctx.restore();
  }

  ctx.save();
  clipToContent(ctx, card, area);
  ctx.clearRect(card.content.x - 1, card.content.y - 1, card.content.w + 2, card.content.h + 2);
  ctx.restore();

  const sig = signatureRoom(p, bg);
  if (sig) {
    ctx.save();
    ctx.font = textFont(sig.font / scale);
    ctx.textAlign = 'center';
    ctx.textBaseline = 'middle';
    ctx.fillStyle = signatureColour(bg);
    ctx.fillText(SIGNATURE, card.x + sig.x / scale, card.y + sig.y / scale);
    ctx.restore();
  }
}

// What the bar says about the card: its colour and its fixed size, or nothing for a plain output.
export function cardName(bg) {
  if (plain(bg)) return '';
  const words = [];
  if (bg.color === 'carbon') words.push(t('Carbon'));
  if (bg.color === 'orange') words.push(t('Orange'));
  const size = { '1080x1080': t('Square 1080 × 1080'), '1080x1350': t('Portrait 1080 × 1350'), '1080x1920': t('Story 1080 × 1920') }[bg.size];
  if (size) words.push(size);
  return words.join(' · ');
}
