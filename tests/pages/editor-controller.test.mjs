// The editor page's controller, driven through the fake bridge with real pointer and key input.
// The viewport is 800 by 600; most shots are 1200 by 900, so one screen pixel is 1.5 picture pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, click, copy, selection, callNames, pictureByte, visible } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const BIG = { width: 1200, height: 900 };
let nextId = 1;

async function editor(opts = {}) {
  const page = await openEditor(browser, server.origin, opts);
  await startShot(page, { id: nextId++, ...BIG, ...opts.shot });
  return page;
}

const undoDisabled = (page) => page.locator('button[aria-label="Undo (Ctrl+Z)"]').isDisabled();
const redoDisabled = (page) => page.locator('button[aria-label="Redo (Ctrl+Y)"]').isDisabled();
const tool = (page, title) => page.locator(`#tools button[aria-label="${title}"]`).click();

// A deferred answer: the test decides when (and how) the call settles.
async function holdAnswer(page, name) {
  await page.evaluate((n) => {
    window.__held = {};
    window.__answers[n] = () => new Promise((resolve, reject) => { window.__held = { resolve, reject }; });
  }, name);
}

test('load: info, then pixels and state together, paint, then ready; the picture comes back whole', async () => {
  const page = await editor({ shot: { width: 40, height: 30 } });
  assert.deepEqual(await callNames(page), ['shot_info', 'shot_pixels', 'get_state', 'overlay_ready']);

  // A "shot" event for the shot already on show is ignored after asking.
  await page.evaluate(() => { window.__calls.length = 0; window.__fire('shot', null); });
  await page.waitForTimeout(50);
  assert.deepEqual(await callNames(page), ['shot_info']);

  // Copy without a selection copies the whole monitor, remembered first; with nothing drawn the
  // program cuts it from its own picture.
  const out = await copy(page);
  assert.deepEqual(out.order, ['remember_selection', 'copy_area']);
  assert.deepEqual(out.selection, { shape: 'full', x: 0, y: 0, w: 40, h: 30 });
  assert.deepEqual(out.area, { shot: nextId - 1, x: 0, y: 0, width: 40, height: 30 });
  await page.context().close();
});

test('only a whole-pixel rectangle with nothing drawn and no card is left to the program to cut', async () => {
  const cases = [
    { name: 'plain rectangle', road: 'copy_area', area: { x: 150, y: 150, width: 300, height: 225 } },
    { name: 'ellipse', key: '2', road: 'copy_shot' },
    { name: 'a mark', mark: true, road: 'copy_shot' },
    { name: 'a card', storage: { background: '{"color":"carbon","padding":3}' }, road: 'copy_shot' },
    { name: 'fractional kept selection', previous: { shape: 'rect', x: 10.5, y: 20, w: 100, h: 80 }, road: 'copy_shot' },
  ];
  for (const c of cases) {
    const page = await openEditor(browser, server.origin, { storage: c.storage });
    const id = nextId++;
    await startShot(page, { id, ...BIG, previous: c.previous ?? null });
    if (c.key) await page.keyboard.press(c.key);
    if (!c.previous) await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
    if (c.mark) {
      await tool(page, 'Line');
      await drag(page, { x: 120, y: 200 }, { x: 280, y: 200 });
    }
    const out = await copy(page, { bytes: c.road === 'copy_shot' && !c.storage });
    assert.equal(out.order.at(-1), c.road, c.name);
    if (c.area) assert.deepEqual(out.area, { shot: id, ...c.area }, c.name);
    await page.context().close();
  }
});

test('a load overtaken by a release drops its result, and only a current failed load closes', async () => {
  const cases = [
    { name: 'answer after release', settle: 'resolve', closes: false },
    { name: 'failure after release', settle: 'reject', closes: false },
    { name: 'failure of the current load', settle: 'reject', closes: true, noRelease: true },
  ];
  for (const c of cases) {
    const page = await openEditor(browser, server.origin);
    await page.evaluate(() => {
      window.__answers.shot_info = { id: 7, width: 4, height: 4, previous: null };
      window.__answers.get_state = { settings: { format: 'png', quality: 90 } };
    });
    await holdAnswer(page, 'shot_pixels');
    await page.evaluate(() => window.__fire('shot', null));
    await page.waitForFunction(() => window.__held.resolve);
    if (!c.noRelease) await page.evaluate(() => window.__fire('shot-end', null));
    await page.evaluate((how) => {
      if (how === 'resolve') window.__held.resolve(new Uint8Array(64).buffer);
      else window.__held.reject('The screenshot is gone.');
    }, c.settle);
    await page.waitForTimeout(50);
    const names = await callNames(page);
    assert.ok(!names.includes('overlay_ready'), c.name);
    assert.equal(names.includes('close_overlays'), c.closes, c.name);
    await page.context().close();
  }
});

test('pixels of the wrong length fail the load and close the editors', async () => {
  const page = await openEditor(browser, server.origin);
  await page.evaluate(() => {
    window.__answers.shot_info = { id: 3, width: 10, height: 10, previous: null };
    window.__answers.shot_pixels = () => new Uint8Array(12).buffer;
    window.__answers.get_state = { settings: {} };
    window.__fire('shot', null);
  });
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'close_overlays'));
  assert.ok(!(await callNames(page)).includes('overlay_ready'));
  await page.context().close();
});

test('shot-end lets the picture go and input is ignored until the next shot', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.evaluate(() => window.__fire('shot-end', null));
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('canvas#base, canvas#top')].map((c) => [c.width, c.height])), [[1, 1], [1, 1]]);
  for (const sel of ['#tools', '#shapes', '#hint', '#size']) assert.equal(await visible(page, sel), false, sel);
  await page.evaluate(() => { window.__emitted.length = 0; window.__calls.length = 0; });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.keyboard.press('Control+c');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [window.__emitted.length, window.__calls.length]), [0, 0]);

  // The next shot starts clean: no selection, no marks.
  await startShot(page, { id: 99, ...BIG });
  assert.equal(await visible(page, '#tools'), false);
  assert.equal(await visible(page, '#hint'), true);
  await page.context().close();
});

test('each shape makes its selection record in picture pixels', async () => {
  const cases = [
    { name: 'rectangle drag', key: '1', act: (p) => drag(p, { x: 100, y: 100 }, { x: 300, y: 250 }), want: { shape: 'rect', x: 150, y: 150, w: 300, h: 225 } },
    { name: 'ellipse with Shift is a circle', key: '2', act: (p) => drag(p, { x: 100, y: 100 }, { x: 300, y: 150 }, { shift: true }), want: { shape: 'ellipse', x: 150, y: 150, w: 300, h: 300 } },
    { name: 'a click selects the whole monitor', key: '1', act: (p) => drag(p, { x: 100, y: 100 }, { x: 102, y: 101 }), want: { shape: 'full', x: 0, y: 0, w: 1200, h: 900 } },
    { name: 'an ellipse click too', key: '2', act: (p) => click(p, 400, 300), want: { shape: 'full', x: 0, y: 0, w: 1200, h: 900 } },
    { name: 'full screen by key', key: '5', act: async () => {}, want: { shape: 'full', x: 0, y: 0, w: 1200, h: 900 } },
  ];
  const page = await editor();
  for (const c of cases) {
    await page.keyboard.press(c.key);
    await c.act(page);
    assert.deepEqual(await selection(page), c.want, c.name);
  }

  // Free draw keeps the pointer's points, fractions included.
  await page.keyboard.press('3');
  await page.mouse.move(100, 100);
  await page.mouse.down();
  for (const [x, y] of [[200, 100], [200, 200], [101, 201]]) await page.mouse.move(x, y);
  await page.mouse.up();
  const free = await selection(page);
  assert.equal(free.shape, 'free');
  assert.deepEqual(free.points[0], { x: 150, y: 150 });
  assert.deepEqual(free.points.at(-1), { x: 151.5, y: 301.5 });
  await page.context().close();
});

test('outlines too small leave no selection', async () => {
  const page = await editor();
  await page.keyboard.press('3');
  await drag(page, { x: 100, y: 100 }, { x: 102, y: 102 }); // under 4 by 4 picture pixels
  assert.equal(await visible(page, '#tools'), false);
  await page.keyboard.press('1');
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 102 }); // 300 by 3 picture pixels
  assert.equal(await visible(page, '#tools'), false);
  assert.equal(await visible(page, '#hint'), true);
  await page.context().close();
});

test('points: near clicks add nothing, and the outline finishes by the first point, Enter or a double click', async () => {
  const page = await editor();
  const corners = async (pts) => { for (const [x, y] of pts) await click(page, x, y); };
  await page.keyboard.press('4');

  await corners([[100, 100], [102, 102], [300, 100], [300, 300]]); // the second is within 3 px of the first
  await click(page, 108, 104); // within 10 px of the first: finishes
  assert.deepEqual((await selection(page)).points, [{ x: 150, y: 150 }, { x: 450, y: 150 }, { x: 450, y: 450 }]);

  await page.locator('#shapes button[data-shape="points"]').click();
  await corners([[100, 100], [300, 100], [300, 300], [100, 300]]);
  await page.keyboard.press('Enter');
  assert.equal((await selection(page)).points.length, 4);

  await page.keyboard.press('4');
  await corners([[500, 100], [600, 100]]);
  await page.mouse.dblclick(600, 200);
  assert.deepEqual((await selection(page)).points, [{ x: 750, y: 150 }, { x: 900, y: 150 }, { x: 900, y: 300 }]);
  await page.context().close();
});

test('Escape closes the panel first, then drops clicked corners, and only then closes the editor', async () => {
  // A picture smaller than the page: 3 screen pixels are 1.5 picture pixels, so corners 4 px
  // apart make an outline under 4 by 4 that Enter refuses, keeping the corners.
  const page = await editor({ shot: { width: 400, height: 300 } });
  await page.keyboard.press('4');
  for (const [x, y] of [[100, 100], [104, 100], [104, 104]]) await click(page, x, y);
  await page.keyboard.press('Enter');
  assert.equal(await visible(page, '#tools'), false);

  await page.keyboard.press('Escape'); // drops the corners
  assert.ok(!(await callNames(page)).includes('close_overlays'));
  await page.keyboard.press('1');
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await tool(page, 'Background');
  assert.equal(await visible(page, '#panel'), true);
  await page.keyboard.press('Escape'); // closes the panel
  assert.equal(await visible(page, '#panel'), false);
  assert.equal(await visible(page, '#tools'), true);
  assert.ok(!(await callNames(page)).includes('close_overlays'));
  await page.keyboard.press('Escape');
  assert.ok((await callNames(page)).includes('close_overlays'));
  await page.context().close();
});

test('moving stops at the picture edge and follows the pointer back; a resize too small is undone', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 }); // picture 150,150 300x225
  const cursorAt = async (x, y) => {
    await page.mouse.move(x, y);
    return page.locator('#top').evaluate((c) => c.style.cursor);
  };
  assert.equal(await cursorAt(200, 200), 'move');
  assert.equal(await cursorAt(104, 97), 'nwse-resize');
  assert.equal(await cursorAt(300, 175), 'ew-resize');
  assert.equal(await cursorAt(500, 500), 'crosshair');

  await page.mouse.move(200, 200);
  await page.mouse.down();
  await page.mouse.move(0, 200, { steps: 3 }); // wants -300, stops at -150
  await page.mouse.move(150, 200, { steps: 3 }); // total -75 from the press
  await page.mouse.up();
  assert.deepEqual(await selection(page), { shape: 'rect', x: 75, y: 150, w: 300, h: 225 });

  // The south-east handle sits at screen (250, 250).
  await drag(page, { x: 250, y: 250 }, { x: 400, y: 300 });
  assert.deepEqual(await selection(page), { shape: 'rect', x: 75, y: 150, w: 525, h: 300 });

  // Dragging the east edge to within 4 picture pixels of the west edge brings the old box back.
  await drag(page, { x: 400, y: 200 }, { x: 51, y: 200 });
  assert.deepEqual(await selection(page), { shape: 'rect', x: 75, y: 150, w: 525, h: 300 });

  // A press outside a selection starts a new one; with "full" on both, a press does nothing.
  await page.keyboard.press('5');
  await page.evaluate(() => { window.__emitted.length = 0; });
  await click(page, 400, 300);
  assert.equal(await page.evaluate(() => window.__emitted.length), 0);
  await page.context().close();
});

test('marks: short line-type marks are dropped, pen clicks stay, nothing outside the selection', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  const cases = [
    { tool: 'Line', from: [150, 150], to: [152, 150], adds: false },
    { tool: 'Arrow', from: [150, 150], to: [150, 152], adds: false },
    { tool: 'Cover private data', from: [150, 150], to: [152, 151], adds: false },
    { tool: 'Rectangle', from: [150, 150], to: [153, 150], adds: true },
    { tool: 'Ellipse', from: [150, 150], to: [170, 170], adds: true },
    { tool: 'Pen', from: [150, 150], to: [150, 150], adds: true },
    { tool: 'Highlighter', from: [160, 160], to: [160, 160], adds: true },
    { tool: 'Pen', from: [400, 400], to: [420, 420], adds: false }, // outside the selection
  ];
  for (const c of cases) {
    await tool(page, c.tool);
    await drag(page, { x: c.from[0], y: c.from[1] }, { x: c.to[0], y: c.to[1] });
    assert.equal(!(await undoDisabled(page)), c.adds, `${c.tool} ${c.from}->${c.to}`);
    while (!(await undoDisabled(page))) await page.keyboard.press('Control+z');
  }
  // The outside press did not start a new selection.
  assert.deepEqual(await selection(page), { shape: 'rect', x: 150, y: 150, w: 300, h: 225 });
  await page.context().close();
});

test('a Medium line at 150 % is 6 picture pixels wide in the copied picture, in the chosen colour', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 }); // picture 150,150 300x225
  await tool(page, 'Line');
  await tool(page, 'Blue');
  await drag(page, { x: 120, y: 200 }, { x: 280, y: 200 }); // picture y 300, cut-out y 150
  const out = await copy(page);
  const px = (x, y) => out.bytes.slice((y * 300 + x) * 4, (y * 300 + x) * 4 + 4);
  const blue = [];
  for (let y = 140; y < 160; y++) if (px(150, y).join() === '59,130,246,255') blue.push(y);
  assert.deepEqual(blue, [147, 148, 149, 150, 151, 152]);
  assert.deepEqual(px(150, 20), [pictureByte(300, 170, 0), pictureByte(300, 170, 1), 77, 255]);
  await page.context().close();
});

test('typing box: Enter commits, Escape and blank text add nothing, keys go into the text', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 400, y: 350 });
  await tool(page, 'Text');
  const cases = [
    { keys: ['Escape'], type: 'gone', adds: false },
    { keys: ['Enter'], type: '  \n  ', adds: false },
    { keys: ['Enter'], type: '5 Ctrl', adds: true },
  ];
  for (const c of cases) {
    await click(page, 150, 150);
    assert.equal(await visible(page, '#typing'), true);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
    for (const part of c.type.split('\n').flatMap((t, i) => (i ? ['\n', t] : [t]))) {
      if (part === '\n') await page.keyboard.press('Shift+Enter');
      else await page.keyboard.type(part);
    }
    for (const k of c.keys) await page.keyboard.press(k);
    assert.equal(await visible(page, '#typing'), false, c.type);
    assert.equal(!(await undoDisabled(page)), c.adds, c.type);
    assert.ok(!(await callNames(page)).includes('close_overlays'));
  }
  // The digit went into the text, not to the shape bar.
  assert.equal(await page.locator('#shapes button[data-shape="rect"]').getAttribute('aria-pressed'), 'true');

  // A press elsewhere commits the open box, even a press outside the selection that does
  // nothing else; the box grows with its text.
  await page.keyboard.press('Control+z');
  await click(page, 200, 200);
  await page.keyboard.type('abc');
  await page.keyboard.press('Shift+Enter');
  await page.keyboard.type('a much longer line');
  assert.deepEqual(await page.locator('#typing').evaluate((t) => [t.rows, t.cols]), [2, 20]);
  await click(page, 700, 500);
  assert.equal(await visible(page, '#typing'), false);
  assert.equal(await undoDisabled(page), false, 'the committed text is drawn and counted at once');
  await page.keyboard.press('Control+z');
  assert.equal(await undoDisabled(page), true);
  await page.context().close();
});

test('undo and redo keys, Ctrl+Shift+Z included; Ctrl with a digit picks a colour, not a shape', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await tool(page, 'Pen');
  await click(page, 150, 150);
  const state = async () => [await undoDisabled(page), await redoDisabled(page)];
  assert.deepEqual(await state(), [false, true]);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await state(), [true, false]);
  await page.keyboard.press('Control+Shift+Z');
  assert.deepEqual(await state(), [false, true]);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+y');
  assert.deepEqual(await state(), [false, true]);
  await page.keyboard.press('Control+2');
  assert.equal(await page.locator('#shapes button[data-shape="rect"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('#tools button[aria-label="Red"]').getAttribute('aria-pressed'), 'true');
  assert.equal(await visible(page, '#tools'), true);
  await page.context().close();
});

test('claim: sent when a selection begins; a claim from another window drops the selection but not the marks', async () => {
  const page = await editor({ label: 'overlay-1' });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  assert.deepEqual(await page.evaluate(() => window.__emitted), [{ event: 'claim', payload: 'overlay-1' }]);
  await tool(page, 'Pen');
  await click(page, 150, 150);

  await page.evaluate(() => window.__fire('claim', 'overlay-1'));
  assert.equal(await visible(page, '#tools'), true, 'its own claim is ignored');
  await page.evaluate(() => window.__fire('claim', 'overlay-0'));
  assert.equal(await visible(page, '#tools'), false);
  assert.equal(await visible(page, '#hint'), true);

  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  assert.equal(await undoDisabled(page), false, 'the mark is still in the history');
  await page.context().close();
});

test('a previous selection is offered only when it fits this picture', async () => {
  const fitting = { shape: 'rect', x: 0, y: 0, w: 1200, h: 900 };
  const page = await editor({ shot: { previous: fitting } });
  assert.equal(await visible(page, '#tools'), true);
  assert.deepEqual(await selection(page), fitting);
  await startShot(page, { id: 500, ...BIG, previous: { shape: 'rect', x: 1, y: 0, w: 1200, h: 900 } });
  assert.equal(await visible(page, '#tools'), false);
  await page.context().close();
});

test('save sends the encoded file with its extension and a dated name; JPEG flattens onto the card colour', async () => {
  const page = await editor({ shot: { format: 'jpg', quality: 80 } });
  await page.keyboard.press('2');
  await drag(page, { x: 100, y: 100 }, { x: 200, y: 200 });
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'save_shot'));
  const jpg = await page.evaluate(async () => {
    const c = window.__calls.find((x) => x.name === 'save_shot');
    const names = window.__calls.map((x) => x.name).filter((n) => n !== 'prepare_area');
    const bmp = await createImageBitmap(new Blob([c.body]));
    const cv = new OffscreenCanvas(bmp.width, bmp.height);
    const ctx = cv.getContext('2d');
    ctx.drawImage(bmp, 0, 0);
    return { headers: c.headers, names, isBuffer: c.body instanceof ArrayBuffer, size: [bmp.width, bmp.height], corner: [...ctx.getImageData(0, 0, 1, 1).data] };
  });
  assert.equal(jpg.headers['x-ext'], 'jpg');
  assert.match(jpg.headers['x-name'], /^Kelvo \d{4}-\d\d-\d\d \d\d-\d\d-\d\d$/);
  assert.equal(jpg.isBuffer, true); // never a Blob
  assert.deepEqual(jpg.names.slice(-2), ['remember_selection', 'save_shot']);
  assert.deepEqual(jpg.size, [150, 150]);
  for (const [i, v] of [23, 23, 23].entries()) assert.ok(Math.abs(jpg.corner[i] - v) <= 4, `corner ${jpg.corner}`);
  await page.context().close();

  const png = await editor();
  await png.keyboard.press('Control+s');
  await png.waitForFunction(() => window.__calls.some((c) => c.name === 'save_shot'));
  const head = await png.evaluate(() => {
    const c = window.__calls.find((x) => x.name === 'save_shot');
    return { ext: c.headers['x-ext'], sig: [...new Uint8Array(c.body, 0, 8)] };
  });
  assert.equal(head.ext, 'png');
  assert.deepEqual(head.sig, [137, 80, 78, 71, 13, 10, 26, 10]);
  await png.context().close();
});

test('Pin and Ctrl+P send the finished picture with the selection\'s corner as its place', async () => {
  const page = await editor();
  const cases = [
    { name: 'button', from: { x: 100, y: 100 }, to: { x: 300, y: 250 }, want: { x: 150, y: 150, w: 300, h: 225 },
      press: () => page.locator('#tools button[aria-label="Pin (Ctrl+P)"]').click() },
    { name: 'Ctrl+P', from: { x: 20, y: 40 }, to: { x: 120, y: 60 }, want: { x: 30, y: 60, w: 150, h: 30 },
      press: () => page.keyboard.press('Control+p') },
  ];
  for (const c of cases) {
    await drag(page, c.from, c.to);
    await page.evaluate(() => { window.__calls.length = 0; });
    await c.press();
    await page.waitForFunction(() => window.__calls.some((x) => x.name === 'pin_shot'));
    const out = await page.evaluate(() => {
      const call = window.__calls.find((x) => x.name === 'pin_shot');
      const b = new Uint8Array(call.body);
      return { names: window.__calls.map((x) => x.name).filter((n) => n !== 'prepare_area'), headers: call.headers, length: b.length, first: [...b.slice(0, 4)] };
    });
    const { x, y, w, h } = c.want;
    assert.deepEqual(out.names, ['remember_selection', 'pin_shot'], c.name);
    assert.deepEqual(out.headers, { 'x-width': String(w), 'x-height': String(h), 'x-left': String(x), 'x-top': String(y) }, c.name);
    assert.equal(out.length, w * h * 4, c.name);
    assert.deepEqual(out.first, [0, 1, 2, 3].map((ch) => pictureByte(x, y, ch)), c.name);
  }
  await page.context().close();
});

test('output failures show in the error box, keep the editor and allow another try', async () => {
  const page = await editor();
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.evaluate(() => { window.__answers.copy_area = { error: 'The screenshot is gone.' }; });
  await page.keyboard.press('Control+c');
  await page.locator('#error').waitFor({ state: 'visible' });
  assert.equal(await page.locator('#error').textContent(), 'The screenshot is gone.');
  assert.equal(await visible(page, '#tools'), true);

  // The page's own failure: the encoder gives nothing.
  await page.evaluate(() => { HTMLCanvasElement.prototype.toBlob = function (cb) { cb(null); }; window.__calls.length = 0; });
  await page.keyboard.press('Control+s');
  await page.waitForFunction(() => document.getElementById('error').textContent.startsWith('Error'));
  assert.equal(await page.locator('#error').textContent(), 'Error: The picture could not be made.');
  assert.ok(!(await callNames(page)).includes('save_shot'));

  // The box goes 6 s after the last message; a new message restarts the time.
  await page.clock.install();
  await page.keyboard.press('Control+s');
  await page.clock.runFor(5000);
  await page.keyboard.press('Control+s');
  await page.clock.runFor(5000);
  assert.equal(await visible(page, '#error'), true);
  await page.clock.runFor(1100);
  assert.equal(await visible(page, '#error'), false);

  await page.evaluate(() => { window.__answers.copy_area = null; });
  const again = await copy(page, { bytes: false });
  assert.deepEqual(again.selection, { shape: 'rect', x: 150, y: 150, w: 300, h: 225 });
  await page.context().close();
});

test('choices are kept in page storage and read when the page loads', async () => {
  const page = await editor();
  await page.keyboard.press('2');
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await tool(page, 'Green');
  await tool(page, 'Thick');
  const stored = await page.evaluate(() => ['shape', 'color', 'weight'].map((k) => localStorage.getItem(k)));
  assert.deepEqual(stored, ['"ellipse"', '"#30A46C"', '2']);
  await page.context().close();

  const cases = [
    { storage: { shape: '"free"', color: '"#3B82F6"', weight: '0' }, shape: 'free', color: 'Blue', weight: 'Thin' },
    { storage: { shape: '"hexagon"', color: 'not json', weight: '7' }, shape: 'rect', color: 'Orange', weight: 'Medium' },
  ];
  for (const c of cases) {
    const p = await openEditor(browser, server.origin, { storage: c.storage });
    await startShot(p, { id: nextId++, ...BIG, previous: { shape: 'rect', x: 0, y: 0, w: 100, h: 100 } });
    assert.equal(await p.locator(`#shapes button[data-shape="${c.shape}"]`).getAttribute('aria-pressed'), 'true');
    assert.equal(await p.locator(`#tools button[aria-label="${c.color}"]`).getAttribute('aria-pressed'), 'true');
    assert.equal(await p.locator(`#tools button[aria-label="${c.weight}"]`).getAttribute('aria-pressed'), 'true');
    await p.context().close();
  }
});
