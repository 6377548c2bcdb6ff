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
    ['checkbox', 'Ganzen Bildschirm sofort speichern', ''], ['textbox', 'Tastenkürzel für ganzen Bildschirm', hint]]);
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
  assert.equal(await app.textContent('#keys-line'), 'oder drücken Sie Alt+Shift+X');
  assert.equal(await app.textContent('#warning'),
    'Shift+PrintScreen wird von einer anderen Anwendung verwendet. Wählen Sie unter Einstellungen, Tastenkürzel ein anderes.');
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

test('without a tray icon the close line and an unusable folder are said in German and Arabic', async () => {
  const cases = [
    ['de', 'Kelvo hat hier kein Symbol neben der Uhr. Nach dem Schließen dieses Fensters läuft Kelvo weiter: Drücken Sie Alt+Shift+X für ein Bildschirmfoto, oder starten Sie Kelvo erneut, um zurückzukehren.',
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
