// The background card shows live around the selection, as a copy makes it, and the bar names it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, copy } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

let nextId = 1;
async function editor(background) {
  const storage = background ? { background: JSON.stringify(background) } : undefined;
  const page = await openEditor(browser, server.origin, { viewport: { width: 1280, height: 800 }, storage });
  await startShot(page, { id: nextId++, width: 1280, height: 800 });
  return page;
}

// Pixels of the top surface along row y from x0 to x1, after the next frame.
const topRow = (page, y, x0, x1) => page.evaluate(async ({ y, x0, x1 }) => {
  await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
  const d = document.getElementById('top').getContext('2d').getImageData(x0, y, x1 - x0, 1).data;
  const out = [];
  for (let i = 0; i < d.length; i += 4) out.push([d[i], d[i + 1], d[i + 2], d[i + 3]]);
  return out;
}, { y, x0, x1 });

const ORANGE = [0xF2, 0x6A, 0x2E, 255];
const cardName = (page) => page.locator('#tools [data-act="background"] .live-word').evaluate((w) => (w.hidden ? '' : w.textContent));

test('an orange card shows around the selection exactly as wide as the copy, and the bar names it', async () => {
  const page = await editor({ color: 'orange', size: 'original', padding: 6, rounded: false, shadow: false, signature: false });
  await drag(page, { x: 400, y: 300 }, { x: 800, y: 500 });
  const row = await topRow(page, 400, 340, 860);
  const orange = row.map((px, i) => (px.join() === ORANGE.join() ? 340 + i : null)).filter((x) => x !== null);
  // 400 × 200 with 6 % of the longer side around it: 24 px on each side.
  assert.deepEqual([orange[0], orange.at(-1)], [376, 823]);
  assert.deepEqual(row[0], [0, 0, 0, 128], 'darkened outside the card');
  assert.equal(row[400 - 340 + 10][3], 0, 'the selection itself stays clear');
  assert.equal(await cardName(page), 'Orange');

  const out = await copy(page, { bytes: false });
  assert.deepEqual(out.headers, { 'x-width': String(823 - 376 + 1), 'x-height': '248' });
  await page.context().close();
});

test('a plain output shows no card and no name; a fixed size shows the card it scales into', async () => {
  const page = await editor({ color: 'none', size: 'original', padding: 6 });
  await drag(page, { x: 400, y: 300 }, { x: 800, y: 500 });
  let row = await topRow(page, 400, 370, 380);
  assert.ok(row.every((px) => px.join() === '0,0,0,128'), 'only the darkening next to the selection');
  assert.equal(await cardName(page), '');
  await page.context().close();

  // Square 1080: 400 × 200 scales to 950 wide (1080 less 65 px on each side), a factor of 2.375;
  // on screen the card is 1080 / 2.375 ≈ 454.7 px wide, centred on the selection: 372.6 to 827.4.
  const square = await editor({ color: 'carbon', size: '1080x1080', padding: 6, rounded: false, shadow: false, signature: false });
  await drag(square, { x: 400, y: 300 }, { x: 800, y: 500 });
  row = await topRow(square, 400, 300, 900);
  const carbon = row.map((px, i) => (px.join() === '23,23,23,255' ? 300 + i : null)).filter((x) => x !== null);
  assert.deepEqual([carbon[0], carbon.at(-1)], [373, 826]);
  assert.equal(await cardName(square), 'Carbon · Square 1080 × 1080');
  await square.context().close();
});

test('a transparent card shows as a checkerboard and its shadow and signature are off', async () => {
  const page = await editor({ color: 'none', size: '1080x1920', padding: 6, rounded: true, shadow: true, signature: true });
  await drag(page, { x: 500, y: 200 }, { x: 700, y: 400 });
  // 200 × 200 into 1080 × 1920: 950 wide, so the card is 1080 / 4.75 ≈ 227 px wide on screen.
  const row = await topRow(page, 300, 487, 494); // left of the handle at 496
  const checks = new Set(row.map((px) => px.join()));
  assert.ok([...checks].every((c) => c === '44,43,40,255' || c === '37,36,33,255'), [...checks].join(' '));
  assert.equal(await cardName(page), 'Story 1080 × 1920');

  await page.locator('#tools [data-act="background"]').click();
  const boxes = await page.evaluate(() => [...document.querySelectorAll('#panel .check input')].map((b) => b.disabled));
  assert.deepEqual(boxes, [false, true, true], 'rounded corners stay; shadow and signature are off');
  // Choosing a colour turns them on again, and the card around the selection takes it.
  await page.locator('#panel input[value="orange"]').check();
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#panel .check input')].map((b) => b.disabled)), [false, false, false]);
  const face = (await topRow(page, 300, 488, 489))[0]; // the shadow reaches out faintly this far
  assert.ok(face.every((c, i) => Math.abs(c - ORANGE[i]) <= 3), face.join());
  assert.equal(await cardName(page), 'Orange · Story 1080 × 1920');
  await page.context().close();
});

test('the tool bar goes below the card, not onto it', async () => {
  const page = await editor({ color: 'orange', size: 'original', padding: 10, rounded: false, shadow: false, signature: false });
  await drag(page, { x: 400, y: 200 }, { x: 800, y: 400 }); // 40 px of card on each side
  const b = await page.locator('#tools').boundingBox();
  assert.equal(b.y, 400 + 40 + 10);
  await page.context().close();
});
