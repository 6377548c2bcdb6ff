// One state style for every control: a pressed button under the pointer stays pressed, swatches
// keep their colour, focus rings follow the controls' corners (tabs and sliders too), and the
// magnifier's grid sits in the middle of its box.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage, useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, box } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const ACCENT = 'rgb(242, 106, 46)';
const look = (locator) => locator.evaluate((el) => {
  const s = getComputedStyle(el);
  return { background: s.backgroundColor, opacity: s.opacity, radius: s.borderTopLeftRadius, outline: s.outlineStyle };
});

test('the chosen tool under the pointer looks pressed, and a swatch keeps its colour', async () => {
  const page = await openEditor(browser, server.origin);
  await startShot(page, { id: 1, width: 800, height: 600 });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  const move = page.locator('#tools button[aria-label="Move and resize"]');
  await move.hover();
  assert.deepEqual(await look(move).then(({ background, opacity }) => [background, opacity]), [ACCENT, '1']);
  for (const name of ['Orange', 'Blue']) { // pressed, and not
    const swatch = page.locator(`#tools button[aria-label="${name}"]`);
    const before = (await look(swatch)).background;
    await swatch.hover();
    assert.equal((await look(swatch)).background, before, name);
  }
  await page.context().close();
});

test('the slider and the tabs show the same rounded ring as every other control', async () => {
  const page = await openEditor(browser, server.origin);
  await startShot(page, { id: 1, width: 800, height: 600 });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.locator('#tools button[aria-label="Background"]').click();
  await page.locator('#bg-size').focus();
  await page.keyboard.press('Tab'); // onto the slider, by the keyboard
  const slider = await look(page.locator('#bg-padding'));
  assert.deepEqual([slider.outline, slider.radius], ['solid', '8px']);
  await page.context().close();

  const app = await openPage(browser, server.origin, 'index.html', { answers: { get_state: {
    settings: { notifications: true, keepSelection: false, captureCursor: false, folder: '', shotEnabled: true, shotKey: 'Alt+Shift+X',
      fullEnabled: true, fullKey: 'Shift+PrintScreen', format: 'png', quality: 90 },
    autostart: false, shotOk: true, fullOk: true, version: '0.1.0', folder: '/tmp' } } });
  await app.click('#show-options');
  const tab = app.getByRole('tab', { name: 'General' });
  await tab.focus();
  await app.keyboard.press('ArrowRight');
  await app.keyboard.press('ArrowLeft');
  const focused = await app.evaluate(() => document.activeElement.getAttribute('role'));
  assert.equal(focused, 'tab');
  const ring = await app.evaluate(() => {
    const s = getComputedStyle(document.activeElement);
    return [s.outlineStyle, s.borderTopLeftRadius];
  });
  assert.deepEqual(ring, ['solid', '8px']);
  await app.context().close();
});

test('the magnifier\'s grid is centred in its box, however wide its line of text', async () => {
  const page = await openEditor(browser, server.origin);
  await startShot(page, { id: 1, width: 1200, height: 900 });
  await page.mouse.move(700, 500); // picture 1050, 750: a long line of text
  const outer = await box(page, '#loupe');
  const grid = await box(page, '#loupe canvas');
  assert.ok(outer.width > grid.width + 8, 'the text is wider than the grid here');
  assert.ok(Math.abs(grid.x + grid.width / 2 - (outer.x + outer.width / 2)) <= 0.5, JSON.stringify({ outer, grid }));
  await page.context().close();
});
