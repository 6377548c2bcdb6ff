import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { CASES } from './fixtures/editor-geometry-cases.mjs';

let server, browser, page;
useBrowser(async (s, b) => {
  server = s;
  browser = b;
  page = await browser.newPage();
  await page.goto(server.origin + '/tests/fixtures/editor-modules.html');
  await page.waitForFunction(() => window.core && window.draw);
});

// Arguments are deep-frozen, so a function that changes its input throws (modules are strict).
const call = (fn, args) => page.evaluate(([fn, args]) => {
  const freeze = (v) => { if (v && typeof v === 'object') { Object.values(v).forEach(freeze); Object.freeze(v); } return v; };
  return window.core[fn](...freeze(args));
}, [fn, args]);

for (const fn of new Set(CASES.map((c) => c[1]))) {
  describe(fn, () => {
    for (const [name, , args, want] of CASES.filter((c) => c[1] === fn)) {
      test(name, async () => assert.deepStrictEqual(await call(fn, args), want));
    }
  });
}

test('History: undo, redo, and a new mark after undo empties the redo list', async () => {
  const steps = await page.evaluate(() => {
    const h = window.core.History();
    const seen = [];
    const snap = () => seen.push([h.ops.join(','), h.undone.join(',')]);
    h.undo(); h.redo(); snap();            // empty lists: nothing happens
    h.add('a'); h.add('b'); h.add('c'); snap();
    h.undo(); h.undo(); snap();
    h.redo(); snap();                      // the most recently undone comes back at the end
    h.add('d'); snap();                    // redo list emptied
    h.redo(); snap();
    const other = new window.core.History();
    seen.push([other.ops.length, other.undone.length, other.add === h.add]);
    return seen;
  });
  assert.deepStrictEqual(steps, [
    ['', ''], ['a,b,c', ''], ['a', 'c,b'], ['a,b', 'c'], ['a,b,d', ''], ['a,b,d', ''], [0, 0, true],
  ]);
});

test('fileName pads every part but the year, in local time', async () => {
  const names = await page.evaluate(() => [
    window.core.fileName(new Date(2026, 2, 5, 9, 4, 7)),
    window.core.fileName(new Date(2031, 11, 31, 23, 59, 58)),
    window.core.fileName(new Date(999, 0, 1, 0, 0, 0)),
  ]);
  assert.deepStrictEqual(names, ['Kelvo 2026-03-05 09-04-07', 'Kelvo 2031-12-31 23-59-58', 'Kelvo 999-01-01 00-00-00']);
});

test('trace outlines each shape as a closed path, on a context or a Path2D', async () => {
  const hits = await page.evaluate(() => {
    const c = document.createElement('canvas').getContext('2d');
    const at = (s, x, y) => { window.core.trace(c, s); return c.isPointInPath(x, y); };
    const path = new Path2D();
    window.core.trace(path, { shape: 'free', points: [{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 0, y: 20 }] });
    c.beginPath(); c.rect(0, 0, 1, 1); // a stale path must be replaced, not extended
    return [
      at({ shape: 'ellipse', x: 0, y: 0, w: 40, h: 20 }, 20, 10), at({ shape: 'ellipse', x: 0, y: 0, w: 40, h: 20 }, 2, 2),
      at({ shape: 'rect', x: 10, y: 10, w: 5, h: 5 }, 12, 12), at({ shape: 'rect', x: 10, y: 10, w: 5, h: 5 }, 0.5, 0.5),
      at({ shape: 'full', x: 0, y: 0, w: 30, h: 30 }, 29, 29),
      at({ shape: 'points', points: [{ x: 0, y: 0 }, { x: 20, y: 0 }, { x: 0, y: 20 }] }, 15, 15),
      c.isPointInPath(path, 4, 4),
    ];
  });
  assert.deepStrictEqual(hits, [true, false, true, false, true, false, true]);
});

test('Core bundles the named exports', async () => {
  const missing = await page.evaluate(() => Object.keys(window.core)
    .filter((k) => k !== 'Core' && window.core.Core[k] !== window.core[k]));
  assert.deepStrictEqual(missing, []);
});
