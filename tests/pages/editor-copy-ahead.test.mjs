// The editor tells the program which plain area a copy would take once the selection settles
// ("prepare_area"), so the program can encode it before the copy; null when a copy would not be
// plain. The page's clock is faked: the test decides when a selection has settled.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, copy, prepared } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

// 1200 by 900 in an 800 by 600 viewport: one screen pixel is 1.5 picture pixels.
const BIG = { width: 1200, height: 900 };
const SETTLED = 100;
let nextId = 1;

async function editorOnFakeClock({ storage, shot } = {}) {
  const page = await openEditor(browser, server.origin, { storage });
  await page.clock.install();
  await page.clock.pauseAt(Date.now() + 1000); // timers fire only as the test runs the clock
  const id = nextId++;
  await startShot(page, { id, ...BIG, ...shot });
  return { page, id };
}

test('the settled plain area is told once: the whole picture at first, then each selection after its drag or keys', async () => {
  const { page, id } = await editorOnFakeClock();
  assert.deepEqual(await prepared(page), [], 'not before the page has settled');
  await page.clock.runFor(SETTLED);
  const whole = { shot: id, x: 0, y: 0, width: 1200, height: 900 };
  assert.deepEqual(await prepared(page), [whole]);

  // Nothing while the pointer is held, however long; the area once it is let go.
  await page.mouse.move(100, 100);
  await page.mouse.down();
  await page.mouse.move(300, 250, { steps: 4 });
  await page.clock.runFor(1000);
  assert.deepEqual(await prepared(page), [whole]);
  await page.mouse.up();
  await page.clock.runFor(SETTLED);
  const box = { shot: id, x: 150, y: 150, width: 300, height: 225 };
  assert.deepEqual(await prepared(page), [whole, box]);

  // Keys in a row: one hint, for where the selection stopped; the same area again: none.
  for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowLeft');
  await page.keyboard.press('ArrowRight');
  await page.clock.runFor(SETTLED);
  const moved = { ...box, x: 153 };
  assert.deepEqual(await prepared(page), [whole, box, moved]);
  await page.mouse.move(400, 400, { steps: 3 });
  await page.clock.runFor(SETTLED);
  assert.deepEqual(await prepared(page), [whole, box, moved]);

  // The copy asks for exactly the area told.
  const out = await copy(page, { bytes: false });
  assert.deepEqual(out.area, moved);

  // A mark: the copy is no longer plain, and what was prepared is to be dropped.
  await page.locator('#tools button[aria-label="Line"]').click();
  await drag(page, { x: 120, y: 120 }, { x: 250, y: 120 });
  await page.clock.runFor(SETTLED);
  assert.deepEqual((await prepared(page)).at(-1), null);
  await page.context().close();
});

test('nothing is told for a copy that would not be plain, nor by an editor whose selection another took', async () => {
  const cases = [
    { name: 'ellipse', key: '2', drag: true, want: [null] },
    { name: 'a card', storage: { background: '{"color":"carbon","padding":3}' }, drag: true, want: [] },
    { name: 'fractional kept selection', shot: { previous: { shape: 'rect', x: 10.5, y: 20, w: 100, h: 80 } }, want: [] },
    { name: 'claimed by another editor', claim: true, want: [] },
  ];
  for (const c of cases) {
    const { page } = await editorOnFakeClock(c);
    await page.clock.runFor(SETTLED);
    if (c.claim) {
      // This editor's own selection first, so that losing it would change the area.
      await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
      await page.clock.runFor(SETTLED);
    }
    const before = (await prepared(page)).length;
    if (c.key) await page.keyboard.press(c.key);
    if (c.drag) await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
    if (c.claim) await page.evaluate(() => window.__fire('claim', 'overlay-1'));
    await page.clock.runFor(SETTLED);
    assert.deepEqual((await prepared(page)).slice(before), c.want, c.name);
    await page.context().close();
  }
});
