import { test } from 'node:test';
import assert from 'node:assert/strict';
import { controls, tabStops } from './lib/accessibility.mjs';
import { openPage, useBrowser } from './lib/browser.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const open = (answers = { get_state: { version: '0.1.0' } }) =>
  openPage(browser, server.origin, 'about.html', { answers, label: 'about', viewport: { width: 380, height: 400 } });
const calls = (page) => page.evaluate(() => window.__calls.map((c) => [c.name, c.args]));

test('the version line shows the reported version exactly', async () => {
  for (const [answer, shown] of [
    [{ version: '0.1.0' }, 'Version 0.1.0'],
    [{ version: '2.0.0-beta+7' }, 'Version 2.0.0-beta+7'],
    [{ error: 'unknown path' }, ''],
  ]) {
    const page = await open({ get_state: answer });
    await page.waitForFunction(() => window.__calls.length > 0);
    await page.evaluate(() => new Promise((r) => setTimeout(r, 20)));
    assert.equal(await page.textContent('#version'), shown);
    assert.deepEqual(page.__errors, undefined);
    await page.context().close();
  }
});

test('link buttons open their link by name and failures change nothing', async () => {
  const page = await open({ get_state: { version: '0.1.0' }, open_link: { error: 'No browser found' } });
  await page.getByRole('button', { name: 'Terms of use' }).click();
  await page.getByRole('button', { name: 'maelwick.example' }).click();
  const before = await page.textContent('main');
  assert.deepEqual((await calls(page)).filter(([n]) => n === 'open_link'),
    [['open_link', { which: 'terms' }], ['open_link', { which: 'site' }]]);
  assert.equal(await page.textContent('main'), before);
  assert.equal(page.__errors, undefined);
  await page.context().close();
});

test('OK and Escape hide the window, also while a link has focus', async () => {
  const page = await open();
  await page.getByRole('button', { name: 'OK' }).click();
  await page.getByRole('button', { name: 'Terms of use' }).focus();
  await page.keyboard.press('Escape');
  await page.locator('body').click({ position: { x: 5, y: 5 } });
  await page.keyboard.press('Escape');
  const names = (await calls(page)).map(([n]) => n);
  assert.deepEqual(names.filter((n) => n !== 'get_state'), ['hide_window', 'hide_window', 'hide_window']);
  await page.context().close();
});

test('every control has an English name in the accessibility tree and a focus ring', async () => {
  const page = await open();
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  assert.deepEqual(await controls(page),
    [['button', 'Terms of use', ''], ['button', 'maelwick.example', ''], ['button', 'OK', '']]);
  const stops = await tabStops(page);
  assert.deepEqual(stops.map((s) => [s.key, s.ring]), [['terms', true], ['site', true], ['ok', true]]);
  await page.context().close();
});
