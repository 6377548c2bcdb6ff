// The magnifier: where it goes, what it shows, and C copying its colour.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, box, visible } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

test('placement: beside the pointer, flipped at the edges, never over the pointer or off the page', async () => {
  const page = await openEditor(browser, server.origin);
  const got = await page.evaluate(async () => {
    const { placeLoupe } = await import('/editor/loupe.js');
    const size = { width: 120, height: 140 }, pg = { width: 800, height: 600 };
    return [[100, 100], [790, 100], [100, 590], [790, 590], [700, 470]].map(([x, y]) => placeLoupe({ x, y }, size, pg));
  });
  assert.deepEqual(got, [
    { left: 120, top: 120 },
    { left: 650, top: 120 }, // to the left of the pointer at the right edge
    { left: 120, top: 430 }, // above it at the bottom
    { left: 650, top: 430 },
    { left: 560, top: 310 }, // would end 20 px past both edges: flipped in both directions
  ]);
  await page.context().close();
});

test('the loupe shows the pixel under the pointer in picture pixels while selecting, and C copies its colour', async () => {
  const page = await openEditor(browser, server.origin);
  await startShot(page, { id: 1, width: 1200, height: 900 });
  await page.evaluate(() => {
    window.__copied = [];
    Object.defineProperty(navigator, 'clipboard', { value: { writeText: async (t) => { window.__copied.push(t); } } });
    document.execCommand = () => { window.__copied.push(`exec:${document.activeElement.value}`); return true; };
  });
  const text = () => page.locator('#loupe .loupe-text').textContent();
  const pointerOutside = async (x, y) => {
    const b = await box(page, '#loupe');
    return x < b.x || x > b.x + b.width || y < b.y || y > b.y + b.height;
  };

  // The test picture has red = x, green = y (mod 256) and blue 77; screen 101,101 is picture 151.5.
  await page.mouse.move(101, 101);
  assert.equal(await visible(page, '#loupe'), true);
  assert.equal(await text(), '151, 151  #97974D');
  await page.keyboard.press('c');
  assert.equal(String(await page.evaluate(() => window.__copied)).replace('exec:', ''), '#97974D');

  // Near the bottom-right corner it flips and stays on the page, clear of the pointer.
  await page.mouse.move(795, 595);
  assert.equal(await text(), '1192, 892  #A87C4D');
  const b = await box(page, '#loupe');
  assert.ok(b.x >= 0 && b.y >= 0 && b.x + b.width <= 800 && b.y + b.height <= 600, JSON.stringify(b));
  assert.equal(await pointerOutside(795, 595), true);

  // While a handle is dragged it follows; once the selection is made it goes, and C copies nothing.
  await page.mouse.move(100, 100);
  await page.mouse.down();
  await page.mouse.move(300, 250, { steps: 3 });
  assert.equal(await text(), '450, 375  #C2774D');
  assert.equal(await pointerOutside(300, 250), true);
  await page.mouse.up();
  assert.equal(await visible(page, '#loupe'), false);
  await page.mouse.move(200, 200); // inside: a move would drag the selection, no loupe
  assert.equal(await visible(page, '#loupe'), false);
  await page.mouse.move(300, 250);
  await page.mouse.down(); // the south-east handle
  await page.mouse.move(310, 260, { steps: 2 });
  assert.equal(await text(), '465, 390  #D1864D');
  await page.mouse.up();
  await page.evaluate(() => { window.__copied = []; });
  await page.keyboard.press('c');
  assert.deepEqual(await page.evaluate(() => window.__copied), []);
  await page.context().close();
});
