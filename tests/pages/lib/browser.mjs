// Shared set-up for page tests: one headless Chromium, a static server over pages/,
// and the fake bridge in place of pages/shared/bridge.js.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before } from 'node:test';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PAGES_DIR = path.resolve(here, '../../../pages');
const FAKE_BRIDGE = path.join(here, 'fake-bridge.js');
// The pages' catalogues the build makes from po/ (cmake/translations.cmake).
const CATALOGUES = process.env.KELVO_PAGE_CATALOGUES ?? path.resolve(here, '../../../build/page-catalogues/locale');

// The catalogue the program hands a page shown in `language`.
export function catalogue(language) {
  const file = path.join(CATALOGUES, `${language}.json`);
  if (!fs.existsSync(file)) throw new Error(`no catalogue ${file}: build first, or set KELVO_PAGE_CATALOGUES`);
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
  '.svg': 'image/svg+xml', '.png': 'image/png', '.json': 'application/json',
};

// Serves pages/ at /, and anything under tests/pages at /tests/ (fixtures).
export function startServer() {
  const testsDir = path.resolve(here, '..');
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://localhost');
    let file;
    if (url.pathname.startsWith('/tests/')) file = path.join(testsDir, url.pathname.slice(7));
    else file = path.join(PAGES_DIR, url.pathname);
    if (!file.startsWith(PAGES_DIR) && !file.startsWith(testsDir)) { res.writeHead(403); res.end(); return; }
    fs.readFile(file, (err, data) => {
      if (err) { res.writeHead(404); res.end(); return; }
      res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] ?? 'application/octet-stream' });
      res.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({ server, origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() });
  }));
}

export async function launch() {
  return chromium.launch({
    executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run', '--disable-quic'],
  });
}

// Opens a page with the fake bridge. `answers` maps a command name to a JSON value, or to
// {error: "text"}; `label` is the window label the page sees. Calls land in window.__calls.
// `language` other than English hands the page that catalogue, as the program does; `init`
// runs before the page's own scripts on every load.
export async function openPage(browser, origin, pagePath, { answers = {}, label = 'main', viewport, language = 'en', init } = {}) {
  const context = await browser.newContext({ viewport: viewport ?? { width: 800, height: 600 } });
  const page = await context.newPage();
  await page.addInitScript(([a, l]) => { window.__answers = a; window.__label = l; }, [answers, label]);
  if (init) await page.addInitScript(init);
  if (language !== 'en') await page.addInitScript((c) => { window.__kelvoCatalogue = c; }, catalogue(language));
  await page.route('**/shared/bridge.js', (route) => route.fulfill({
    contentType: 'text/javascript', body: fs.readFileSync(FAKE_BRIDGE, 'utf8'),
  }));
  page.on('pageerror', (e) => { page.__errors = [...(page.__errors ?? []), e]; });
  await page.goto(origin + '/' + pagePath);
  return page;
}

// One server and one browser for a test file: started before its tests (then handed to
// `ready`, which may prepare more) and closed after them.
export function useBrowser(ready) {
  let server;
  let browser;
  before(async () => {
    server = await startServer();
    browser = await launch();
    await ready(server, browser);
  });
  after(async () => {
    await browser?.close();
    server?.close();
  });
}
