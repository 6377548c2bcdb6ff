// The marking tools that read the picture or number themselves, driven with real pointer input
// on the editor page; the finished picture is read back from the copy. The viewport is 800 by
// 600 and the shot 1200 by 900, so one screen pixel is 1.5 picture pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';
import { openEditor, startShot, drag, click, copy, pictureByte } from './lib/editor-page.mjs';

let server, browser, modules;
useBrowser(async (s, b) => {
  server = s;
  browser = b;
  modules = await browser.newPage();
  await modules.goto(server.origin + '/tests/fixtures/editor-modules.html');
  await modules.waitForFunction(() => window.core && window.draw);
});

let nextId = 1;
async function editor() {
  const page = await openEditor(browser, server.origin);
  await startShot(page, { id: nextId++, width: 1200, height: 900 });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 }); // picture 150,150 300x225
  return page;
}
const tool = (page, title) => page.locator(`#tools button[aria-label="${title}"]`).click();
const CUT = { x: 150, y: 150, w: 300, h: 225 };
const px = (out, x, y) => out.bytes.slice((y * CUT.w + x) * 4, (y * CUT.w + x) * 4 + 4);
const source = (x, y) => [0, 1, 2, 3].map((c) => pictureByte(x + CUT.x, y + CUT.y, c));

// The picture under box r (cut-out coordinates) as blocks of `side`: each block's pixels in the
// copy, and the mean of the source under it.
function blocksOf(out, r, side) {
  const blocks = [];
  for (let by = r.y; by < r.y + r.h; by += side) {
    for (let bx = r.x; bx < r.x + r.w; bx += side) {
      const pixels = [], mean = [0, 0, 0];
      for (let y = by; y < Math.min(by + side, r.y + r.h); y++) {
        for (let x = bx; x < Math.min(bx + side, r.x + r.w); x++) {
          pixels.push({ x, y, got: px(out, x, y) });
          source(x, y).slice(0, 3).forEach((v, i) => { mean[i] += v; });
        }
      }
      blocks.push({ bx, by, pixels, mean: [...mean.map((v) => Math.round(v / pixels.length)), 255] });
    }
  }
  return blocks;
}

test('pixelate and blur: a drag makes a mark over the box, drawn from the picture', async () => {
  const cases = [
    // 100 by 60 screen pixels: a 150 by 90 box, blocks of 12 (1/40 of 150 is under 12)
    { tool: 'Pixelate', from: [120, 120], to: [220, 180], box: { x: 30, y: 30, w: 150, h: 90 }, side: 12 },
    // the whole selection and beyond: the box stops at the selection, blocks of 1/40 of 600
    { tool: 'Pixelate', from: [110, 110], to: [510, 500], box: { x: 15, y: 15, w: 285, h: 210 }, side: 15 },
    { tool: 'Blur', from: [120, 120], to: [220, 180], box: { x: 30, y: 30, w: 150, h: 90 } },
    { tool: 'Pixelate', from: [120, 120], to: [121, 121], box: null }, // a slip adds nothing
  ];
  for (const c of cases) {
    const page = await editor();
    await tool(page, c.tool);
    await drag(page, { x: c.from[0], y: c.from[1] }, { x: c.to[0], y: c.to[1] });
    const out = await copy(page);
    const what = `${c.tool} ${c.from}->${c.to}`;
    if (!c.box) {
      assert.deepEqual(px(out, 31, 31), source(31, 31), what);
    } else {
      const r = c.box;
      // Outside the box the picture is untouched.
      for (const [x, y] of [[r.x - 1, r.y], [r.x, r.y - 1], [r.x + r.w, r.y + 5].filter(() => r.x + r.w < CUT.w)]) {
        if (x !== undefined) assert.deepEqual(px(out, x, y), source(x, y), `${what}: ${x},${y} outside`);
      }
      if (c.side) {
        const wrong = [], same = [];
        for (const b of blocksOf(out, r, c.side)) {
          const off = b.pixels.find((p) => p.got.join() !== b.mean.join());
          if (off) wrong.push(`${off.x},${off.y}: ${off.got} not ${b.mean}`);
          if (b.pixels.every((p) => p.got.join() === source(p.x, p.y).join())) same.push(`${b.bx},${b.by}`);
        }
        assert.deepEqual(wrong, [], `${what}: every pixel of a block is the block's mean`);
        assert.deepEqual(same, [], `${what}: every block differs from the picture`);
      } else {
        // A blur keeps the colours of the place but not its detail: neighbours come closer.
        const step = (x) => Math.abs(px(out, x + 1, 60)[0] - px(out, x, 60)[0]);
        assert.ok(px(out, 100, 60)[0] !== source(100, 60)[0] || step(100) !== 1, `${what}: not the picture`);
        assert.equal(px(out, 100, 60)[3], 255, 'opaque');
        assert.ok(Math.abs(px(out, 100, 60)[0] - source(100, 60)[0]) < 30, `${what}: near the colour there`);
      }
    }
    await page.context().close();
  }
});

test('pixelate leaves no pixel of the picture under it: a checkerboard becomes its mean grey', async () => {
  const r = await modules.evaluate(() => {
    const { renderShot } = window.draw, { surface, pixels } = window.t;
    // Black and white pixels: no block mean is a colour of the picture.
    const base = surface(64, 48, (c) => {
      c.fillStyle = '#fff'; c.fillRect(0, 0, 64, 48); c.fillStyle = '#000';
      for (let y = 0; y < 48; y++) for (let x = (y & 1); x < 64; x += 2) c.fillRect(x, y, 1, 1);
    });
    const sel = { shape: 'rect', x: 0, y: 0, w: 64, h: 48 };
    const cut = renderShot(base, sel, [{ type: 'pixelate', color: '#F26A2E', size: 4, a: { x: 5.4, y: 3.6 }, b: { x: 40.2, y: 40.5 } }]);
    const got = pixels(cut), src = pixels(base);
    let survived = 0, inBox = 0, outsideChanged = 0;
    for (let y = 0; y < 48; y++) {
      for (let x = 0; x < 64; x++) {
        const i = (y * 64 + x) * 4, same = [0, 1, 2, 3].every((k) => got[i + k] === src[i + k]);
        if (x >= 5 && x < 40 && y >= 4 && y < 41) { inBox++; if (same) survived++; } else if (!same) outsideChanged++;
      }
    }
    return { survived, inBox, outsideChanged };
  });
  assert.deepEqual(r, { survived: 0, inBox: 35 * 37, outsideChanged: 0 });
});

test('numbered steps: a click places the next number; undo and redo renumber', async () => {
  const page = await editor();
  await page.evaluate(() => {
    window.__numbers = [];
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
      // Only the finished picture's surface, which is not on the page.
      if (/^\d+$/.test(text) && !this.canvas.isConnected) window.__numbers.push(text);
      return fillText.call(this, text, ...rest);
    };
  });
  // The numbers the copied picture draws, in history order.
  const numbers = async () => {
    await page.evaluate(() => { window.__numbers = []; });
    await copy(page, { bytes: false });
    return page.evaluate(() => window.__numbers.join(','));
  };
  await tool(page, 'Numbered step');
  for (const [x, y] of [[130, 130], [170, 130], [210, 130]]) await click(page, x, y);
  await tool(page, 'Pen');
  await click(page, 150, 200);
  await tool(page, 'Numbered step');
  await click(page, 250, 130);
  assert.equal(await numbers(), '1,2,3,4');
  await page.keyboard.press('Control+z');
  assert.equal(await numbers(), '1,2,3');
  await page.keyboard.press('Control+z'); // the pen mark
  await page.keyboard.press('Control+z');
  assert.equal(await numbers(), '1,2');
  await page.keyboard.press('Control+y');
  await page.keyboard.press('Control+y');
  await page.keyboard.press('Control+y');
  assert.equal(await numbers(), '1,2,3,4');

  // The circle is filled in the colour; a click outside the selection places nothing.
  await click(page, 600, 500);
  const out = await copy(page);
  // Step 3 is centred at picture 315,195 (cut-out 165,45) with a radius of 21.
  assert.deepEqual(px(out, 180, 45), [242, 106, 46, 255], 'inside the circle, beside the digit');
  assert.deepEqual(px(out, 165, 70), source(165, 70), 'below the circle');
  assert.equal(await numbers(), '1,2,3,4');
  await page.context().close();
});

test('the move tool picks a mark, drags it and deletes it, each one step of the history', async () => {
  const page = await editor();
  const undoOff = () => page.locator('button[aria-label="Undo (Ctrl+Z)"]').isDisabled();
  const green = (out, x, y) => px(out, x, y).join() === '48,164,108,255';
  await tool(page, 'Green');
  await tool(page, 'Cover private data');
  await drag(page, { x: 120, y: 120 }, { x: 140, y: 140 }); // picture 180..210: cut-out 30..60
  await tool(page, 'Move and resize');

  // A press beside the mark moves the selection, as before; undo takes nothing back.
  await drag(page, { x: 250, y: 200 }, { x: 250, y: 200 });
  assert.equal(await page.locator('#tools button[aria-label="Undo (Ctrl+Z)"]').isDisabled(), false); // the cover

  // Dragging the cover by 40 screen pixels moves it 60 picture pixels; the picture comes back
  // where it was.
  await drag(page, { x: 130, y: 130 }, { x: 170, y: 130 });
  let out = await copy(page);
  assert.deepEqual([green(out, 35, 35), green(out, 95, 35), green(out, 119, 59)], [false, true, true]);

  await page.keyboard.press('Delete');
  out = await copy(page);
  assert.deepEqual([green(out, 35, 35), green(out, 95, 35)], [false, false]);

  await page.keyboard.press('Control+z'); // the delete
  out = await copy(page);
  assert.deepEqual([green(out, 35, 35), green(out, 95, 35)], [false, true]);
  await page.keyboard.press('Control+z'); // the move
  out = await copy(page);
  assert.deepEqual([green(out, 35, 35), green(out, 95, 35)], [true, false]);
  await page.keyboard.press('Control+z'); // the cover itself
  assert.equal(await undoOff(), true);
  await page.keyboard.press('Control+y');
  await page.keyboard.press('Control+y');
  await page.keyboard.press('Control+y');
  out = await copy(page);
  assert.deepEqual([green(out, 35, 35), green(out, 95, 35)], [false, false]);

  // Delete with nothing picked, or with another tool, takes nothing away.
  await page.keyboard.press('Control+z');
  await tool(page, 'Pen');
  await page.keyboard.press('Delete');
  out = await copy(page);
  assert.equal(green(out, 95, 35), true);
  await page.context().close();
});

test('deleting a step renumbers the ones after it; undo brings the number back', async () => {
  const page = await editor();
  await page.evaluate(() => {
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
      if (/^\d+$/.test(text) && !this.canvas.isConnected) window.__numbers.push(`${text}@${Math.round(rest[0])}`);
      return fillText.call(this, text, ...rest);
    };
  });
  const numbers = async () => {
    await page.evaluate(() => { window.__numbers = []; });
    await copy(page, { bytes: false });
    return page.evaluate(() => window.__numbers.join(' '));
  };
  await tool(page, 'Numbered step');
  for (const x of [130, 170, 210]) await click(page, x, 130); // picture x 195, 255, 315
  await tool(page, 'Move and resize');
  await click(page, 170, 130);
  await page.keyboard.press('Delete');
  assert.equal(await numbers(), '1@195 2@315');
  await page.keyboard.press('Control+z');
  assert.equal(await numbers(), '1@195 2@255 3@315');
  await page.context().close();
});

test('a double click with the move tool opens a text mark again; the edit is one step', async () => {
  const page = await editor();
  await tool(page, 'Text');
  await click(page, 150, 150);
  await page.keyboard.type('first');
  await page.keyboard.press('Enter');
  await tool(page, 'Move and resize');
  await page.mouse.dblclick(160, 158);
  assert.equal(await page.locator('#typing').inputValue(), 'first');
  await page.keyboard.press('End');
  await page.keyboard.type(' edit');
  await page.keyboard.press('Enter');
  await page.evaluate(() => {
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
      if (!this.canvas.isConnected) window.__texts.push(text);
      return fillText.call(this, text, ...rest);
    };
  });
  const texts = async () => {
    await page.evaluate(() => { window.__texts = []; });
    await copy(page, { bytes: false });
    return page.evaluate(() => window.__texts.join('|'));
  };
  assert.equal(await texts(), 'first edit');
  await page.keyboard.press('Control+z');
  assert.equal(await texts(), 'first');

  // Emptied, the text is deleted; undo brings it back.
  await page.mouse.dblclick(160, 158);
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Enter');
  assert.equal(await texts(), '');
  await page.keyboard.press('Control+z');
  assert.equal(await texts(), 'first');
  await page.context().close();
});

test('a colour or weight picked while a mark is picked restyles that mark, one step each', async () => {
  const page = await editor();
  const RED = [0xE5, 0x48, 0x4D, 255], ORANGE = [0xF2, 0x6A, 0x2E, 255];
  await tool(page, 'Rectangle');
  await drag(page, { x: 150, y: 150 }, { x: 250, y: 200 }); // picture 225..375 × 225..300, medium: 6 px wide
  await tool(page, 'Text');
  await click(page, 160, 215);
  await page.keyboard.type('Hi');
  await tool(page, 'Move and resize'); // ends the typing
  const edge = async (x) => px(await copy(page), x, 112); // the rectangle's left edge at cut-out 75
  assert.deepEqual(await edge(75), ORANGE);
  assert.deepEqual(await edge(77), ORANGE, 'inside the 6 px line, 72..78');

  await click(page, 150, 175); // picks the rectangle by its edge
  await tool(page, 'Red');
  assert.deepEqual(await edge(75), RED);
  await tool(page, 'Thin'); // 2 screen px: 3 picture px, 73.5..76.5
  assert.deepEqual(await edge(75), RED);
  assert.deepEqual(await edge(77), source(77, 112), 'the thinner line leaves the picture there');

  await page.keyboard.press('Control+z'); // the weight
  assert.deepEqual((await edge(77)), RED);
  await page.keyboard.press('Control+z'); // the colour
  assert.deepEqual(await edge(75), ORANGE);
  await page.keyboard.press('Control+y');
  assert.deepEqual(await edge(75), RED);

  // The orange text mark (at cut-out 90, 172) takes the thick size: its ink reaches further right.
  const ink = async () => {
    const out = await copy(page);
    let right = 0;
    for (let y = 165; y < CUT.h; y++) for (let x = 0; x < CUT.w; x++) if (px(out, x, y).join() === ORANGE.join()) right = Math.max(right, x);
    return right - 90;
  };
  await click(page, 165, 225); // on the text
  const before = await ink();
  await tool(page, 'Thick');
  assert.ok(await ink() > before * 1.3, 'thick text is wider');
  await page.context().close();
});

test('a custom colour: picked by its code beside the seven, drawn, remembered, and back with Ctrl+8', async () => {
  const page = await editor();
  const swatch = page.locator('#tools button[aria-label="Custom colour"]');
  const code = page.getByRole('textbox', { name: 'Colour code' });
  assert.equal(await swatch.getAttribute('title'), 'Custom colour (Ctrl+8)');
  await swatch.click();
  await code.fill('#12');
  await code.press('Enter');
  assert.equal(await code.getAttribute('aria-invalid'), '', 'a short code is refused');
  assert.equal(await page.locator('#tools button[aria-label="Orange"]').getAttribute('aria-pressed'), 'true');
  await code.fill('');
  await code.pressSequentially('1e90ff'); // keys typed here stay in the field: "e" picks no tool
  assert.equal(await page.locator('#tools button[aria-label="Move and resize"]').getAttribute('aria-pressed'), 'true');
  await code.press('Enter');
  assert.equal(await code.isVisible(), false, 'Enter takes the colour and shuts the box');
  assert.equal(await swatch.getAttribute('aria-pressed'), 'true');
  assert.equal(await page.locator('#tools button[aria-label="Orange"]').getAttribute('aria-pressed'), 'false');
  assert.deepEqual(await page.evaluate(() => [localStorage.getItem('customColour'), localStorage.getItem('color')]), ['"#1E90FF"', '"#1E90FF"']);

  await tool(page, 'Cover private data');
  await drag(page, { x: 120, y: 120 }, { x: 140, y: 140 });
  assert.deepEqual(px(await copy(page), 40, 40), [0x1E, 0x90, 0xFF, 255]);

  // A new editor keeps it on its swatch; after a preset, Ctrl+8 brings it back.
  await page.reload();
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'shot_info'));
  await startShot(page, { id: nextId++, width: 1200, height: 900 });
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  await page.keyboard.press('Control+2');
  assert.equal(await swatch.getAttribute('aria-pressed'), 'false');
  assert.equal(await swatch.evaluate((b) => getComputedStyle(b).backgroundColor), 'rgb(30, 144, 255)');
  await page.keyboard.press('Control+8');
  assert.equal(await swatch.getAttribute('aria-pressed'), 'true');
  await page.context().close();
});

test('text background: offered with the text tool, drawn behind the text, and a picked text takes it as one step', async () => {
  const page = await editor();
  const option = page.locator('#tools button[aria-label="Text background"]');
  assert.equal(await option.isVisible(), false, 'not with the move tool');
  await tool(page, 'Ivory');
  await tool(page, 'Text');
  assert.equal(await option.isVisible(), true);
  await option.click();
  assert.equal(await option.getAttribute('aria-pressed'), 'true');
  await click(page, 160, 160); // picture 240, 240: cut-out 90, 90; medium text 36 px, box 9 px out
  await page.keyboard.type('Hi');
  await page.keyboard.press('Enter');
  // Just left of the first letter, inside the box: dark, where the picture was.
  const at = async () => px(await copy(page), 85, 105);
  const dark = (p) => p[0] < 70 && p[1] < 70 && p[2] < 70;
  assert.ok(dark(await at()), JSON.stringify(await at()));
  assert.equal(await page.evaluate(() => localStorage.getItem('textBackdrop')), 'true');

  await tool(page, 'Move and resize');
  assert.equal(await option.isVisible(), false);
  await click(page, 165, 172); // picks the text
  assert.equal(await option.isVisible(), true, 'a picked text offers it');
  await page.keyboard.press('Shift+T');
  assert.deepEqual(await at(), source(85, 105), 'off: the picture shows again');
  await page.keyboard.press('Control+z');
  assert.ok(dark(await at()));
  await page.context().close();
});

test('the custom colour box stays on the page: above the swatch, below it when the bar is at the top', async () => {
  const page = await openEditor(browser, server.origin, { viewport: { width: 1280, height: 800 } });
  await startShot(page, { id: nextId++, width: 1280, height: 800 });
  const swatch = page.locator('#tools button[aria-label="Custom colour"]');
  const where = async () => {
    await swatch.click();
    const s = await swatch.boundingBox(), b = await page.locator('#tools .custom-box').boundingBox();
    await swatch.click(); // shuts it
    return b.y >= 0 && (b.y + b.height <= s.y ? 'above' : b.y >= s.y + s.height ? 'below' : 'over');
  };
  await drag(page, { x: 100, y: 100 }, { x: 300, y: 250 });
  assert.equal(await where(), 'above');
  // A selection from just below a bar's height to the bottom puts the bar 8 px from the top.
  const h = (await page.locator('#tools').boundingBox()).height;
  await page.keyboard.press('1'); // drops the selection
  await drag(page, { x: 600, y: 790 }, { x: 800, y: h + 18 });
  assert.equal((await page.locator('#tools').boundingBox()).y, 8);
  assert.equal(await where(), 'below');
  await page.context().close();
});
