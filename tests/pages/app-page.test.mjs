import { test } from 'node:test';
import assert from 'node:assert/strict';
import { controls, tabStops } from './lib/accessibility.mjs';
import { openPage, useBrowser } from './lib/browser.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const SETTINGS = {
  notifications: true, keepSelection: false, captureCursor: false, folder: '',
  shotEnabled: true, shotKey: 'Alt+Shift+X', fullEnabled: true, fullKey: 'Shift+PrintScreen',
  format: 'png', quality: 90,
};
const report = ({ settings = {}, ...rest } = {}) => ({
  settings: { ...SETTINGS, ...settings }, autostart: false, shotOk: true, fullOk: true,
  version: '0.1.0', folder: '/home/ada/Pictures/Kelvo', ...rest,
});

// Opens the app page over a fake native side that keeps what "save_settings" stores, so a
// re-read after a failure gives back the stored record.
async function open(state = report(), answers = {}) {
  const page = await openPage(browser, server.origin, 'index.html', {
    answers: { get_state: state, ...answers }, viewport: { width: 520, height: 560 },
  });
  await page.evaluate(() => {
    let stored = window.__answers.get_state;
    window.__answers.get_state = () => stored;
    window.__answers.save_settings ??= ({ new: s }) => (stored = { ...stored, settings: s });
  });
  await page.waitForFunction(() => document.querySelector('.shortcut').value !== '');
  return page;
}
const close = (page) => { assert.equal(page.__errors, undefined); return page.context().close(); };
const settle = (page) => page.evaluate(() => new Promise((r) => setTimeout(r, 30)));
const callsOf = (page, name) => page.evaluate((n) => window.__calls.filter((c) => c.name === n).map((c) => c.args), name);
const names = (page) => page.evaluate(() => window.__calls.map((c) => c.name));
const status = (page) => page.evaluate(() => {
  const s = document.getElementById('status');
  return { text: s.textContent, failure: s.classList.contains('failure') };
});
async function options(page, tab) {
  await page.click('#show-options');
  await page.getByRole('tab', { name: tab }).click();
}

test('paints every control from the state report', async () => {
  const page = await open(report({
    settings: { notifications: false, captureCursor: true, format: 'jpg', quality: 42, shotKey: 'Ctrl+F5' },
    autostart: true, folder: '/media/ada/a very long folder name/that/should/wrap',
  }));
  assert.equal(await page.textContent('#keys-line'), 'or press Ctrl+F5');
  assert.equal(await page.textContent('#keys-line .keycap'), 'Ctrl+F5');
  const shown = await page.evaluate(() => ({
    boxes: [...document.querySelectorAll('input[data-setting]')].map((b) => [b.dataset.setting, b.checked]),
    autostart: document.getElementById('autostart').checked,
    folder: document.getElementById('folder').textContent,
    fields: [...document.querySelectorAll('.shortcut')].map((f) => f.value),
    format: document.getElementById('format').value,
    quality: [document.getElementById('quality').value, document.getElementById('quality-value').textContent,
      document.getElementById('quality').disabled],
  }));
  assert.deepEqual(shown, {
    boxes: [['notifications', false], ['keepSelection', false], ['captureCursor', true],
      ['shotEnabled', true], ['fullEnabled', true]],
    autostart: true,
    folder: '/media/ada/a very long folder name/that/should/wrap',
    fields: ['Ctrl+F5', 'Shift+PrintScreen'],
    format: 'jpg',
    quality: ['42', '42', false],
  });
  await close(page);
});

test('the keys line and the warning line follow the shortcuts and their OK flags', async () => {
  const cases = [
    ['all fine', {}, 'or press Alt+Shift+X', ''],
    ['shot shortcut off', { settings: { shotEnabled: false } }, '', ''],
    ['shot shortcut taken', { shotOk: false }, '',
      'Alt+Shift+X is used by another app. Pick another one in Options, Hotkeys.'],
    ['both taken', { shotOk: false, fullOk: false }, '',
      'Alt+Shift+X and Shift+PrintScreen is used by another app. Pick another one in Options, Hotkeys.'],
    ['empty text left out', { settings: { shotKey: '' }, shotOk: false, fullOk: false }, '',
      'Shift+PrintScreen is used by another app. Pick another one in Options, Hotkeys.'],
  ];
  const page = await open();
  for (const [name, state, keys, warning] of cases) {
    await page.evaluate((s) => { window.__answers.get_state = s; window.__fire('view', 'home'); }, report(state));
    await settle(page);
    const got = await page.evaluate(() => ({
      keys: document.getElementById('keys-line').textContent,
      keysVisible: !document.getElementById('keys-line').hidden,
      warning: document.getElementById('warning').textContent,
      warningVisible: document.getElementById('warning').checkVisibility(),
    }));
    assert.deepEqual(got, { keys, keysVisible: keys !== '', warning, warningVisible: warning !== '' }, name);
  }
  await close(page);
});

test('each control saves the whole record with its one field changed', async () => {
  const page = await open();
  await page.evaluate(() => { window.__answers.pick_folder = '/home/ada/Shots'; });
  const steps = [
    ['General', () => page.getByLabel('Show a notification after copy and save').uncheck(), { notifications: false }],
    ['General', () => page.getByLabel('Keep the selected area position').check(), { keepSelection: true }],
    ['General', () => page.getByLabel('Capture the cursor on a screenshot').check(), { captureCursor: true }],
    ['General', () => page.click('#change-folder'), { folder: '/home/ada/Shots' }],
    ['Hotkeys', () => page.getByLabel('Screenshot', { exact: true }).uncheck(), { shotEnabled: false }],
    ['Hotkeys', () => page.getByLabel('Save full screen at once').uncheck(), { fullEnabled: false }],
    ['Formats', () => page.selectOption('#format', 'jpg'), { format: 'jpg' }],
  ];
  await page.click('#show-options');
  let expected = { ...SETTINGS };
  for (const [tab, act, change] of steps) {
    await page.getByRole('tab', { name: tab }).click();
    await act();
    await settle(page);
    expected = { ...expected, ...change };
    const saves = await callsOf(page, 'save_settings');
    assert.deepEqual(saves.at(-1), { new: expected }, JSON.stringify(change));
    assert.deepEqual(await status(page), { text: 'Saved.', failure: false });
  }
  assert.equal((await callsOf(page, 'save_settings')).length, steps.length);
  assert.equal(await page.isDisabled('#quality'), false, 'jpg enables the quality slider');
  await close(page);
});

test('two quick changes both reach the native side', async () => {
  const page = await open();
  await page.evaluate(() => {
    const echo = window.__answers.save_settings;
    window.__answers.save_settings = (a) => new Promise((r) => setTimeout(() => r(echo(a)), 50));
  });
  await options(page, 'General');
  await page.getByLabel('Keep the selected area position').check();
  await page.getByLabel('Capture the cursor on a screenshot').check();
  await page.waitForFunction(() => window.__calls.filter((c) => c.name === 'save_settings').length === 2);
  const last = (await callsOf(page, 'save_settings')).at(-1).new;
  assert.equal(last.keepSelection, true);
  assert.equal(last.captureCursor, true);
  await close(page);
});

test('a box ticked while an earlier change is on its way stays ticked when that change comes back', async () => {
  const page = await open();
  await page.evaluate(() => {
    const echo = window.__answers.save_settings;
    window.__held = [];
    window.__answers.save_settings = (a) => new Promise((r) => window.__held.push(() => r(echo(a))));
  });
  await options(page, 'General');
  await page.getByLabel('Keep the selected area position').check();
  await page.getByLabel('Capture the cursor on a screenshot').check();
  const cursor = page.getByLabel('Capture the cursor on a screenshot');
  // The first change comes back, with the cursor box still off in its record; the second is sent.
  await page.evaluate(() => window.__held.shift()());
  await page.waitForFunction(() => window.__held.length === 1);
  assert.equal(await cursor.isChecked(), true);
  await page.evaluate(() => window.__held.shift()());
  await page.waitForFunction(() => document.getElementById('status').textContent === 'Saved.');
  assert.equal(await cursor.isChecked(), true);
  assert.equal(await page.getByLabel('Keep the selected area position').isChecked(), true);
  await close(page);
});

test('a refused change shows the native text unchanged and puts the stored value back', async () => {
  const text = 'Set, but not remembered: Permission denied (os error 13)';
  const page = await open(report(), { save_settings: { error: text } });
  await options(page, 'General');
  // click, not check: the box flips back as soon as the refusal arrives.
  await page.getByLabel('Capture the cursor on a screenshot').click();
  await settle(page);
  assert.deepEqual(await status(page), { text, failure: true });
  assert.equal(await page.isChecked('[data-setting="captureCursor"]'), false);
  assert.deepEqual(await names(page), ['get_state', 'save_settings', 'get_state']);
  // Changing the tab clears the message.
  await page.getByRole('tab', { name: 'Hotkeys' }).click();
  assert.deepEqual(await status(page), { text: '', failure: false });
  await close(page);
});

test('the autostart box calls set_autostart and then shows the real state', async () => {
  const page = await open(report(), { set_autostart: { error: 'Cannot write the autostart entry: Read-only file system' } });
  await options(page, 'General');
  await page.getByLabel('Start Kelvo when I log in').click();
  await settle(page);
  assert.deepEqual(await callsOf(page, 'set_autostart'), [{ on: true }]);
  assert.deepEqual(await status(page), { text: 'Cannot write the autostart entry: Read-only file system', failure: true });
  assert.equal(await page.isChecked('#autostart'), false, 'refreshed from the report');
  assert.deepEqual((await names(page)).slice(-2), ['set_autostart', 'get_state']);

  await page.evaluate(() => {
    window.__answers.set_autostart = null;
    const old = window.__answers.get_state;
    window.__answers.get_state = () => ({ ...old(), autostart: true });
  });
  await page.getByLabel('Start Kelvo when I log in').check();
  await settle(page);
  assert.deepEqual(await status(page), { text: 'Saved.', failure: false });
  assert.equal(await page.isChecked('#autostart'), true);
  await close(page);
});

test('the quality slider is off for PNG and saves once, when it is let go', async () => {
  const page = await open();
  await options(page, 'Formats');
  assert.equal(await page.isDisabled('#quality'), true);
  await page.selectOption('#format', 'jpg');
  await settle(page);

  const box = await page.locator('#quality').boundingBox();
  const y = box.y + box.height / 2;
  await page.locator('#quality').hover();
  await page.mouse.down();
  const numbers = [];
  for (const f of [0.3, 0.2, 0.1, 0.02]) {
    await page.mouse.move(box.x + box.width * f, y, { steps: 3 });
    numbers.push(await page.textContent('#quality-value'));
  }
  assert.equal((await callsOf(page, 'save_settings')).length, 1, 'nothing saved while it moves');
  assert.ok(numbers.at(-1) < numbers[0], `number follows the thumb: ${numbers}`);
  await page.mouse.up();
  await settle(page);
  const saves = await callsOf(page, 'save_settings');
  assert.equal(saves.length, 2);
  assert.equal(saves[1].new.quality, 10);
  assert.equal(typeof saves[1].new.quality, 'number');
  assert.equal(await page.textContent('#quality-value'), '10');
  await close(page);
});

// The line under a shortcut field, and whether the field is marked refused.
const verdict = (page, key) => page.evaluate((k) => {
  const field = document.querySelector(`[data-key="${k}"]`);
  const line = document.getElementById(`${k}-verdict`);
  return { text: line.textContent, failure: field.classList.contains('refused') && field.getAttribute('aria-invalid') === 'true' };
}, key);

test('recording a shortcut: held keys show live, a complete one is saved, the verdict stands under the field', async () => {
  const page = await open();
  await options(page, 'Hotkeys');
  const field = page.getByLabel('Screenshot shortcut');
  await field.click();
  assert.deepEqual(await verdict(page, 'shotKey'), { text: 'Press the new shortcut.', failure: false });
  assert.deepEqual(await status(page), { text: '', failure: false });
  await page.keyboard.down('Control');
  await page.keyboard.down('Shift');
  assert.equal(await field.inputValue(), 'Ctrl+Shift+…', 'the held modifiers, live');
  await page.keyboard.up('Shift');
  assert.equal(await field.inputValue(), 'Ctrl+…');
  await page.keyboard.up('Control');
  assert.equal(await field.inputValue(), 'Alt+Shift+X', 'nothing held: the stored keys again');
  assert.ok(await field.evaluate((f) => document.activeElement === f), 'still recording');

  await page.keyboard.press('Control+Shift+S');
  await settle(page);
  assert.equal(await field.inputValue(), 'Ctrl+Shift+S');
  assert.equal(await field.evaluate((f) => document.activeElement === f), false);
  assert.deepEqual((await names(page)).filter((n) => n !== 'get_state'),
    ['pause_hotkeys', 'shortcut_taken', 'pause_hotkeys', 'save_settings']);
  assert.deepEqual(await callsOf(page, 'shortcut_taken'), [{ text: 'Ctrl+Shift+S' }]);
  assert.deepEqual(await callsOf(page, 'save_settings'), [{ new: { ...SETTINGS, shotKey: 'Ctrl+Shift+S' } }]);
  assert.deepEqual(await verdict(page, 'shotKey'), { text: 'Saved.', failure: false });
  // Right under its field, not at the foot of the view.
  const [box, line] = [await field.boundingBox(), await page.locator('#shotKey-verdict').boundingBox()];
  assert.ok(line.y >= box.y + box.height && line.y - (box.y + box.height) < 12, JSON.stringify({ box, line }));
  assert.ok(line.x >= box.x - 1 && line.x + line.width <= box.x + box.width + 1);
  await page.click('#back');
  assert.equal(await page.textContent('#keys-line'), 'or press Ctrl+Shift+S');
  assert.deepEqual(await verdict(page, 'shotKey'), { text: '', failure: false }, 'a change of view clears it');
  await close(page);
});

test('keys that cannot be had turn the field red at once, say why, and recording goes on', async () => {
  const page = await open();
  await page.evaluate(() => { window.__answers.shortcut_taken = ({ text }) => text === 'Alt+Shift+Q'; });
  await options(page, 'Hotkeys');
  const cannot = (keys) => `${keys} cannot be used. Use Ctrl, Alt or Super with a key, or Print Screen.`;
  const cases = [
    ['F8 alone', 'Screenshot shortcut', 'shotKey', 'F8', 'F8', cannot('F8')],
    ['Shift with a letter', 'Screenshot shortcut', 'shotKey', 'Shift+A', 'Shift+A', cannot('Shift+A')],
    ['the other action\'s keys', 'Screenshot shortcut', 'shotKey', 'Shift+PrintScreen', 'Shift+PrintScreen',
      'Already used for Save full screen at once.'],
    ['the other way round', 'Full screen shortcut', 'fullKey', 'Alt+Shift+KeyX', 'Alt+Shift+X', 'Already used for Screenshot.'],
    ['held by another program', 'Screenshot shortcut', 'shotKey', 'Alt+Shift+Q', 'Alt+Shift+Q', 'Another program uses Alt+Shift+Q.'],
  ];
  for (const [name, label, key, press, shown, message] of cases) {
    const field = page.getByLabel(label);
    await field.click();
    await page.keyboard.press(press);
    await settle(page);
    assert.deepEqual(await verdict(page, key), { text: message, failure: true }, name);
    assert.equal(await field.inputValue(), shown, name);
    assert.ok(await field.evaluate((f) => document.activeElement === f), `${name}: still recording`);
    assert.notEqual(await field.evaluate((f) => getComputedStyle(f).borderColor), 'rgb(52, 51, 47)', `${name}: red`);
    await page.keyboard.press('Escape');
    await settle(page);
    assert.deepEqual(await verdict(page, key), { text: '', failure: false }, `${name}: cancelled`);
  }
  assert.deepEqual(await callsOf(page, 'save_settings'), []);

  // A refusal does not end the recording: the next keys are taken.
  const field = page.getByLabel('Screenshot shortcut');
  await field.click();
  await page.keyboard.press('F8');
  await page.keyboard.press('Control+F8');
  await settle(page);
  assert.deepEqual((await callsOf(page, 'save_settings')).map((c) => c.new.shotKey), ['Ctrl+F8']);
  assert.deepEqual(await verdict(page, 'shotKey'), { text: 'Saved.', failure: false });
  await close(page);
});

test('the Hotkeys tab marks the shortcut another program holds, as the recorder says it', async () => {
  const page = await open(report({ shotOk: false }));
  assert.equal(await page.textContent('#warning'), 'Alt+Shift+X is used by another app. Pick another one in Options, Hotkeys.');
  await options(page, 'Hotkeys');
  assert.deepEqual(await verdict(page, 'shotKey'), { text: 'Another program uses Alt+Shift+X.', failure: true });
  assert.deepEqual(await verdict(page, 'fullKey'), { text: '', failure: false });
  await page.getByRole('tab', { name: 'General' }).click();
  await page.getByRole('tab', { name: 'Hotkeys' }).click();
  assert.deepEqual(await verdict(page, 'shotKey'), { text: 'Another program uses Alt+Shift+X.', failure: true }, 'it stays');
  // Switched off, it holds nothing and is not marked.
  await page.evaluate((s) => { window.__answers.get_state = s; window.__fire('view', 'options'); },
    report({ settings: { shotEnabled: false }, shotOk: true }));
  await settle(page);
  assert.deepEqual(await verdict(page, 'shotKey'), { text: '', failure: false });
  await close(page);
});

test('Print Screen is recorded when it is let go', async () => {
  const page = await open();
  await options(page, 'Hotkeys');
  const field = page.getByLabel('Full screen shortcut');
  for (const [held, text] of [[null, 'PrintScreen'], ['Control', 'Ctrl+PrintScreen']]) {
    await field.click();
    if (held) await page.keyboard.down(held);
    // Only the release arrives, as some systems report it.
    await field.dispatchEvent('keyup', { code: 'PrintScreen', key: 'PrintScreen', ctrlKey: held === 'Control', bubbles: true });
    if (held) await page.keyboard.up(held);
    await settle(page);
    assert.equal((await callsOf(page, 'save_settings')).at(-1).new.fullKey, text);
  }
  // A release of any other key records nothing.
  await field.click();
  await field.dispatchEvent('keyup', { code: 'KeyS', key: 's', ctrlKey: true, bubbles: true });
  await settle(page);
  assert.equal(await field.evaluate((f) => document.activeElement === f), true);
  await close(page);
});

test('Super is recorded from its own key presses, whatever the engine calls it', async () => {
  const page = await open();
  await options(page, 'Hotkeys');
  const field = page.getByLabel('Screenshot shortcut');
  const key = (type, code, more = {}) => field.dispatchEvent(type, { code, key: code, bubbles: true, cancelable: true, ...more });
  // As WebKitGTK on X11 reports them: metaKey stays false while Super is held.
  const cases = [
    ['OSLeft then K', [['keydown', 'OSLeft'], ['keydown', 'KeyK']], 'Super+K'],
    ['OSRight, Shift then S', [['keydown', 'OSRight'], ['keydown', 'ShiftLeft', { shiftKey: true }], ['keydown', 'KeyS', { shiftKey: true }]], 'Shift+Super+S'],
    ['MetaLeft then 1', [['keydown', 'MetaLeft'], ['keydown', 'Digit1']], 'Super+1'],
    ['Super let go before K', [['keydown', 'OSLeft'], ['keyup', 'OSLeft'], ['keydown', 'KeyK']], null],
  ];
  for (const [name, events, want] of cases) {
    await field.click();
    for (const [type, code, more] of events) await key(type, code, more);
    await settle(page);
    const recording = await field.evaluate((f) => document.activeElement === f);
    if (want) {
      assert.equal(recording, false, name);
      assert.equal((await callsOf(page, 'save_settings')).at(-1)?.new.shotKey, want, name);
    } else {
      assert.equal(recording, true, `${name}: still waiting`);
      await page.keyboard.press('Escape');
    }
  }
  // Chromium's own report, metaKey set on the key itself, still works.
  await field.click();
  await page.keyboard.press('Meta+Alt+P');
  await settle(page);
  assert.equal((await callsOf(page, 'save_settings')).at(-1).new.shotKey, 'Alt+Super+P');
  await close(page);
});

test('Escape and Tab cancel: shortcuts resume, nothing is saved, the stored text comes back', async () => {
  for (const key of ['Escape', 'Tab']) {
    const page = await open();
    await options(page, 'Hotkeys');
    const field = page.getByLabel('Screenshot shortcut');
    await field.click();
    await page.keyboard.press(key);
    await settle(page);
    assert.equal(await field.evaluate((f) => document.activeElement === f), false, key);
    assert.deepEqual(await callsOf(page, 'pause_hotkeys'), [{ on: true }, { on: false }], key);
    assert.deepEqual(await callsOf(page, 'save_settings'), [], key);
    assert.equal(await field.inputValue(), 'Alt+Shift+X', key);
    assert.deepEqual(await status(page), { text: '', failure: false }, key);
    assert.equal((await names(page)).at(-1), 'get_state', `${key} re-reads the state`);
    await close(page);
  }
});

test('a taken shortcut shows its message and the old one stays', async () => {
  const text = 'Ctrl+Shift+S is used by another app. The old shortcut stays.';
  const page = await open(report(), { save_settings: { error: text } });
  await options(page, 'Hotkeys');
  const field = page.getByLabel('Screenshot shortcut');
  await field.click();
  await page.keyboard.press('Control+Shift+S');
  await settle(page);
  assert.deepEqual(await verdict(page, 'shotKey'), { text, failure: true });
  assert.equal(await field.inputValue(), 'Alt+Shift+X');
  await close(page);
});

test('the view event switches views and re-reads the state', async () => {
  const page = await open();
  for (const [name, shown] of [['options', 'options'], ['home', 'home'], ['options', 'options'], ['settings', 'home']]) {
    const before = (await callsOf(page, 'get_state')).length;
    await page.evaluate((n) => window.__fire('view', n), name);
    await settle(page);
    assert.equal(await page.isVisible(`#${shown}`), true, name);
    assert.equal(await page.isHidden(shown === 'home' ? '#options' : '#home'), true, name);
    assert.equal((await callsOf(page, 'get_state')).length, before + 1, name);
  }
  // The selected tab stays as it was.
  await options(page, 'Formats');
  await page.evaluate(() => window.__fire('view', 'options'));
  assert.equal(await page.isVisible('#section-formats'), true);
  await close(page);
});

test('the keyboard follows a change of view: to the selected tab and back to Options', async () => {
  const page = await open();
  const focused = () => page.evaluate(() => document.activeElement.textContent);
  await page.focus('#show-options');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'General');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(), 'Back');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'Options');
  await page.keyboard.press('Enter');
  assert.equal(await focused(), 'Hotkeys', 'the tab chosen before');
  await close(page);
});

test('start page buttons and folder actions; their failures go to the status line', async () => {
  const page = await open(report(), {
    open_link: { error: 'No application is registered for https links' },
    open_folder: { error: 'Cannot create /mnt/gone/Kelvo: Permission denied' },
    pick_folder: null,
  });
  await page.click('#take-shot');
  await page.click('#show-about');
  await page.click('#open-help');
  await settle(page);
  assert.deepEqual(await callsOf(page, 'open_link'), [{ which: 'help' }]);
  assert.deepEqual(await status(page), { text: 'No application is registered for https links', failure: true });
  assert.equal(await page.isVisible('#status'), true, 'visible on the start page');

  await options(page, 'General');
  assert.deepEqual(await status(page), { text: '', failure: false }, 'a change of view clears it');
  await page.click('#change-folder');
  await settle(page);
  assert.deepEqual(await callsOf(page, 'save_settings'), [], 'a cancelled dialog changes nothing');
  assert.deepEqual(await status(page), { text: '', failure: false });
  await page.click('#open-folder');
  await settle(page);
  assert.deepEqual(await status(page), { text: 'Cannot create /mnt/gone/Kelvo: Permission denied', failure: true });
  assert.deepEqual((await names(page)).filter((n) => n !== 'get_state'),
    ['take_shot', 'show_about', 'open_link', 'pick_folder', 'open_folder']);
  await close(page);
});

test('the Print Screen line names what holds the key on the reported desktop', async () => {
  const cases = [
    ['gnome', "To use Print Screen, first remove it from GNOME's own screenshot shortcuts in Settings, Keyboard, View and Customise Shortcuts, Screenshots."],
    ['kde', "To use Print Screen, first remove it from KDE's own screenshot shortcuts in System Settings, Shortcuts."],
    ['xfce', "To use Print Screen, first remove it from Xfce's own screenshot shortcut in Settings, Keyboard, Application Shortcuts."],
    ['other', "To use Print Screen, first remove it from your desktop's own screenshot shortcut in its keyboard settings."],
    [undefined, "To use Print Screen, first remove it from your desktop's own screenshot shortcut in its keyboard settings."],
    ['toString', "To use Print Screen, first remove it from your desktop's own screenshot shortcut in its keyboard settings."],
  ];
  const page = await open();
  await options(page, 'Hotkeys');
  for (const [desktop, text] of cases) {
    await page.evaluate((s) => { window.__answers.get_state = s; window.__fire('view', 'options'); }, report({ desktop }));
    await settle(page);
    assert.equal(await page.textContent('#print-hint'), text, String(desktop));
  }
  assert.equal(await page.isVisible('#print-hint'), true);
  await close(page);
});

test('a desktop that owns the shortcuts: the start page says so and Hotkeys offers its set-up', async () => {
  const sway = ['bindsym Alt+Shift+x exec /usr/bin/kelvo shot', 'bindsym Shift+Print exec /usr/bin/kelvo full'];
  const owns = 'Your desktop owns the shortcuts here. Set them up in Options, Hotkeys.';
  const cases = [
    // name, desktopShortcuts, start page line, keys line, Hotkeys text, set-up button, lines
    ['Kelvo binds them', { desktop: '', written: false, lines: [] }, '', 'or press Alt+Shift+X', null, false, ''],
    ['GNOME before set-up', { desktop: 'gnome', written: false, lines: [] }, owns, '',
      "GNOME runs the shortcuts here. Kelvo can add its shortcuts to GNOME's keyboard settings for you.", true, ''],
    ['GNOME set up', { desktop: 'gnome', written: true, lines: [] }, '', 'or press Alt+Shift+X',
      "Kelvo's shortcuts are in GNOME's keyboard settings. Changes here update them there.", false, ''],
    ['sway', { desktop: 'sway', written: false, lines: sway },
      'Your desktop owns the shortcuts here. Options, Hotkeys shows the lines for its configuration.', '',
      'Sway runs the shortcuts here. Add these lines to its configuration file, then reload it:', false, sway.join('\n')],
    ['Hyprland, both off', { desktop: 'hyprland', written: false, lines: [] },
      'Your desktop owns the shortcuts here. Options, Hotkeys shows the lines for its configuration.', '',
      'Hyprland runs the shortcuts here. Switch a shortcut on to get the line for its configuration file.', false, ''],
  ];
  const page = await open();
  for (const [name, desktopShortcuts, line, keys, text, setup, lines] of cases) {
    await page.evaluate((s) => { window.__answers.get_state = s; window.__fire('view', 'home'); }, report({ desktopShortcuts }));
    await settle(page);
    const home = await page.evaluate(() => ({
      line: document.getElementById('desktop-line').checkVisibility() ? document.getElementById('desktop-line').textContent : '',
      keys: document.getElementById('keys-line').hidden ? '' : document.getElementById('keys-line').textContent,
    }));
    assert.deepEqual(home, { line, keys }, name);
    await options(page, 'Hotkeys');
    const hotkeys = await page.evaluate(() => {
      const shown = (id) => document.getElementById(id).checkVisibility();
      return {
        text: shown('desktop-keys') ? document.getElementById('desktop-keys-text').textContent : null,
        setup: shown('gnome-setup'),
        lines: shown('config-lines') ? document.getElementById('config-lines').textContent : '',
        copy: shown('copy-lines'),
      };
    });
    assert.deepEqual(hotkeys, { text, setup, lines, copy: lines !== '' }, name);
    await page.click('#back');
  }
  await close(page);
});

test('"Set up in GNOME" asks the native side once and shows the answer; Copy copies the lines', async () => {
  const before = report({ desktopShortcuts: { desktop: 'gnome', written: false, lines: [] } });
  const page = await open(before, {
    set_up_desktop_shortcuts: report({ desktopShortcuts: { desktop: 'gnome', written: true, lines: [] } }),
  });
  await options(page, 'Hotkeys');
  await page.getByRole('button', { name: 'Set up in GNOME' }).click();
  await settle(page);
  assert.deepEqual(await callsOf(page, 'set_up_desktop_shortcuts'), [{}]);
  assert.deepEqual(await status(page), { text: 'Saved.', failure: false });
  assert.equal(await page.isVisible('#gnome-setup'), false);
  assert.deepEqual(await callsOf(page, 'save_settings'), []);

  // A refusal keeps the button and shows the native text.
  await page.evaluate((s) => {
    window.__answers.get_state = s;
    window.__answers.set_up_desktop_shortcuts = () => Promise.reject("GNOME's keyboard settings could not be changed.");
    window.__fire('view', 'options');
  }, before);
  await settle(page);
  await page.click('#gnome-setup');
  await settle(page);
  assert.deepEqual(await status(page), { text: "GNOME's keyboard settings could not be changed.", failure: true });
  assert.equal(await page.isVisible('#gnome-setup'), true);

  const lines = ['bind = ALT SHIFT, x, exec, /usr/bin/kelvo shot'];
  await page.evaluate((s) => { window.__answers.get_state = s; window.__fire('view', 'options'); },
    report({ desktopShortcuts: { desktop: 'hyprland', written: false, lines } }));
  await settle(page);
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
  await page.click('#copy-lines');
  await settle(page);
  assert.deepEqual(await status(page), { text: 'Copied.', failure: false });
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), lines[0]);
  await close(page);
});

test('a desktop that asks before screenshots: the start page line and the step in General', async () => {
  const page = await open(report({ screenshotPermission: 'unasked' }));
  await settle(page);
  assert.equal(await page.isVisible('#permission-line'), true);
  assert.equal(await page.textContent('#permission-line'), 'Kelvo may not take screenshots yet. Allow them in Options, General.');
  await options(page, 'General');
  assert.equal(await page.textContent('#permission-text'),
    'Your desktop asks once whether Kelvo may take screenshots. Answer it now, while this window is in front.');

  // The user refuses: the failure shows and the step stays, now offering to ask again.
  await page.evaluate((refused) => {
    window.__answers.allow_screenshots = () => { window.__answers.get_state = refused; return false; };
  }, report({ screenshotPermission: 'refused' }));
  await page.click('#allow-screenshots');
  await settle(page);
  assert.deepEqual(await status(page), { text: 'Your desktop did not allow screenshots.', failure: true });
  assert.equal(await page.textContent('#permission-text'),
    'Your desktop does not let Kelvo take screenshots. Click the button to be asked again.');

  // Allowed: the step and the start page line go.
  await page.evaluate((granted) => {
    window.__answers.allow_screenshots = () => { window.__answers.get_state = granted; return true; };
  }, report({ screenshotPermission: 'granted' }));
  await page.click('#allow-screenshots');
  await settle(page);
  assert.deepEqual(await status(page), { text: 'Screenshots are allowed.', failure: false });
  assert.equal(await page.isVisible('#permission'), false);
  assert.equal(await page.evaluate(() => document.getElementById('permission-line').hidden), true);
  assert.equal((await callsOf(page, 'allow_screenshots')).length, 2);
  await close(page);
});

test('GNOME with nothing to show the tray icon: the start page says once how to get it', async () => {
  const HINT = 'GNOME shows Kelvo\'s icon next to the clock only with the AppIndicator extension. Install the package '
    + 'gnome-shell-extension-appindicator, turn the extension on in the Extensions app, then log out and back in.';
  const missing = report({ desktop: 'gnome', trayIcon: 'missing' });
  // The page loads in a hidden window, as at the start with the session, and is shown later.
  const page = await openPage(browser, server.origin, 'index.html', {
    answers: { get_state: missing },
    init: () => {
      let state = sessionStorage.getItem('shown') ? 'visible' : 'hidden';
      Object.defineProperty(document, 'visibilityState', { get: () => state });
      window.__show = () => {
        state = 'visible';
        sessionStorage.setItem('shown', '1');
        document.dispatchEvent(new Event('visibilitychange'));
      };
    },
  });
  await settle(page);
  const hint = () => page.evaluate(() => (document.getElementById('tray-hint').hidden
    ? null : document.getElementById('tray-hint-text').textContent));
  const said = () => page.evaluate(() => localStorage.getItem('trayHintSaid'));
  const view = (state) => page.evaluate((s) => { window.__answers.get_state = s; window.__fire('view', 'home'); }, state);

  // Nobody has seen it yet: a reload of the still hidden page says it again.
  assert.equal(await hint(), HINT);
  assert.equal(await said(), null);
  await page.reload();
  await settle(page);
  assert.equal(await hint(), HINT);

  // Seen: it stays while this page lasts, and no later page says it again.
  await page.evaluate(() => window.__show());
  assert.equal(await said(), '1');
  await view(missing);
  await settle(page);
  assert.equal(await hint(), HINT);
  await page.reload();
  await settle(page);
  assert.equal(await hint(), null);
  await close(page);

  // "Got it" takes it away at once; an icon that shows (the extension turned on) takes it away too.
  const fresh = await open(missing);
  await settle(fresh);
  await fresh.click('#tray-hint-done');
  assert.equal(await fresh.isVisible('#tray-hint'), false);
  await close(fresh);
  const cases = [
    ['icon shown', report({ desktop: 'gnome', trayIcon: 'shown' })],
    ['not known yet', report({ desktop: 'gnome', trayIcon: '' })],
    ['another desktop', report({ desktop: 'kde', trayIcon: 'missing' })],
  ];
  for (const [name, state] of cases) {
    const other = await open(state);
    await settle(other);
    assert.equal(await other.isVisible('#tray-hint'), false, name);
    assert.equal(await other.evaluate(() => localStorage.getItem('trayHintSaid')), null, name);
    await close(other);
  }
});

test('every control of each view has an English name in the accessibility tree and a focus ring', async () => {
  const page = await open(report({ settings: { format: 'jpg' } }));
  const recordHint = 'Click a field and press the new keys. Press Esc to cancel.';
  const views = [
    ['start page', async () => {}, [
      ['button', 'Take a screenshot', ''], ['button', 'Options', ''], ['button', 'About', ''], ['button', 'Help', '']]],
    ['General', () => options(page, 'General'), [
      ['button', 'Back', ''], ['tab', 'General', ''], ['tab', 'Hotkeys', ''], ['tab', 'Formats', ''],
      ['checkbox', 'Show a notification after copy and save', ''], ['checkbox', 'Keep the selected area position', ''],
      ['checkbox', 'Capture the cursor on a screenshot', ''], ['checkbox', 'Start Kelvo when I log in', ''],
      ['button', 'Change folder', ''], ['button', 'Open folder', '']]],
    ['Hotkeys', () => page.getByRole('tab', { name: 'Hotkeys' }).click(), [
      ['button', 'Back', ''], ['tab', 'General', ''], ['tab', 'Hotkeys', ''], ['tab', 'Formats', ''],
      ['checkbox', 'Screenshot', ''], ['textbox', 'Screenshot shortcut', recordHint],
      ['checkbox', 'Save full screen at once', ''], ['textbox', 'Full screen shortcut', recordHint]]],
    ['Formats', () => page.getByRole('tab', { name: 'Formats' }).click(), [
      ['button', 'Back', ''], ['tab', 'General', ''], ['tab', 'Hotkeys', ''], ['tab', 'Formats', ''],
      ['combobox', 'Save pictures as', ''], ['slider', 'JPG quality', '']]],
  ];
  for (const [view, show, expected] of views) {
    await show();
    await settle(page);
    assert.deepEqual(await controls(page), expected, view);
    // Every control is a Tab stop (the tabs are one stop: arrows move between them), and each
    // stop shows the ring. Tabbing through a shortcut field records nothing.
    const stops = await tabStops(page);
    assert.equal(stops.length, expected.length - (expected.some(([role]) => role === 'tab') ? 2 : 0), view);
    assert.deepEqual(stops.filter((s) => !s.ring), [], `${view}: stops without a ring`);
  }
  assert.deepEqual(await callsOf(page, 'save_settings'), []);
  await close(page);
});

test('the start page says what closing the window leaves: the tray icon, or where nothing shows it, the ways back', async () => {
  const cases = [
    ['icon shown', report({ trayIcon: 'shown' }), 'Closing this window keeps Kelvo next to the clock.'],
    ['not known yet', report({ trayIcon: '' }), 'Closing this window keeps Kelvo next to the clock.'],
    ['no tray, shortcut works', report({ trayIcon: 'missing' }),
      'Kelvo has no icon next to the clock here. Closing this window keeps it running: press Alt+Shift+X for a screenshot, or start Kelvo again to come back.'],
    ['no tray, shortcut held by another program', report({ trayIcon: 'missing', shotOk: false }),
      'Kelvo has no icon next to the clock here. Closing this window keeps it running: start Kelvo again to come back.'],
    ['no tray, shortcut off', report({ trayIcon: 'missing', settings: { shotEnabled: false } }),
      'Kelvo has no icon next to the clock here. Closing this window keeps it running: start Kelvo again to come back.'],
  ];
  for (const [name, state, want] of cases) {
    const page = await open(state);
    assert.equal(await page.locator('#close-line').textContent(), want, name);
    await close(page);
  }
});

test('Options warns about a save folder that cannot take pictures, and the warning goes with a usable one', async () => {
  const page = await open(report({ folder: '/home/ada/file/shots', folderProblem: 'Not a directory' }), {
    pick_folder: '/home/ada/Shots',
  });
  await page.click('#show-options');
  assert.equal(await page.locator('#folder-warning').textContent(),
    'Pictures cannot be saved in this folder: Not a directory. Choose another one.');
  assert.equal(await page.isVisible('#folder-warning'), true);
  await page.evaluate((fixed) => { window.__answers.save_settings = () => fixed; }, report({ folder: '/home/ada/Shots', folderProblem: '' }));
  await page.click('#change-folder');
  await page.waitForFunction(() => document.getElementById('folder-warning').hidden);
  await close(page);
});
