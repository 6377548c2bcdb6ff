// The editor on narrow monitors (a 1024 px monitor at scale 2 gives a 512 px page): bars stay
// on one row or wrap by whole groups, and nothing the user needs is covered or cut off.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, box } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const intersects = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

function assertInside(r, page, margin, what) {
  assert.ok(r.x >= margin - 0.5 && r.x + r.width <= page.width - margin + 0.5, `${what} ${JSON.stringify(r)} within ${margin} px of the sides`);
  assert.ok(r.y >= 0 && r.y + r.height <= page.height, `${what} ${JSON.stringify(r)} inside the page`);
}

// The rows that the elements matching `selector` are on, told apart by their middles: the
// buttons of a row share the middle even where their heights differ.
const rows = (page, selector) => page.$$eval(selector, (els) => [...new Set(els.filter((e) => e.checkVisibility()).map((e) => {
  const r = e.getBoundingClientRect();
  return Math.round(r.top + r.height / 2);
}))]);

async function editorAt(width, height) {
  const page = await openEditor(browser, server.origin, { viewport: { width, height } });
  await startShot(page, { id: 1, width: width * 2, height: height * 2 }); // a scale-2 monitor
  return page;
}

// 360 to 800 are narrow monitors; 1280 checks that a wide page keeps the full look.
for (const [width, height] of [[360, 270], [512, 384], [640, 480], [800, 600], [1280, 800]]) {
  test(`a ${width} px page: one-row shape bar clear of the hint, tool bar, size label and panel inside the page`, async () => {
    const page = await editorAt(width, height);
    const size = { width, height };

    const shapes = await box(page, '#shapes');
    const hint = await box(page, '#hint');
    assert.equal((await rows(page, '#shapes button')).length, 1, 'the shape bar is one row');
    assertInside(shapes, size, 8, 'shape bar');
    assertInside(hint, size, 16, 'hint');
    assert.ok(!intersects(shapes, hint), 'the shape bar does not cover the hint');
    assert.ok(hint.y >= shapes.y + shapes.height, 'the hint is below the shape bar');

    // A selection near the bottom: the tool bar goes above it, over where the label would be.
    await drag(page, { x: width * 0.3, y: height * 0.6 }, { x: width * 0.5, y: height * 0.92 });
    const tools = await box(page, '#tools');
    const label = await box(page, '#size');
    assertInside(tools, size, 8, 'tool bar');
    assertInside(label, size, 0, 'size label');
    assert.ok(!intersects(tools, label), 'the tool bar does not cover the size label');
    for (const group of ['tools', 'colours', 'weights', 'history', 'output']) {
      assert.equal((await rows(page, `#tools [data-group="${group}"] > button`)).length, 1, `the ${group} group is on one row`);
    }

    await page.locator('#tools button[aria-label="Background"]').click();
    const panel = await box(page, '#panel');
    assertInside(panel, size, 8, 'panel');
    assert.ok(panel.y >= 8 && panel.y + panel.height <= height - 8);
    assert.ok(!intersects(panel, await box(page, '#tools')), 'the panel does not cover the tool bar');

    await page.evaluate(() => {
      window.__answers.copy_shot = window.__answers.copy_area = { error: 'Cannot save /home/someone/Pictures/Kelvo/Kelvo 2026-12-14 16-44-45.png: Permission denied' };
    });
    await page.keyboard.press('Control+c');
    await page.waitForSelector('#error', { state: 'visible' });
    assertInside(await box(page, '#error'), size, 16, 'error box');

    if (width === 1280) {
      // Wide: nothing tightened, key caps shown, both bars one row 48 px high, hint at 74 px.
      assert.equal(await page.locator('#shapes').getAttribute('class'), 'bar');
      assert.equal(await page.locator('#tools').getAttribute('class'), 'bar');
      assert.equal(await page.locator('#shapes .keycap').first().isVisible(), true);
      assert.deepEqual([shapes.height, tools.height, hint.y], [48, 48, 74]);
      // A long error uses the page's width (at most the page less 32 px), not half of it.
      assert.ok((await box(page, '#error')).width > width / 2);
    }
    await page.context().close();
  });
}

test('the bars fit again when the page changes width', async () => {
  const page = await editorAt(1280, 800);
  await drag(page, { x: 300, y: 200 }, { x: 700, y: 500 });
  assert.equal((await rows(page, '#tools button')).length, 1);
  await page.setViewportSize({ width: 512, height: 384 });
  await page.waitForFunction(() => document.querySelector('#shapes').dataset.fitRoom === '496');
  assert.equal((await rows(page, '#shapes button')).length, 1);
  assert.equal((await rows(page, '#tools button')).length, 3);
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.waitForFunction(() => document.querySelector('#tools').dataset.fitRoom === '1264');
  assert.equal(await page.locator('#tools').getAttribute('class'), 'bar');
  assert.equal((await rows(page, '#tools button')).length, 1);
  await page.context().close();
});

test('a page too narrow for the shape bar scrolls it sideways rather than wrapping', async () => {
  const page = await editorAt(280, 210);
  assert.equal((await rows(page, '#shapes button')).length, 1);
  const bar = await page.locator('#shapes').evaluate((el) => ({ scroll: el.scrollWidth > el.clientWidth, overflow: getComputedStyle(el).overflowX }));
  assert.deepEqual(bar, { scroll: true, overflow: 'auto' });
  assertInside(await box(page, '#shapes'), { width: 280, height: 210 }, 8, 'shape bar');
  await page.context().close();
});

test('size label placement: kept inside the page, moved off a tool bar that covers it', async () => {
  const page = await openEditor(browser, server.origin);
  const got = await page.evaluate(async () => {
    const { placeSizeLabel } = await import('/editor/bars.js');
    const page = { width: 512, height: 384 };
    const label = { width: 80, height: 22 };
    const bar = { left: 8, top: 200, width: 496, height: 80 };
    return {
      plain: placeSizeLabel({ x: 100, y: 400, w: 50, h: 50 }, 2, page, label, null),
      top: placeSizeLabel({ x: 100, y: 0, w: 50, h: 50 }, 2, page, label, null),
      rightEdge: placeSizeLabel({ x: 1000, y: 400, w: 24, h: 50 }, 2, page, label, null),
      clearOfBar: placeSizeLabel({ x: 100, y: 400, w: 50, h: 50 }, 2, page, label, { ...bar, top: 60 }),
      aboveBar: placeSizeLabel({ x: 100, y: 580, w: 50, h: 50 }, 2, page, label, bar),
      belowBar: placeSizeLabel({ x: 100, y: 200, w: 50, h: 50 }, 2, page, label, { ...bar, top: 10 }),
    };
  });
  assert.deepEqual(got.plain, { left: 50, top: 172 });
  assert.deepEqual(got.top, { left: 50, top: 4 });
  assert.deepEqual(got.rightEdge, { left: 428, top: 172 }); // 4 px inside the right edge
  assert.deepEqual(got.clearOfBar, { left: 50, top: 172 });
  assert.deepEqual(got.aboveBar, { left: 50, top: 172 }); // 6 px above the bar
  assert.deepEqual(got.belowBar, { left: 50, top: 96 }); // no room above: 6 px below it
  await page.context().close();
});
