// Picking a window in the editor: "Window" (key 6) highlights the topmost frozen window under
// the pointer, a click selects it as a rectangle, and without a window list it is disabled.
// The viewport is 800 by 600 and the shots 1200 by 900: one screen pixel is 1.5 picture pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, click, copy, selection, visible, pictureByte } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const BIG = { width: 1200, height: 900 };
// Topmost first: a dialog over a wide window; the bottom of the picture is bare desktop.
const WINDOWS = [{ x: 300, y: 150, w: 600, h: 450 }, { x: 0, y: 0, w: 1200, h: 600 }];
const NO_LIST = 'Windows cannot be picked: the window manager does not list them.';
let nextId = 1;

async function editor(shot = {}, opts = {}) {
  const page = await openEditor(browser, server.origin, opts);
  await startShot(page, { id: nextId++, ...BIG, windows: WINDOWS, windowsError: null, ...shot });
  return page;
}

const windowButton = (page) => page.locator('#shapes button[data-shape="window"]');
const pressed = (page, shape) => page.locator(`#shapes button[data-shape="${shape}"]`).getAttribute('aria-pressed');
const sizeText = async (page) => ((await visible(page, '#size')) ? page.locator('#size').textContent() : null);
// The darkening's alpha on the top surface at a picture pixel: 0 inside the area, about 128 outside.
const shade = (page, x, y) => page.locator('canvas#top').evaluate((c, [x, y]) => c.getContext('2d').getImageData(x, y, 1, 1).data[3], [x, y]);

test('key 6 chooses Window; the hover follows the topmost window under the pointer and leaves bare desktop dark', async () => {
  const page = await editor();
  await page.keyboard.press('6');
  assert.equal(await pressed(page, 'window'), 'true');
  assert.equal(await page.locator('#hint').textContent(), 'Click the window you want.');
  assert.equal(await page.evaluate(() => localStorage.getItem('shape')), '"window"');

  const steps = [
    // Points a few pixels from the edges: the outline is drawn on them.
    { name: 'over the dialog', at: [300, 200], size: '600 × 450', clear: [[305, 155], [894, 594]], dark: [[294, 300], [100, 100]] },
    { name: 'over the window below, beside the dialog', at: [100, 350], size: '1200 × 600', clear: [[100, 100], [1194, 594]], dark: [[100, 606]] },
    { name: 'over bare desktop', at: [100, 500], size: null, clear: [], dark: [[100, 100], [600, 300]] },
  ];
  for (const s of steps) {
    await page.mouse.move(...s.at);
    assert.equal(await sizeText(page), s.size, s.name);
    for (const [x, y] of s.clear) assert.equal(await shade(page, x, y), 0, `${s.name}: ${x},${y} clear`);
    for (const [x, y] of s.dark) assert.ok((await shade(page, x, y)) > 100, `${s.name}: ${x},${y} dark`);
  }
  assert.equal(await visible(page, '#tools'), false, 'hovering selects nothing');
  await page.context().close();
});

test('a click selects the window as a rectangle that then resizes, moves and copies like any rectangle', async () => {
  const page = await editor();
  await page.keyboard.press('6');
  await click(page, 300, 200);
  assert.deepEqual(await selection(page), { shape: 'rect', x: 300, y: 150, w: 600, h: 450 });
  assert.ok(await page.evaluate(() => window.__emitted.some((e) => e.event === 'claim' && e.payload === 'overlay-0')));
  assert.equal(await visible(page, '#tools'), true);

  // The south-east handle sits at picture (900, 600), screen (600, 400).
  await drag(page, { x: 600, y: 400 }, { x: 650, y: 450 });
  assert.deepEqual(await selection(page), { shape: 'rect', x: 300, y: 150, w: 675, h: 525 });
  await drag(page, { x: 400, y: 300 }, { x: 390, y: 290 });
  assert.deepEqual(await selection(page), { shape: 'rect', x: 285, y: 135, w: 675, h: 525 });
  const out = await copy(page);
  assert.deepEqual(out.headers, { 'x-width': '675', 'x-height': '525' });
  for (const [x, y] of [[0, 0], [674, 524]]) {
    for (let c = 0; c < 4; c++) assert.equal(out.bytes[(y * 675 + x) * 4 + c], pictureByte(285 + x, 135 + y, c), `pixel ${x},${y}`);
  }

  // Outside the selection a click picks again: the window below, or nothing on bare desktop.
  await click(page, 100, 300);
  assert.deepEqual(await selection(page), { shape: 'rect', x: 0, y: 0, w: 1200, h: 600 });
  await click(page, 100, 500);
  assert.equal(await visible(page, '#tools'), false);
  await page.context().close();
});

test('without a window list Window is disabled with the reason as its tooltip, and key 6 does nothing', async () => {
  const page = await editor({ windows: null, windowsError: NO_LIST }, { storage: { shape: '"window"' } });
  assert.equal(await windowButton(page).isDisabled(), true);
  assert.equal(await windowButton(page).getAttribute('title'), NO_LIST);
  // The stored choice cannot be used in this shot: rectangles instead, and the choice is kept.
  assert.equal(await pressed(page, 'rect'), 'true');
  await page.keyboard.press('6');
  await windowButton(page).click({ force: true });
  assert.equal(await pressed(page, 'rect'), 'true');
  assert.equal(await page.locator('#hint').textContent(), 'Drag to mark an area. Click once for the whole screen.');
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  assert.deepEqual(await selection(page), { shape: 'rect', x: 150, y: 150, w: 300, h: 225 });
  assert.equal(await page.evaluate(() => localStorage.getItem('shape')), '"window"');

  // The next shot has a list: the button works again, its tooltip is its name and key, and the
  // choice is back.
  await startShot(page, { id: nextId++, ...BIG, windows: WINDOWS, windowsError: null });
  assert.equal(await windowButton(page).isDisabled(), false);
  assert.equal(await windowButton(page).getAttribute('title'), 'Window (6)');
  assert.equal(await pressed(page, 'window'), 'true');
  await page.context().close();
});

test('a shot asked to pick the window under the pointer opens with it selected, on that monitor only', async () => {
  const previous = { shape: 'rect', x: 10, y: 10, w: 100, h: 100 };
  const cases = [
    { name: 'pointer over the dialog', pointer: { x: 450.5, y: 300 }, want: { shape: 'rect', x: 300, y: 150, w: 600, h: 450 } },
    { name: 'pointer on bare desktop', pointer: { x: 10, y: 800 }, want: null },
    { name: 'pointer on another monitor', pointer: null, want: null },
  ];
  for (const c of cases) {
    const page = await editor({ selectWindow: true, pointer: c.pointer, previous }, { storage: { shape: '"ellipse"' } });
    assert.equal(await pressed(page, 'window'), 'true', c.name);
    if (c.want) {
      assert.deepEqual(await selection(page), c.want, c.name);
    } else {
      // Neither a window nor the previous selection: the user picks.
      assert.equal(await visible(page, '#tools'), false, c.name);
      assert.equal(await page.locator('#hint').textContent(), 'Click the window you want.', c.name);
    }
    // Opening with Window is not the user's choice: the stored shape stays, and comes back next shot.
    assert.equal(await page.evaluate(() => localStorage.getItem('shape')), '"ellipse"', c.name);
    await startShot(page, { id: nextId++, ...BIG, windows: WINDOWS, windowsError: null });
    assert.equal(await pressed(page, 'ellipse'), 'true', c.name);
    await page.context().close();
  }

  // Without a list the shot opens as usual, with the previous selection offered.
  const page = await editor({ selectWindow: true, pointer: { x: 450, y: 300 }, previous, windows: null, windowsError: NO_LIST });
  assert.equal(await pressed(page, 'rect'), 'true');
  assert.deepEqual(await selection(page), previous);
  await page.context().close();
});
