// The editor's bars and panel: where they go, what they show, and the background panel's fields.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, box, visible } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

let nextId = 1;
async function editor({ width = 1280, height = 800, storage } = {}) {
  const page = await openEditor(browser, server.origin, { viewport: { width, height }, storage });
  await startShot(page, { id: nextId++, width, height });
  return page;
}

test('placement rules for the tool bar and the panel', async () => {
  const page = await openEditor(browser, server.origin);
  const got = await page.evaluate(async () => {
    const { placeToolbar, placePanel } = await import('/editor/bars.js');
    const page = { width: 1280, height: 800 };
    const bar = { width: 900, height: 46 };
    const at = (b, unit = 1) => placeToolbar(b, unit, page, bar);
    return {
      below: at({ x: 100, y: 100, w: 1000, h: 300 }),
      nearBottom: at({ x: 100, y: 600, w: 1000, h: 190 }),
      filling: at({ x: 0, y: 0, w: 1280, h: 800 }),
      narrowLeft: at({ x: 0, y: 100, w: 50, h: 50 }),
      scaled: at({ x: 150, y: 150, w: 1500, h: 300 }, 1.5),
      panelAbove: placePanel({ ...bar, x: 200, top: 600 }, page, { width: 292, height: 500 }),
      panelBelow: placePanel({ ...bar, x: 200, top: 100 }, page, { width: 292, height: 500 }),
      noRoom: placePanel({ ...bar, x: 200, top: 400 }, page, { width: 292, height: 500 }),
      tooTall: placePanel({ ...bar, x: 200, top: 400 }, page, { width: 292, height: 740 }),
      rightEdge: placePanel({ ...bar, x: 372, top: 400 }, { width: 1000, height: 800 }, { width: 292, height: 100 }),
    };
  });
  assert.deepEqual(got.below, { x: 200, y: 410, left: 200, top: 410 });
  assert.deepEqual(got.nearBottom, { x: 200, y: 544, left: 200, top: 544 }); // 10 px above
  assert.deepEqual(got.filling, { x: 372, y: 742, left: 372, top: 742 }); // inside, 12 px above the bottom
  assert.equal(got.narrowLeft.left, 8);
  assert.deepEqual(got.scaled, { x: 200, y: 310, left: 200, top: 310 });
  assert.deepEqual(got.panelAbove, { barTop: 600, top: 92, left: 808 });
  assert.deepEqual(got.panelBelow, { barTop: 100, top: 154, left: 808 });
  assert.deepEqual(got.noRoom, { barTop: 746, top: 238, left: 808 }); // bar 8 px above the bottom
  assert.deepEqual(got.tooTall, { barTop: 746, top: 8, left: 808 }); // never above 8 px
  assert.equal(got.rightEdge.left, 700); // 8 px inside the page
  await page.context().close();
});

test('the tool bar follows the selection: below, above near the bottom, inside when full, 8 px from the left', async () => {
  const page = await editor();
  const bar = () => box(page, '#tools');

  await drag(page, { x: 300, y: 100 }, { x: 1180, y: 300 });
  let b = await bar();
  assert.equal(b.y, 310);
  assert.equal(b.x + b.width, 1180);

  await drag(page, { x: 100, y: 600 }, { x: 1100, y: 790 });
  b = await bar();
  assert.equal(b.y, 600 - b.height - 10);

  await page.keyboard.press('5');
  b = await bar();
  assert.equal(b.y, 800 - b.height - 12);
  assert.equal(b.x, 1280 - b.width - 8);

  await page.keyboard.press('1');
  await drag(page, { x: 0, y: 100 }, { x: 50, y: 150 });
  assert.equal((await bar()).x, 8);
  await page.context().close();
});

test('with no room above or below, the bar goes to the bottom and the panel sits on it', async () => {
  const page = await editor({ width: 1280, height: 600 });
  await drag(page, { x: 100, y: 250 }, { x: 1100, y: 300 });
  await page.locator('#tools button[aria-label="Background"]').click();
  const b = await box(page, '#tools');
  const p = await box(page, '#panel');
  assert.equal(b.y, 600 - b.height - 8);
  assert.equal(p.y, Math.max(b.y - p.height - 8, 8));
  assert.equal(p.x + p.width, b.x + b.width);
  assert.ok(p.height <= 600 - b.height - 24);
  await page.context().close();
});

test('size label: from the press on, 4 px from the top at the top edge', async () => {
  const page = await editor();
  const label = () => page.locator('#size').textContent();
  await page.mouse.move(500, 500);
  await page.mouse.down();
  assert.equal(await label(), '0 × 0');
  assert.equal(await visible(page, '#shapes'), false, 'no shape bar while dragging');
  await page.mouse.move(502, 501);
  assert.equal(await label(), '2 × 1');
  await page.mouse.move(700, 650);
  const l = await box(page, '#size');
  assert.deepEqual([l.x, l.y], [500, 472]);
  await page.mouse.up();
  assert.equal(await label(), '200 × 150');

  await drag(page, { x: 100, y: 0 }, { x: 300, y: 100 });
  assert.equal((await box(page, '#size')).y, 4);
  await page.context().close();
});

test('the hint follows the shape and hides while a selection exists', async () => {
  const page = await editor();
  const hint = () => page.locator('#hint').textContent();
  assert.equal(await hint(), 'Drag to mark an area. Click once for the whole screen.');
  await page.keyboard.press('4');
  assert.equal(await hint(), 'Click point by point. Press Enter or click the first point to finish.');
  await page.keyboard.press('5');
  assert.equal(await visible(page, '#hint'), false);
  await page.evaluate(() => window.__fire('claim', 'overlay-3'));
  assert.equal(await visible(page, '#hint'), true);
  assert.equal(await hint(), 'Click the screen you want.');
  await page.context().close();
});

// Reads one pixel of the preview, in the top padding of a landscape picture's card.
const previewTop = (page) => page.locator('#panel canvas').evaluate((c) => [...c.getContext('2d').getImageData(130, 31, 1, 1).data]);

test('first opening of the panel shows a carbon card without storing it; a change stores the whole record', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  const bgButton = page.locator('#tools button[aria-label="Background"]');
  assert.equal(await bgButton.getAttribute('aria-pressed'), 'false');
  await bgButton.click();
  assert.equal(await page.locator('input[name="bg-color"][value="carbon"]').isChecked(), true);
  assert.equal(await bgButton.getAttribute('aria-pressed'), 'true');
  assert.deepEqual(await previewTop(page), [23, 23, 23, 255]);
  assert.equal(await page.evaluate(() => localStorage.getItem('background')), null);

  await bgButton.click(); // closing without a change keeps carbon, still unstored
  assert.equal(await visible(page, '#panel'), false);
  assert.equal(await bgButton.getAttribute('aria-pressed'), 'true');
  await bgButton.click();
  assert.equal(await page.locator('input[name="bg-color"][value="carbon"]').isChecked(), true);

  await page.locator('input[name="bg-color"][value="orange"]').check();
  assert.deepEqual(await previewTop(page), [242, 106, 46, 255]);
  await page.locator('#bg-size').selectOption('1080x1350');
  await page.locator('#bg-padding').fill('12');
  await page.getByLabel('maelwick signature').check();
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('background'))), {
    color: 'orange', size: '1080x1350', padding: 12, rounded: true, shadow: true, signature: true,
  });

  // The copied picture uses the card: 1080 by 1350.
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'copy_shot'));
  assert.deepEqual(await page.evaluate(() => window.__calls.find((c) => c.name === 'copy_shot').headers), { 'x-width': '1080', 'x-height': '1350' });
  await page.context().close();
});

test('a stored background is used as stored: no carbon for someone who chose none', async () => {
  const page = await editor({ storage: { background: '{"color":"none","padding":3}' } });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.locator('#tools button[aria-label="Background"]').click();
  assert.equal(await page.locator('input[name="bg-color"][value="none"]').isChecked(), true);
  assert.equal(await page.locator('#bg-padding').inputValue(), '3');
  assert.equal(await page.getByLabel('Rounded corners').isChecked(), true);
  assert.equal(await page.locator('#tools button[aria-label="Background"]').getAttribute('aria-pressed'), 'false');
  await page.context().close();
});

const meets = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

test('the bars keep off the picture: the panel goes beside the selection, the shape bar gives way', async () => {
  const page = await editor();
  // A small selection leaves the shape bar where it is.
  await drag(page, { x: 400, y: 300 }, { x: 700, y: 450 });
  assert.equal(await visible(page, '#shapes'), true);

  // The bar is below this one; above the bar the panel would cover it, below there is no room,
  // so it goes to the selection's right.
  await drag(page, { x: 900, y: 520 }, { x: 400, y: 40 }); // pressed off both bars
  assert.equal(await visible(page, '#shapes'), false, 'a selection under the shape bar sends it away');
  await page.locator('#tools button[aria-label="Background"]').click();
  const sel = { x: 400, y: 40, width: 500, height: 480 };
  const p = await box(page, '#panel');
  const b = await box(page, '#tools');
  assert.equal(meets(p, sel), false, JSON.stringify(p));
  assert.equal(meets(p, b), false);
  assert.ok(p.x >= 908, 'right of the selection');
  assert.ok(p.y + p.height <= 792);

  // Near the right edge it goes to the left.
  await page.keyboard.press('Escape');
  await drag(page, { x: 1000, y: 500 }, { x: 500, y: 200 }); // pressed outside the last one
  await page.locator('#tools button[aria-label="Background"]').click();
  const left = await box(page, '#panel');
  assert.equal(meets(left, { x: 500, y: 200, width: 500, height: 300 }), false);
  assert.equal(left.x + left.width, 462, 'clear of the carbon card too, 30 px around the selection');
  await page.context().close();
});
