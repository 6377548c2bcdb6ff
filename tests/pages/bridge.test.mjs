// The real pages/shared/bridge.js against stand-ins for what the program gives a page:
// the script message handlers, fetch of kelvo://app/ipc/NAME, kelvoBytes and the label.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';

let server, browser;
useBrowser((s, b) => { server = s; browser = b; });

// Stands in for the program: replies come from window.__reply(message) (a value, or
// {reject: x} for a rejection with x); ipc answers from window.__ipc(url, init).
function programStandIn() {
  window.__posted = [];
  window.__emitted = [];
  window.__requests = [];
  window.__kelvoLabel = 'overlay-1';
  window.webkit = {
    messageHandlers: {
      kelvo: {
        postMessage(text) {
          const message = JSON.parse(text);
          window.__posted.push(message);
          const answer = window.__reply ? window.__reply(message) : null;
          if (answer && typeof answer === 'object' && 'reject' in answer) return Promise.reject(answer.reject);
          return Promise.resolve(JSON.stringify(answer));
        },
      },
      kelvoEmit: { postMessage(text) { window.__emitted.push(JSON.parse(text)); } },
    },
  };
  // The program gives the top frame a poster and a fetch that add its key; the stand-ins add none.
  window.__kelvoPost = (handler, text) => window.webkit.messageHandlers[handler].postMessage(text);
  window.__kelvoFetch = (url, init) => window.fetch(url, init);
  window.fetch = async (url, init) => {
    const body = init.body;
    window.__requests.push({
      url, method: init.method, headers: init.headers,
      kind: body instanceof ArrayBuffer ? 'ArrayBuffer' : ArrayBuffer.isView(body) ? 'view' : typeof body,
      bytes: body instanceof ArrayBuffer || ArrayBuffer.isView(body) ? body.byteLength : null,
      text: typeof body === 'string' ? body : null,
    });
    const [status, answer] = window.__ipc ? window.__ipc(url, init) : [200, 'null'];
    return new Response(answer, { status });
  };
}

async function bridgePage() {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.addInitScript(programStandIn);
  await page.goto(server.origin + '/about.html');
  await page.evaluate(async () => { window.bridge = await import('/shared/bridge.js'); });
  return page;
}

test('invoke sends name and arguments and settles with the answer or the plain error text', async () => {
  const page = await bridgePage();
  const result = await page.evaluate(async () => {
    window.__reply = ({ name }) => ({
      get_state: { version: '0.1.0', settings: { quality: 90 } },
      hide_window: null,
      shot_info: { reject: 'Not an editor window.' },
      open_link: { reject: new Error('The browser is gone.') },
    }[name]);
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
    return {
      state: await settle(window.bridge.invoke('get_state')),
      hidden: await settle(window.bridge.invoke('hide_window')),
      notEditor: await settle(window.bridge.invoke('shot_info')),
      opener: await settle(window.bridge.invoke('open_link', { which: 'terms' })),
      posted: window.__posted.slice(-3),
    };
  });
  assert.deepEqual(result.state, { ok: { version: '0.1.0', settings: { quality: 90 } } });
  assert.deepEqual(result.hidden, { ok: null });
  assert.deepEqual(result.notEditor, { error: 'Not an editor window.' });
  assert.deepEqual(result.opener, { error: 'The browser is gone.' });
  assert.deepEqual(result.posted.at(-1), { name: 'open_link', args: { which: 'terms' } });
  assert.deepEqual(result.posted.at(-3), { name: 'hide_window', args: {} });
});

test('invokeRaw posts bytes with headers, never a Blob, and rejects with the plain text', async () => {
  const page = await bridgePage();
  const result = await page.evaluate(async () => {
    window.__ipc = (url) => (url.endsWith('/save_shot') ? [200, 'true'] : [400, JSON.stringify('Missing x-height.')]);
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
    const pixels = new Uint8Array(16);
    return {
      copy: await settle(window.bridge.invokeRaw('copy_shot', pixels, { 'x-width': '2' })),
      save: await settle(window.bridge.invokeRaw('save_shot', new Blob([new Uint8Array(5)]), { 'x-ext': 'png', 'x-name': 'a' })),
      json: await settle(window.bridge.invokeRaw('copy_shot', { not: 'bytes' }, { 'x-width': '1', 'x-height': '1' })),
      requests: window.__requests,
    };
  });
  assert.deepEqual(result.copy, { error: 'Missing x-height.' });
  assert.deepEqual(result.save, { ok: true });
  const [copy, save, json] = result.requests;
  assert.deepEqual(copy, { url: 'kelvo://app/ipc/copy_shot', method: 'POST', headers: { 'x-width': '2' },
    kind: 'view', bytes: 16, text: null });
  assert.equal(save.kind, 'ArrayBuffer');
  assert.equal(save.bytes, 5);
  assert.equal(json.text, '{"not":"bytes"}');
  assert.equal(json.headers['content-type'], 'application/json');
});

test('invokeBytes takes the shared-memory road when there is one, else the scheme', async () => {
  const page = await bridgePage();
  const result = await page.evaluate(async () => {
    const settle = (p) => p.then((v) => ({ ok: [...new Uint8Array(v)] }), (e) => ({ error: e }));
    const viaScheme = await settle(window.bridge.invokeBytes('shot_pixels'));
    window.kelvoBytes = (name, resolve, reject) => {
      if (name === 'shot_pixels') resolve(new Uint8Array([1, 2, 3, 255]).buffer);
      else reject('The screenshot is gone.');
    };
    return {
      viaScheme,
      viaMemory: await settle(window.bridge.invokeBytes('shot_pixels')),
      gone: await settle(window.bridge.invokeBytes('other')),
      requests: window.__requests.length,
    };
  });
  assert.deepEqual(result.viaScheme, { ok: [110, 117, 108, 108] }); // the stand-in answered "null"
  assert.deepEqual(result.viaMemory, { ok: [1, 2, 3, 255] });
  assert.deepEqual(result.gone, { error: 'The screenshot is gone.' });
  assert.equal(result.requests, 1);
});

test('invokeRaw hands bytes to the shared-memory road when there is one; JSON bodies stay on the scheme', async () => {
  const page = await bridgePage();
  const result = await page.evaluate(async () => {
    window.__sent = [];
    window.kelvoSend = (name, headers, body, resolve, reject) => {
      window.__sent.push({ name, headers: JSON.parse(headers), kind: body instanceof ArrayBuffer ? 'ArrayBuffer' : 'view',
        bytes: body.byteLength });
      if (name === 'save_shot') resolve('{"saved":true}');
      else reject('The clipboard is held by another program.');
    };
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
    return {
      save: await settle(window.bridge.invokeRaw('save_shot', new Blob([new Uint8Array(7)]), { 'x-ext': 'png', 'x-name': 'a' })),
      copy: await settle(window.bridge.invokeRaw('copy_shot', new Uint8Array(16), { 'x-width': '2', 'x-height': '2' })),
      json: await settle(window.bridge.invokeRaw('copy_shot', { not: 'bytes' })),
      sent: window.__sent,
      requests: window.__requests.map((r) => r.text),
    };
  });
  assert.deepEqual(result.save, { ok: { saved: true } });
  assert.deepEqual(result.copy, { error: 'The clipboard is held by another program.' });
  assert.deepEqual(result.sent, [
    { name: 'save_shot', headers: { 'x-ext': 'png', 'x-name': 'a' }, kind: 'ArrayBuffer', bytes: 7 },
    { name: 'copy_shot', headers: { 'x-width': '2', 'x-height': '2' }, kind: 'view', bytes: 16 },
  ]);
  assert.deepEqual(result.json, { ok: null }); // the scheme stand-in answered "null"
  assert.deepEqual(result.requests, ['{"not":"bytes"}']);
});

test('invoke and emit take the extension road when there is one', async () => {
  const page = await bridgePage();
  const result = await page.evaluate(async () => {
    window.__invoked = [];
    window.__extensionEmitted = [];
    const before = window.__posted.length + window.__emitted.length; // the page's own calls at load
    window.kelvoInvoke = (text, resolve, reject) => {
      const message = JSON.parse(text);
      window.__invoked.push(message);
      if (message.name === 'get_state') resolve('{"version":"0.1.0"}');
      else if (message.name === 'hide_window') resolve('null');
      else reject('Not an editor window.');
    };
    window.kelvoEmit = (text) => window.__extensionEmitted.push(JSON.parse(text));
    const settle = (p) => p.then((v) => ({ ok: v }), (e) => ({ error: e }));
    const out = {
      state: await settle(window.bridge.invoke('get_state')),
      hidden: await settle(window.bridge.invoke('hide_window', null)),
      refused: await settle(window.bridge.invoke('shot_info', { id: 2 })),
    };
    window.bridge.emit('claim', 'overlay-1');
    return { ...out, invoked: window.__invoked, emitted: window.__extensionEmitted,
      scriptMessages: window.__posted.length + window.__emitted.length - before };
  });
  assert.deepEqual(result.state, { ok: { version: '0.1.0' } });
  assert.deepEqual(result.hidden, { ok: null });
  assert.deepEqual(result.refused, { error: 'Not an editor window.' });
  assert.deepEqual(result.invoked, [
    { name: 'get_state', args: {} }, { name: 'hide_window', args: {} }, { name: 'shot_info', args: { id: 2 } },
  ]);
  assert.deepEqual(result.emitted, [{ event: 'claim', payload: 'overlay-1' }]);
  assert.equal(result.scriptMessages, 0);
});

test('events reach every listener until it stops listening; emit and the label', async () => {
  const page = await bridgePage();
  const result = await page.evaluate(() => {
    const got = [];
    window.bridge.listen('claim', () => { throw new Error('a broken listener'); });
    const stop = window.bridge.listen('claim', (p) => got.push(['a', p]));
    window.bridge.listen('claim', (p) => got.push(['b', p]));
    window.bridge.listen('shot-end', (p) => got.push(['end', p]));
    window.__kelvoDispatch('claim', 'overlay-0');
    stop();
    window.__kelvoDispatch('claim', 'overlay-2');
    window.__kelvoDispatch('shot-end', null);
    window.__kelvoDispatch('view', 'home');
    window.bridge.emit('claim', window.bridge.windowLabel());
    return { got, emitted: window.__emitted.slice(-1) };
  });
  assert.deepEqual(result.got, [['a', 'overlay-0'], ['b', 'overlay-0'], ['b', 'overlay-2'], ['end', null]]);
  assert.deepEqual(result.emitted, [{ event: 'claim', payload: 'overlay-1' }]);
});
