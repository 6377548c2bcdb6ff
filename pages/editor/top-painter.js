// Keeps the top surface up to date without drawing everything on every pointer move. The
// finished marks are drawn once into a layer (again only when the list of marks changes), and
// a frame redraws only the parts of the surface that differ from the frame before: the strips
// between the old and the new edges of a rectangle being moved or resized, the handles, the
// mark being drawn or dragged, the clicked corners. Anything it cannot bound redraws it all.
import { bounds, handles } from './core.js';
import { drawMarks, freeSurface, newSurface } from './draw.js';
import { markBox } from './tools/marks/geometry.js';
import { drawTop } from './top.js';

// Above this share of the surface, one whole redraw is cheaper than several parts.
const WHOLE_SHARE = 0.5;

const same = (a, b) => a === b || (!!a && !!b && JSON.stringify(a) === JSON.stringify(b));
const pad = (b, m) => (b ? { x: b.x - m, y: b.y - m, w: b.w + 2 * m, h: b.h + 2 * m } : null);
const span = (x0, x1, y0, y1) => ({ x: x0, y: y0, w: x1 - x0, h: y1 - y0 });

function union(a, b) {
  if (!a) return b;
  if (!b) return a;
  const x = Math.min(a.x, b.x), y = Math.min(a.y, b.y);
  return { x, y, w: Math.max(a.x + a.w, b.x + b.w) - x, h: Math.max(a.y + a.h, b.y + b.h) - y };
}

// What a frame shows, in boxes that can be compared with the next frame's.
function footprint(v) {
  const u = v.unit;
  const cornerPts = v.corners?.length ? [...v.corners, v.pointer ?? v.corners[v.corners.length - 1]] : [];
  return {
    key: [v.W, v.H, u].join(),
    card: v.card ? JSON.stringify([v.card.x, v.card.y, v.card.w, v.card.h, v.card.bg]) : '',
    area: v.area ? JSON.parse(JSON.stringify(v.area)) : null,
    handles: v.showHandles && v.selection ? handles(v.selection).map((h) => pad({ x: h.x, y: h.y, w: 0, h: 0 }, 5 * u + 2)) : [],
    live: v.liveOp ? markBox(v.liveOp) : null,
    liveKey: v.liveOp ? JSON.stringify(v.liveOp) : '',
    picked: v.picked ? pad(markBox(v.picked), 4 * u + 2) : null,
    corners: cornerPts.length ? pad(bounds({ shape: 'free', points: cornerPts }), 5 * u + 2) : null,
  };
}

// The strips of the surface that change when area a becomes area b; null when they cannot be
// bounded better than by everything.
function areaChange(a, b, margin) {
  if (same(a, b)) return [];
  if (!a || !b) return null;
  const boxy = (s) => s.shape === 'rect' || s.shape === 'full';
  if (!boxy(a) || !boxy(b)) return [pad(union(bounds(a), bounds(b)), margin)];
  const y0 = Math.min(a.y, b.y) - margin, y1 = Math.max(a.y + a.h, b.y + b.h) + margin;
  const x0 = Math.min(a.x, b.x) - margin, x1 = Math.max(a.x + a.w, b.x + b.w) + margin;
  const strips = [];
  const across = (p, q) => [Math.min(p, q) - margin, Math.max(p, q) + margin];
  // Each edge's strip reaches from where it was to where it is; the outline is on the edges.
  for (const [p, q] of [[a.x, b.x], [a.x + a.w, b.x + b.w]]) if (p !== q) strips.push(span(...across(p, q), y0, y1));
  for (const [p, q] of [[a.y, b.y], [a.y + a.h, b.y + b.h]]) if (p !== q) strips.push(span(x0, x1, ...across(p, q)));
  return strips;
}

// The boxes that differ between two footprints, or null for everything.
function damage(was, now, unit) {
  // A card reaches far past the area's edges: any change of it is drawn whole.
  if (was.key !== now.key || was.card !== now.card) return null;
  const areaParts = areaChange(was.area, now.area, 1.5 * unit + 2);
  if (areaParts === null) return null;
  const parts = [...areaParts];
  if (areaParts.length || was.handles.length !== now.handles.length) parts.push(...was.handles, ...now.handles);
  if (was.liveKey !== now.liveKey) parts.push(was.live, now.live);
  if (!same(was.picked, now.picked)) parts.push(was.picked, now.picked);
  if (!same(was.corners, now.corners)) parts.push(was.corners, now.corners);
  return parts.filter(Boolean);
}

// A part as whole pixels inside the surface, or null when nothing of it is on the surface.
function onSurface(b, W, H) {
  const x0 = Math.max(0, Math.floor(b.x)), y0 = Math.max(0, Math.floor(b.y));
  const x1 = Math.min(W, Math.ceil(b.x + b.w)), y1 = Math.min(H, Math.ceil(b.y + b.h));
  return x1 > x0 && y1 > y0 ? { x: x0, y: y0, w: x1 - x0, h: y1 - y0 } : null;
}

export function makeTopPainter(ctx) {
  let layer = null;
  let layerOps = null;
  let layerSource = null;
  let was = null;

  // Without marks there is no layer: a monitor-sized surface is not kept for nothing.
  function drawLayer(v) {
    layerOps = v.ops;
    layerSource = v.source;
    if (!v.ops.length) {
      dropLayer();
      return;
    }
    if (!layer || layer.width !== v.W || layer.height !== v.H) {
      dropLayer();
      layer = newSurface(v.W, v.H);
    } else {
      layer.getContext('2d').clearRect(0, 0, v.W, v.H);
    }
    drawMarks(layer.getContext('2d'), v.ops, v.source);
  }

  function dropLayer() {
    if (layer) freeSurface(layer);
    layer = null;
  }

  return {
    // Brings the surface to view state `v` (as drawTop takes it).
    paint(v) {
      let whole = !was;
      if (layerOps !== v.ops || layerSource !== v.source || (layer && (layer.width !== v.W || layer.height !== v.H))) {
        drawLayer(v);
        whole = true;
      }
      const now = footprint(v);
      const parts = whole ? null : damage(was, now, v.unit);
      was = now;
      const regions = parts?.map((p) => onSurface(p, v.W, v.H)).filter(Boolean);
      const share = regions ? regions.reduce((n, r) => n + r.w * r.h, 0) / (v.W * v.H) : 1;
      if (!regions || share > WHOLE_SHARE) {
        drawTop(ctx, v, { layer });
        return;
      }
      for (const region of regions) drawTop(ctx, v, { layer, region });
    },
    // The surface was resized or cleared behind the painter's back: the next frame draws it all.
    forget() {
      was = null;
    },
    // Lets the layer's memory go (at the end of a shot).
    release() {
      dropLayer();
      layerOps = null;
      layerSource = null;
      was = null;
    },
  };
}
