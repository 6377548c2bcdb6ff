import { test } from 'node:test';
import assert from 'node:assert/strict';
import { launch, startServer } from './lib/browser.mjs';

test('headless Chromium starts and serves the pages folder', async () => {
  const server = await startServer();
  const browser = await launch();
  try {
    const page = await browser.newPage();
    const res = await page.goto(server.origin + '/tests/lib/browser.mjs');
    assert.equal(res.status(), 200);
  } finally {
    await browser.close();
    server.close();
  }
});
