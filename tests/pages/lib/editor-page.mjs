// Helpers for driving the editor page (overlay.html) with the fake bridge.
import { openPage } from './browser.mjs';

// Opens the editor as window `label`; no shot is on until startShot().
export async function openEditor(browser, origin, { label = 'overlay-0', viewport, storage } = {}) {
  const page = await openPage(browser, origin, 'overlay.html', { answers: { shot_info: null }, label, viewport });
  if (storage) {
    await page.evaluate((s) => { for (const [k, v] of Object.entries(s)) localStorage.setItem(k, v); }, storage);
    await page.reload();
  }
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'shot_info'));
  return page;
}

// The test picture: red = x mod 256, green = y mod 256, blue 77, opaque. Lets a test tell
// exactly which part of the picture came back.
export function pictureByte(x, y, channel) {
  return [x % 256, y % 256, 77, 255][channel];
}

// Announces a shot and waits until the page has asked to be shown. Further fields of the shot
// information ("windows", "windowsError", "selectWindow", "pointer") are passed on as given.
export async function startShot(page, { id = 1, width = 800, height = 600, previous = null, format = 'png', quality = 90, ...info } = {}) {
  await page.evaluate(({ id, width, height, previous, format, quality, info }) => {
    window.__answers.shot_info = { id, width, height, previous, ...info };
    window.__answers.shot_pixels = () => {
      const px = new Uint8ClampedArray(width * height * 4);
      for (let y = 0; y < height; y++) {
        for (let x = 0; x < width; x++) {
          const i = (y * width + x) * 4;
          px[i] = x % 256;
          px[i + 1] = y % 256;
          px[i + 2] = 77;
          px[i + 3] = 255;
        }
      }
      return px.buffer;
    };
    window.__answers.get_state = { settings: { format, quality } };
    window.__answers.remember_selection = null;
    window.__answers.copy_shot = null;
    window.__answers.copy_area = null;
    window.__answers.save_shot = true;
    window.__calls.length = 0;
    window.__emitted.length = 0;
    window.__fire('shot', null);
  }, { id, width, height, previous, format, quality, info });
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'overlay_ready'));
}

// The page's calls in order, without "prepare_area": the copy-ahead hints leave on a timer of their
// own (editor-copy-ahead.test.mjs reads them).
export const callNames = (page) =>
  page.evaluate(() => window.__calls.map((c) => c.name).filter((n) => n !== 'prepare_area'));

// The areas the page asked the program to prepare, in order (null: drop what was prepared).
export const prepared = (page) =>
  page.evaluate(() => window.__calls.filter((c) => c.name === 'prepare_area').map((c) => c.args.area));

// Drags with the mouse from a to b (screen pixels), in a few steps.
export async function drag(page, a, b, { steps = 4, shift = false } = {}) {
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(b.x, b.y, { steps });
  if (shift) await page.keyboard.up('Shift');
  await page.mouse.up();
}

export async function click(page, x, y) {
  await page.mouse.click(x, y);
}

// Copies with Ctrl+C and returns the selection the page remembered and the picture that reaches
// the clipboard. A plain part of the picture goes as "copy_area", which the program cuts from
// the picture it captured: here the test picture, as the fake native side served it.
export async function copy(page, { bytes = true } = {}) {
  await page.evaluate(() => { window.__calls.length = 0; });
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'copy_shot' || c.name === 'copy_area'));
  const out = await page.evaluate((withBytes) => {
    const sel = window.__calls.find((c) => c.name === 'remember_selection').args.selection;
    const c = window.__calls.find((c) => c.name === 'copy_shot' || c.name === 'copy_area');
    // The bytes travel as base64: a list of numbers is slow to pass for a big picture.
    let text = '';
    if (withBytes && c.name === 'copy_shot') {
      const all = new Uint8Array(c.body);
      for (let i = 0; i < all.length; i += 0x8000) text += String.fromCharCode(...all.subarray(i, i + 0x8000));
    }
    return {
      selection: sel,
      area: c.name === 'copy_area' ? c.args.area : null,
      headers: c.headers ?? null,
      bytes: withBytes ? btoa(text) : null,
      order: window.__calls.map((x) => x.name).filter((n) => n !== 'prepare_area'),
    };
  }, bytes);
  if (out.area) {
    const { x, y, width, height } = out.area;
    out.headers = { 'x-width': String(width), 'x-height': String(height) };
    if (bytes) {
      out.bytes = [];
      for (let j = 0; j < height; j++) {
        for (let i = 0; i < width; i++) for (let ch = 0; ch < 4; ch++) out.bytes.push(pictureByte(x + i, y + j, ch));
      }
    }
  } else if (bytes) {
    out.bytes = Array.from(Buffer.from(out.bytes, 'base64'));
  }
  return out;
}

// The selection the page holds, read through the "remember_selection" of a copy. The fake
// answers without ending the shot, so the editor stays as it was. Only call it while a
// selection exists: a copy without one selects the whole picture.
export async function selection(page) {
  return (await copy(page, { bytes: false })).selection;
}

export const visible = (page, selector) => page.locator(selector).isVisible();
export const box = (page, selector) => page.locator(selector).boundingBox();
