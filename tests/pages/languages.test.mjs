// The app and About pages in the user's language: German names in the accessibility tree,
// no English text left where the catalogue has a translation, and Arabic pages that run right
// to left.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { controls } from './lib/accessibility.mjs';
import { catalogue, openPage, useBrowser } from './lib/browser.mjs';
import { startShot } from './lib/editor-page.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

const REPORT = {
  settings: {
    notifications: true, keepSelection: false, captureCursor: false, folder: '', shotEnabled: true,
    shotKey: 'Alt+Shift+X', fullEnabled: true, fullKey: 'Shift+PrintScreen', format: 'jpg', quality: 90,
  },
  autostart: false, shotOk: true, fullOk: false, version: '0.1.0', folder: '/home/ada/Bilder', desktop: 'gnome',
};

async function openApp(language) {
  const page = await openPage(browser, server.origin, 'index.html', {
    language, answers: { get_state: REPORT }, viewport: { width: 560, height: 620 },
  });
  await page.waitForFunction(() => document.querySelector('.shortcut').value !== '');
  return page;
}

async function openAbout(language) {
  const page = await openPage(browser, server.origin, 'about.html', {
    language, label: 'about', answers: { get_state: REPORT }, viewport: { width: 380, height: 400 },
  });
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  return page;
}

test('German pages give German names to every control', async () => {
  const app = await openApp('de');
  assert.deepEqual(await controls(app), [
    ['button', 'Bildschirmfoto aufnehmen', ''], ['button', 'Einstellungen', ''], ['button', 'Info', ''],
    ['button', 'Hilfe', '']]);
  await app.getByRole('button', { name: 'Einstellungen' }).click();
  await app.getByRole('tab', { name: 'Tastenkürzel' }).click();
  const hint = 'Klicken Sie in ein Feld und drücken Sie die neuen Tasten. Mit Esc abbrechen.';
  assert.deepEqual(await controls(app), [
    ['button', 'Zurück', ''], ['tab', 'Allgemein', ''], ['tab', 'Tastenkürzel', ''], ['tab', 'Formate', ''],
    ['checkbox', 'Bildschirmfoto', ''], ['textbox', 'Tastenkürzel für Bildschirmfoto', hint],
    ['checkbox', 'Ganzen Bildschirm sofort speichern', ''],
    ['textbox', 'Tastenkürzel für ganzen Bildschirm', `${hint} Ein anderes Programm verwendet Umschalt+Druck.`]]);
  await app.context().close();

  const about = await openAbout('de');
  assert.deepEqual(await controls(about),
    [['button', 'Nutzungsbedingungen', ''], ['button', 'maelwick.example', ''], ['button', 'OK', '']]);
  assert.equal(await about.textContent('#version'), 'Version 0.1.0');
  assert.match(await about.textContent('#rights'), /^© \d{4} maelwick\. Alle Rechte vorbehalten\.$/);
  assert.equal(await about.title(), 'Über Kelvo');
  await about.context().close();
});

test('lines the pages write themselves come in German, with their values in place', async () => {
  const app = await openApp('de');
  assert.equal(await app.textContent('#keys-line'), 'oder drücken Sie Alt+Umschalt+X');
  assert.equal(await app.textContent('#warning'),
    'Umschalt+Druck wird von einer anderen Anwendung verwendet. Wählen Sie unter Einstellungen, Tastenkürzel ein anderes.');
  assert.match(await app.textContent('#print-hint'), /^Um die Druck-Taste zu verwenden, .* Einstellungen, Tastatur, /);
  await app.getByRole('button', { name: 'Einstellungen' }).click();
  await app.getByRole('checkbox', { name: 'Mauszeiger im Bildschirmfoto aufnehmen' }).check();
  await app.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.equal(await app.textContent('#status'), 'Gespeichert.');
  assert.equal(app.__errors, undefined);
  await app.context().close();
});

// Every text and named attribute a person reads, in every view, outside translate="no".
const readTexts = (page) => page.evaluate(() => {
  const out = [];
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) {
    if (!n.parentElement.closest('[translate="no"]')) out.push(n.data.replace(/\s+/g, ' ').trim());
  }
  for (const el of document.body.querySelectorAll('[aria-label], [title], [placeholder], [alt]')) {
    for (const a of ['aria-label', 'title', 'placeholder', 'alt']) out.push((el.getAttribute(a) ?? '').trim());
  }
  return out.filter(Boolean);
});

test('no English text is left on the pages where the catalogue has a translation', async () => {
  for (const language of ['de', 'ar']) {
    const { texts } = catalogue(language);
    for (const page of [await openApp(language), await openAbout(language)]) {
      const left = (await readTexts(page)).filter((text) => Object.hasOwn(texts, text) && texts[text] !== text);
      assert.deepEqual(left, [], `${language} ${page.url()}`);
      await page.context().close();
    }
  }
});

test('Arabic pages run right to left: the brand, the tabs and the arrow keys mirror', async () => {
  const app = await openApp('ar');
  assert.deepEqual(await app.evaluate(() => [document.documentElement.lang, document.documentElement.dir]), ['ar', 'rtl']);
  const box = async (selector) => (await app.locator(selector).first().boundingBox());
  // The logo starts the line, so it stands at the right of the title.
  assert.ok((await box('.brand .logo')).x > (await box('.brand .title')).x);
  await app.getByRole('button', { name: 'الخيارات' }).click();
  const general = await box('#tab-general');
  const hotkeys = await box('#tab-hotkeys');
  assert.ok(general.x > hotkeys.x, 'the first tab stands at the right');
  // Left is forward in a right-to-left page.
  await app.getByRole('tab', { name: 'عام' }).focus();
  await app.keyboard.press('ArrowLeft');
  assert.equal(await app.evaluate(() => document.activeElement.id), 'tab-hotkeys');
  await app.getByRole('tab', { name: 'التنسيقات' }).click();
  // The list's arrow sits at the end of the field, which is its left side here.
  const padding = await app.evaluate(() => getComputedStyle(document.getElementById('format')).paddingLeft);
  assert.equal(padding, '28px');
  await app.context().close();

  const about = await openAbout('ar');
  assert.equal(await about.evaluate(() => document.documentElement.dir), 'rtl');
  assert.deepEqual((await controls(about)).map(([, name]) => name), ['شروط الاستخدام', 'maelwick.example', 'موافق']);
  await about.context().close();
});

test('English stays the page\'s own text, left to right', async () => {
  const page = await openApp('en');
  assert.deepEqual(await page.evaluate(() => [document.documentElement.lang, document.documentElement.dir]), ['en', 'ltr']);
  assert.equal(await page.textContent('#keys-line'), 'or press Alt+Shift+X');
  await page.context().close();
});

async function openEditor(language) {
  const page = await openPage(browser, server.origin, 'overlay.html', {
    language, label: 'overlay-0', answers: { shot_info: null }, viewport: { width: 900, height: 640 },
  });
  await page.waitForFunction(() => window.__calls.some((c) => c.name === 'shot_info'));
  await startShot(page);
  return page;
}

test('the editor: German names on its bars; in Arabic the bars mirror and text is typed right to left', async () => {
  const german = await openEditor('de');
  const shapes = german.getByRole('toolbar', { name: 'Auswahlform' });
  assert.ok(await shapes.getByRole('button', { name: /^Rechteck/ }).isVisible());
  assert.ok(await shapes.getByRole('button', { name: 'Schließen (Esc)' }).isVisible());
  await german.context().close();

  const arabic = await openEditor('ar');
  const bar = arabic.getByRole('toolbar', { name: 'شكل التحديد' });
  const [first, second] = await bar.getByRole('button').all();
  assert.equal(await first.getAttribute('data-shape'), 'rect');
  assert.ok((await first.boundingBox()).x > (await second.boundingBox()).x, 'the first shape stands at the right');
  assert.equal(await arabic.evaluate(() => getComputedStyle(document.getElementById('typing')).direction), 'rtl');
  assert.equal(arabic.__errors, undefined);
  await arabic.context().close();
});

test('the editor\'s key list in German and Arabic: its words translated, the keys as they are', async () => {
  for (const [language, title, pen, move] of [['de', 'Tasten', 'Stift', /Auswahl verschieben/], ['ar', 'المفاتيح', 'قلم', /تحريك التحديد/]]) {
    const page = await openEditor(language);
    await page.keyboard.press('F1');
    const list = page.getByRole('dialog', { name: title });
    assert.ok(await list.isVisible(), language);
    const rows = await list.locator('.key-row').evaluateAll((rs) => rs.map((r) => [r.children[0].textContent, r.children[1].textContent]));
    assert.ok(rows.some(([k, what]) => k === 'P' && what === pen), `${language}: ${JSON.stringify(rows.slice(0, 12))}`);
    assert.ok(rows.some(([k, what]) => k === 'Ctrl+Z' && !/[A-Za-z]{3}/.test(what) === (language === 'ar')), language);
    assert.ok(rows.some(([, what]) => move.test(what)), language);
    assert.equal(await page.locator('#keys kbd').first().getAttribute('dir'), 'ltr');
    await page.context().close();
  }
});

// The app page over a fake native side that keeps what "save_settings" stores.
async function openKeeping(language, viewport = { width: 560, height: 620 }) {
  const page = await openPage(browser, server.origin, 'index.html', { language, answers: { get_state: REPORT }, viewport });
  await page.evaluate(() => {
    let stored = window.__answers.get_state;
    window.__answers.get_state = () => stored;
    window.__answers.save_settings = ({ new: s }) => (stored = { ...stored, settings: s });
  });
  await page.waitForFunction(() => document.querySelector('.shortcut').value !== '');
  return page;
}
const fieldsAndVerdicts = (page) => page.evaluate(() => [...document.querySelectorAll('.shortcut')].map((f) => [
  f.value, document.getElementById(`${f.dataset.key}-verdict`).textContent, f.classList.contains('refused')]));

test('shortcuts read in the user\'s language: key names, the held mark and every verdict; the stored text stays English', async () => {
  const LRI = '\u2066', PDI = '\u2069';
  const ar = catalogue('ar').texts;
  const cases = {
    de: {
      tab: ['Einstellungen', 'Tastenkürzel'], keysLine: 'oder drücken Sie Alt+Umschalt+X',
      shown: [['Alt+Umschalt+X', '', false], ['Umschalt+Druck', 'Ein anderes Programm verwendet Umschalt+Druck.', true]],
      saved: ['Strg+Umschalt+S', 'Gespeichert.', false],
      same: 'Bereits belegt für „Ganzen Bildschirm sofort speichern“.',
    },
    ar: {
      tab: [ar['Options'], ar['Hotkeys']], keysLine: null,
      shown: [['Alt+Shift+X', '', false], ['Shift+PrintScreen', `برنامج آخر يستخدم ${LRI}Shift+PrintScreen${PDI}.`, true]],
      saved: ['Ctrl+Shift+S', ar['Saved.'], false], same: `مستخدم بالفعل لـ «${ar['Save full screen at once']}».`,
    },
  };
  for (const [language, want] of Object.entries(cases)) {
    const { texts } = catalogue(language);
    const page = await openKeeping(language);
    if (want.keysLine) assert.equal(await page.textContent('#keys-line'), want.keysLine);
    await page.getByRole('button', { name: want.tab[0] }).click();
    await page.getByRole('tab', { name: want.tab[1] }).click();
    assert.deepEqual(await fieldsAndVerdicts(page), want.shown, language);

    const shot = page.locator('[data-key="shotKey"]');
    await shot.click();
    await page.keyboard.down('Control');
    assert.equal(await shot.inputValue(), `${language === 'de' ? 'Strg' : 'Ctrl'}+…`, `${language}: held`);
    await page.keyboard.up('Control');
    await page.keyboard.press('F8');
    const f8 = texts['{shortcut} cannot be used. Use Ctrl, Alt or Super with a key, or Print Screen.'].replace('{shortcut}', 'F8');
    assert.equal(await page.textContent('#shotKey-verdict'), f8, `${language}: F8`);
    await page.keyboard.press('Shift+PrintScreen');
    assert.equal(await page.textContent('#shotKey-verdict'), want.same, `${language}: the other action's keys`);
    await page.keyboard.press('Control+Shift+S');
    await page.waitForFunction(() => !document.querySelector('[data-key="shotKey"]:focus')
      && document.getElementById('shotKey-verdict').textContent !== '');
    assert.deepEqual((await fieldsAndVerdicts(page))[0], want.saved, `${language}: saved`);
    const saved = await page.evaluate(() => window.__calls.filter((c) => c.name === 'save_settings').map((c) => c.args.new.shotKey));
    assert.deepEqual(saved, ['Ctrl+Shift+S'], `${language}: stored in English`);
    assert.equal(page.__errors, undefined);
    await page.context().close();
  }
});

test('the editor\'s card name, own colour and text background in German and Arabic', async () => {
  const cases = [
    ['de', 'Anthrazit · Story 1080 × 1920', 'Eigene Farbe (Ctrl+8)', 'Texthintergrund (Shift+T)'],
    ['ar', 'فحمي · قصة \u20661080 × 1920\u2069', 'لون مخصص (Ctrl+8)', 'خلفية النص (Shift+T)'],
  ];
  for (const [language, card, own, backdrop] of cases) {
    const page = await openEditor(language);
    await page.evaluate(() => localStorage.setItem('background', '{"color":"carbon","size":"1080x1920"}'));
    await page.reload();
    await page.waitForFunction(() => window.__calls.some((c) => c.name === 'shot_info'));
    await startShot(page);
    await page.mouse.move(300, 200);
    await page.mouse.down();
    await page.mouse.move(500, 400, { steps: 3 });
    await page.mouse.up();
    assert.equal(await page.locator('#tools .live-word').textContent(), card, language);
    assert.equal(await page.locator('#tools button.custom').getAttribute('title'), own, language);
    await page.keyboard.press('t');
    assert.equal(await page.locator('#tools [data-act="text-backdrop"]').getAttribute('title'), backdrop, language);
    await page.context().close();
  }
});

test('German: a wrapping label leaves the shortcut fields in one column, each with its verdict under it', async () => {
  const page = await openKeeping('de', { width: 400, height: 620 });
  await page.getByRole('button', { name: 'Einstellungen' }).click();
  await page.getByRole('tab', { name: 'Tastenkürzel' }).click();
  const rows = await page.evaluate(() => [...document.querySelectorAll('.hotkey')].map((row) => {
    const [label, field, verdict] = [row.querySelector('.check'), row.querySelector('.shortcut'), row.querySelector('.verdict')]
      .map((e) => e.getBoundingClientRect());
    return { labelLines: Math.round(label.height / 21), field: [field.x, field.width], verdictBelow: verdict.height === 0 || verdict.y >= field.bottom };
  }));
  assert.ok(rows.some((r) => r.labelLines > 1), `a label wraps at this width: ${JSON.stringify(rows)}`);
  assert.deepEqual(rows[0].field, rows[1].field, JSON.stringify(rows));
  assert.equal(rows[0].field[1], 220);
  assert.ok(rows.every((r) => r.verdictBelow));
  await page.context().close();
});

// Whether a text reads left to right where it is shown: its first character stands left of its last.
const readsLeftToRight = (page, selector) => page.evaluate((s) => {
  const node = [...document.querySelector(s).childNodes].find((n) => n.nodeType === Node.TEXT_NODE && n.data.trim());
  const at = (i) => { const r = document.createRange(); r.setStart(node, i); r.setEnd(node, i + 1); return r.getBoundingClientRect().x; };
  const text = node.data.trimEnd();
  return at(text.search(/\S/)) < at(text.length - 1);
}, selector);

test('Arabic: paths, keys and sizes read left to right inside right-to-left pages', async () => {
  const app = await openKeeping('ar');
  assert.equal(await readsLeftToRight(app, '#keys-line .keycap'), true, 'the key cap');
  await app.getByRole('button', { name: 'الخيارات' }).click();
  assert.equal(await readsLeftToRight(app, '#folder'), true, 'the save folder');
  const folder = await app.locator('#folder').boundingBox();
  const label = await app.locator('.folder > div').first().boundingBox();
  assert.ok(Math.abs(folder.x + folder.width - (label.x + label.width)) < 2, 'the path stands at the right, under its label');
  await app.context().close();

  const editor = await openEditor('ar');
  await editor.mouse.move(100, 100);
  await editor.waitForFunction(() => !document.getElementById('loupe').hidden);
  assert.match(await editor.textContent('#loupe .loupe-text'), /^\d+, \d+ {2}#[0-9A-F]{6}$/);
  assert.equal(await readsLeftToRight(editor, '#loupe .loupe-text'), true, 'the magnifier\'s place and colour');
  await editor.mouse.down();
  await editor.mouse.move(700, 500, { steps: 4 });
  await editor.mouse.up();
  await editor.waitForFunction(() => !document.getElementById('size').hidden);
  assert.match(await editor.textContent('#size'), /^\d+ × \d+$/);
  assert.equal(await readsLeftToRight(editor, '#size'), true, 'the size label');
  await editor.context().close();
});

test('the card panel\'s size list shows its longest choice whole, in German and Arabic', async () => {
  for (const language of ['de', 'ar']) {
    const page = await openEditor(language);
    await page.mouse.move(100, 100);
    await page.mouse.down();
    await page.mouse.move(400, 300, { steps: 4 });
    await page.mouse.up();
    await page.locator('#tools button[data-act="background"]').click();
    const fit = await page.locator('#bg-size').evaluate((select) => {
      const style = getComputedStyle(select);
      const ctx = document.createElement('canvas').getContext('2d');
      ctx.font = `${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return { widest: Math.max(...[...select.options].map((o) => ctx.measureText(o.text).width)), room };
    });
    assert.ok(fit.widest <= fit.room, `${language}: ${JSON.stringify(fit)}`);
    const [select, panel] = [await page.locator('#bg-size').boundingBox(), await page.locator('#panel').boundingBox()];
    assert.ok(select.x >= panel.x && select.x + select.width <= panel.x + panel.width, `${language}: inside the panel`);
    await page.context().close();
  }
});

test('without a tray icon the close line and an unusable folder are said in German and Arabic', async () => {
  const cases = [
    ['de', 'Kelvo hat hier kein Symbol neben der Uhr. Nach dem Schließen dieses Fensters läuft Kelvo weiter: Drücken Sie Alt+Umschalt+X für ein Bildschirmfoto, oder starten Sie Kelvo erneut, um zurückzukehren.',
      'In diesem Ordner können keine Bilder gespeichert werden: Not a directory. Wählen Sie einen anderen.', 'Kelvo-Optionen'],
    ['ar', 'ليس لـ Kelvo أيقونة بجانب الساعة هنا. إغلاق هذه النافذة يُبقيه يعمل: اضغط Alt+Shift+X لالتقاط الشاشة، أو شغّل Kelvo مرة أخرى للعودة.',
      'لا يمكن حفظ الصور في هذا المجلد: Not a directory. اختر مجلدًا آخر.', 'خيارات Kelvo'],
  ];
  for (const [language, closeLine, folderWarning, optionsTitle] of cases) {
    const page = await openPage(browser, server.origin, 'index.html', {
      language, answers: { get_state: { ...REPORT, trayIcon: 'missing', folderProblem: 'Not a directory' } },
    });
    await page.waitForFunction(() => document.querySelector('.shortcut').value !== '');
    assert.equal(await page.locator('#close-line').textContent(), closeLine, language);
    await page.click('#show-options');
    assert.equal(await page.locator('#folder-warning').textContent(), folderWarning, language);
    assert.equal(await page.title(), optionsTitle, language);
    await page.context().close();
  }
});
