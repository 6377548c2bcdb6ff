// The painter redraws only what changed between frames; after any run of frames the surface
// must show what one whole redraw of the last frame shows (by a new painter, which draws its
// marks from the same layer: marks drawn under a clip are edged a shade differently).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';

let page;
useBrowser(async (server, browser) => {
  page = await browser.newPage();
  await page.goto(server.origin + '/tests/fixtures/editor-modules.html');
  await page.waitForFunction(() => window.core && window.draw);
});

test('frames painted in parts end as a whole redraw would draw them', async () => {
  const results = await page.evaluate(async () => {
    const { makeTopPainter } = await import('/editor/top-painter.js');
    const { surface, pixels } = window.t;
    const W = 400, H = 300, unit = 1.5;
    const source = surface(W, H, (c) => {
      for (let x = 0; x < W; x += 10) { c.fillStyle = `hsl(${x}, 70%, 50%)`; c.fillRect(x, 0, 10, H); }
    });
    const ops = [
      { type: 'pen', color: '#F26A2E', size: 6, points: [{ x: 60, y: 60 }, { x: 200, y: 90 }, { x: 150, y: 200 }] },
      { type: 'cover', color: '#171717', size: 6, a: { x: 100, y: 100 }, b: { x: 180, y: 160 } },
      { type: 'pixelate', color: '#F26A2E', size: 6, a: { x: 220, y: 40 }, b: { x: 330, y: 120 } },
      { type: 'step', color: '#30A46C', size: 6, x: 300, y: 220, r: 21 },
    ];
    const rect = (x, y, w, h) => ({ shape: 'rect', x, y, w, h });
    const base = { W, H, unit, source, ops, liveOp: null, picked: null, showHandles: false, corners: [], pointer: null };
    const frame = (over) => ({ ...base, ...over, selection: over.area ?? null });
    const live = { type: 'line', color: '#3B82F6', size: 6, a: { x: 80, y: 250 }, b: { x: 90, y: 250 } };
    // Each run: frames one after another, as the editor would ask for them.
    const runs = {
      'handle drag': [10, 13, 19, 30, 24, 60].map((d) => frame({ area: rect(40, 30, 200 + d, 150 + d / 2) })),
      'move drag': [0, 5, -20, 40].map((d) => frame({ area: rect(40 + d, 30 + d, 220, 160) })),
      'handles on and off': [true, false, true].map((h) => frame({ area: rect(40, 30, 300, 240), showHandles: h })),
      'a line being drawn': [120, 200, 150].map((x) => frame({ area: rect(20, 20, 360, 260), liveOp: { ...live, b: { x, y: 270 } } })),
      'a picked mark': [ops[1], ops[3], null].map((p) => frame({ area: rect(20, 20, 360, 260), picked: p })),
      'corners': [[{ x: 50, y: 50 }], [{ x: 50, y: 50 }, { x: 150, y: 60 }], []].map((c, i) => frame({ area: null, corners: c, pointer: { x: 100 + i * 40, y: 200 } })),
      'a new mark': [frame({ area: rect(20, 20, 360, 260) }), { ...frame({ area: rect(20, 20, 360, 260) }), ops: [...ops, live] }],
      'an ellipse resized': [100, 140].map((w) => frame({ area: { shape: 'ellipse', x: 30, y: 30, w, h: 120 } })),
    };
    const out = {};
    for (const [name, frames] of Object.entries(runs)) {
      const painted = surface(W, H);
      const painter = makeTopPainter(painted.getContext('2d'));
      for (const f of frames) painter.paint(f);
      const whole = surface(W, H);
      makeTopPainter(whole.getContext('2d')).paint(frames[frames.length - 1]);
      const a = pixels(painted), b = pixels(whole);
      let off = 0;
      for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) off++;
      out[name] = off;
    }
    return out;
  });
  for (const [name, off] of Object.entries(results)) assert.equal(off, 0, `${name}: bytes that differ from a whole redraw`);
});
