// The editor from the keyboard alone: arrows move and resize the selection exactly, Enter
// copies, and every bar button is a named Tab stop with a focus ring.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, selection, callNames, pictureByte } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

async function editor() {
  const page = await openEditor(browser, server.origin);
  await startShot(page, { id: 1, width: 1200, height: 900 });
  return page;
}
const press = async (page, key, times = 1) => { for (let i = 0; i < times; i++) await page.keyboard.press(key); };

test('arrows move the selection by 1 px, Shift by 10, Alt resizes from the bottom-right; edges stop them', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 }); // picture 150,150 300x225
  const cases = [
    { keys: [['ArrowRight', 3], ['ArrowUp', 1]], want: { x: 153, y: 149, w: 300, h: 225 } },
    { keys: [['Shift+ArrowLeft', 2], ['Shift+ArrowDown', 1]], want: { x: 133, y: 159, w: 300, h: 225 } },
    { keys: [['Alt+ArrowRight', 4], ['Alt+ArrowUp', 5]], want: { x: 133, y: 159, w: 304, h: 220 } },
    { keys: [['Alt+Shift+ArrowLeft', 1]], want: { x: 133, y: 159, w: 294, h: 220 } },
    { keys: [['Shift+ArrowLeft', 20]], want: { x: 0, y: 159, w: 294, h: 220 } }, // stops at the left edge
    { keys: [['Alt+Shift+ArrowLeft', 40]], want: { x: 0, y: 159, w: 4, h: 220 } }, // never under 4 px
  ];
  for (const c of cases) {
    for (const [key, n] of c.keys) await press(page, key, n);
    assert.deepEqual(await selection(page), { shape: 'rect', ...c.want }, JSON.stringify(c.keys));
  }
  await page.context().close();
});

test('keyboard only: arrows make a box from the whole picture, Enter copies exactly that box', async () => {
  const page = await editor();
  await press(page, 'Alt+Shift+ArrowLeft', 100); // 1200 → 200 wide
  await press(page, 'Alt+Shift+ArrowUp', 85); // 900 → 50 high
  await press(page, 'Alt+ArrowLeft', 3);
  await press(page, 'Shift+ArrowRight', 2);
  await press(page, 'ArrowDown', 7);
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'copy_area'));
  const out = await page.evaluate(() => ({
    sel: window.__calls.find((x) => x.name === 'remember_selection').args.selection,
    area: window.__calls.find((x) => x.name === 'copy_area').args.area,
  }));
  assert.deepEqual(out.sel, { shape: 'rect', x: 20, y: 7, w: 197, h: 50 });
  assert.deepEqual(out.area, { shot: 1, x: 20, y: 7, width: 197, height: 50 });
  await page.context().close();
});

test('every bar button is a Tab stop with a name and a focus ring; Enter on a focused button presses it', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.evaluate(() => document.activeElement?.blur());
  const stops = [];
  for (let i = 0; i < 60; i++) {
    await page.keyboard.press('Tab');
    const stop = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || !el.closest('.bar')) return null; // the page itself, between rounds
      const s = getComputedStyle(el);
      return { key: `${el.closest('.bar').id} ${el.getAttribute('aria-label')}`, name: el.getAttribute('aria-label'),
        ring: s.outlineStyle === 'solid' && parseFloat(s.outlineWidth) >= 2 };
    });
    if (!stop) continue;
    if (stops.some((s) => s.key === stop.key)) break;
    stops.push(stop);
  }
  // Disabled buttons (Undo and Redo on a fresh shot, Window without windows) are no stops.
  const buttons = await page.$$eval('.bar button', (bs) => bs.filter((b) => b.checkVisibility() && !b.disabled).length);
  assert.equal(stops.length, buttons, 'every shown button is reached');
  assert.deepEqual(stops.filter((s) => !s.name || !s.ring), [], 'each has a name and a ring');
  assert.deepEqual(stops.slice(0, 2).map((s) => s.name), ['Rectangle', 'Ellipse']);
  assert.ok(stops.some((s) => s.name === 'Pixelate') && stops.some((s) => s.name === 'Copy (Ctrl+C)'));

  // Enter on the focused Undo button undoes rather than copying.
  await page.locator('#tools button[aria-label="Pen"]').click();
  await page.mouse.click(150, 150);
  await page.locator('#tools button[aria-label="Undo (Ctrl+Z)"]').focus();
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.keyboard.press('Enter');
  assert.equal(await page.locator('#tools button[aria-label="Undo (Ctrl+Z)"]').isDisabled(), true);
  assert.ok(!(await callNames(page)).includes('copy_shot'));
  await page.context().close();
});

test('a key for every tool, colour and weight, named in its tooltip; "?" and F1 open the key list over the editor', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  const pressed = (name) => page.locator(`#tools button[aria-label="${name}"]`).getAttribute('aria-pressed');
  for (const [key, name] of [['p', 'Pen'], ['Control+3', 'Yellow'], ['Alt+3', 'Thick'], ['x', 'Cover private data'], ['m', 'Move and resize']]) {
    await page.keyboard.press(key);
    assert.equal(await pressed(name), 'true', key);
  }
  // Every button that has a key shows it in its tooltip.
  const tips = await page.locator('#shapes button, #tools button').evaluateAll((bs) => bs.map((b) => [b.getAttribute('aria-label'), b.title]));
  const want = { Pen: 'Pen (P)', Rectangle: 'Rectangle (R)', Orange: 'Orange (Ctrl+1)', Carbon: 'Carbon (Ctrl+7)', Thin: 'Thin (Alt+1)', 'Undo (Ctrl+Z)': 'Undo (Ctrl+Z)', 'Close (Esc)': 'Close (Esc)' };
  for (const [name, tip] of Object.entries(want)) assert.ok(tips.some(([n, t]) => n === name && t === tip), `${name}: ${JSON.stringify(tips.filter(([n]) => n === name))}`);
  assert.ok(tips.some(([n, t]) => n === 'Ellipse' && t === 'Ellipse (2)'), 'the shape bar too');
  const keyless = tips.filter(([, t]) => !/\(.+\)$/.test(t)).map(([n]) => n);
  assert.deepEqual(keyless, ['Window', 'Background'], 'only the card has no key (Window, off here, says why)');

  const list = page.getByRole('dialog', { name: 'Keys' });
  await page.keyboard.press('?');
  assert.ok(await list.isVisible());
  const rows = await list.locator('.key-row').evaluateAll((rs) => rs.map((r) => `${r.children[0].textContent} = ${r.children[1].textContent}`));
  for (const r of ['P = Pen', 'Ctrl+1 = Orange', 'Alt+3 = Thick', 'Ctrl+Z = Undo', '1 = Rectangle', '? F1 = Show the keys', 'Alt+←↑→↓ = Resize the selection from its bottom-right corner']) {
    assert.ok(rows.includes(r), `${r} in ${JSON.stringify(rows)}`);
  }
  // Its box sits over the middle of the editor.
  const b = await list.boundingBox();
  assert.ok(Math.abs(b.x + b.width / 2 - 400) <= 1 && Math.abs(b.y + b.height / 2 - 300) <= 1, JSON.stringify(b));
  // Escape puts it away and nothing else; F1 brings it back, "?" puts it away.
  await page.keyboard.press('Escape');
  assert.equal(await list.isVisible(), false);
  assert.ok(!(await callNames(page)).includes('close_overlays'));
  assert.equal(await page.locator('#tools').isVisible(), true);
  await page.keyboard.press('F1');
  assert.ok(await list.isVisible());
  await page.keyboard.press('?');
  assert.equal(await list.isVisible(), false);
  await page.context().close();
});

test('without a selection the arrows start from the last box the user drew, in this shot and the next', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 }); // picture 150,150 300x225
  await page.keyboard.press('2'); // another shape: the selection goes
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await selection(page), { shape: 'rect', x: 151, y: 150, w: 300, h: 225 });

  await startShot(page, { id: 2, width: 1200, height: 900 });
  await page.keyboard.press('Alt+ArrowDown');
  assert.deepEqual(await selection(page), { shape: 'rect', x: 151, y: 150, w: 300, h: 226 });
  // A shot of a smaller monitor it does not fit starts from the whole picture again.
  await startShot(page, { id: 3, width: 400, height: 300 });
  await page.keyboard.press('Alt+ArrowUp');
  assert.deepEqual(await selection(page), { shape: 'rect', x: 0, y: 0, w: 400, h: 299 });
  await page.context().close();
});

test('a screen reader entering the editor lands on the editor itself, named and described', async () => {
  const page = await editor();
  const cdp = await page.context().newCDPSession(page);
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  // The document itself counts as focused too, as the frame around whatever has the focus.
  const focused = nodes.filter((n) => n.role?.value !== 'RootWebArea' && n.properties?.some((p) => p.name === 'focused' && p.value.value));
  assert.deepEqual(focused.map((n) => [n.role.value, n.name.value]), [['application', 'Screenshot editor']]);
  assert.ok(focused[0].description?.value, 'its description says what to do');
  // Keys still reach the editor from there: Escape ends the shot.
  await page.keyboard.press('Escape');
  assert.ok((await callNames(page)).includes('close_overlays'));
  await cdp.detach();
  await page.context().close();
});
