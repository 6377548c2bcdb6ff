// Runs in every frame of every Kelvo page when an end-to-end test names it in
// KELVO_TEST_PAGE_SCRIPT (after a line that sets PROBE, see test_hostile_pages.py). It throws
// page input at the program's roads and reports on the console (KELVO_DEVTOOLS), one line
// "kelvo-probe: {json}" per result:
//   PROBE.mode "table": in the main window's top frame, each time the page hears "view",
//     reports {round, started}, sends every row of PROBE.rows and reports {round, row, outcome,
//     text}, then {round, done}.
//   PROBE.mode "frames": the main window's top frame adds sandboxed frames; in each, the
//     probe tries every road and reports {frame, road, outcome}; the top frame then calls
//     PROBE.command itself and reports {top: ...}.
//   PROBE.mode "measure": in the top frame of window PROBE.window, reports {measure: {selector:
//     {text, left, top, width, height}}} for every selector of PROBE.selectors (the box of the
//     element's contents in CSS pixels from the view's corner; null for an element not on the
//     page), again each time that changes.
(() => {
  const report = (value) => console.log('kelvo-probe: ' + JSON.stringify(value));
  const withTimeout = (promise, ms) =>
    Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve({ outcome: 'no answer' }), ms))]);
  const settled = (promise) =>
    promise.then(
      (value) => ({ outcome: 'resolved', text: describe(value) }),
      (error) => ({ outcome: 'rejected', text: describe(error) }),
    );
  function describe(value) {
    if (value instanceof ArrayBuffer) return `${value.byteLength} bytes`;
    const text = value && typeof value.message === 'string' ? value.message : String(value);
    return text.length > 300 ? text.slice(0, 300) + '...' : text;
  }

  // ---- the roads, as page script reaches them ----
  // The top frame posts script messages through the poster the program gives it (its key).
  const post_message = (handler, text) =>
    window.__kelvoPost ? window.__kelvoPost(handler, text) : window.webkit.messageHandlers[handler].postMessage(text);
  const roads = {
    invoke: (text) => new Promise((resolve, reject) => window.kelvoInvoke(text, resolve, reject)),
    script: (text) => post_message('kelvo', text),
    emit: (text) => window.kelvoEmit(text),
    'script-emit': (text) => post_message('kelvoEmit', text),
    send: ([name, headers, body]) =>
      new Promise((resolve, reject) => window.kelvoSend(name, headers, body, resolve, reject)),
    bytes: (name) => new Promise((resolve, reject) => window.kelvoBytes(name, resolve, reject)),
    scheme: (args) => post(window.__kelvoFetch ?? fetch, args),
    'scheme-without-key': (args) => post(fetch, args),
  };
  async function post(send, [path, body, headers, method]) {
    const response = await send('kelvo://app/ipc/' + path, { method: method ?? 'POST', body, headers });
    const text = await response.text();
    if (!response.ok) throw new Error(`${response.status} ${text}`);
    return text;
  }

  // ---- what a row sends: built here, since some texts are megabytes long ----
  const nest = (depth, head, tail) => head + '['.repeat(depth) + ']'.repeat(depth) + tail;
  const build = {
    text: (t) => t,
    deep: ([depth, head, tail]) => nest(depth, head, tail),
    lone: (t) => t.replaceAll('<lone>', '\uD800'),
    long: ([count, head, tail]) => head + 'x'.repeat(count) + tail,
    bytes: (n) => new ArrayBuffer(n),
    value: (v) => v,
  };
  const argument = (spec) => (Array.isArray(spec) && spec.length === 2 && build[spec[0]] ? build[spec[0]](spec[1]) : spec);
  const made = (row) => {
    const args = row.send.map(argument);
    return args.length === 1 ? args[0] : args;
  };

  async function runTable(round) {
    for (const row of PROBE.rows) {
      let result;
      try {
        const sent = roads[row.road](made(row));
        result = row.event ? { outcome: 'sent' } : await withTimeout(settled(Promise.resolve(sent)), 20000);
      } catch (error) {
        result = { outcome: 'threw', text: describe(error) };
      }
      report({ round, row: row.name, ...result });
    }
    report({ round, done: true });
  }

  // ---- inside a sandboxed frame: every road the frame can find ----
  async function probeFrame() {
    const frame = window.name;
    const tell = (road, result) => parent.postMessage(JSON.stringify({ frame, road, ...result }), '*');
    const call = JSON.stringify({ name: PROBE.command, args: {} });
    const attempt = async (road, act) => {
      try {
        tell(road, await withTimeout(settled(Promise.resolve(act())), 10000));
      } catch (error) {
        tell(road, { outcome: 'threw', text: describe(error) });
      }
    };
    await attempt('script', () => window.webkit.messageHandlers.kelvo.postMessage(call));
    await attempt('script-emit', () =>
      window.webkit.messageHandlers.kelvoEmit.postMessage(JSON.stringify({ event: PROBE.event, payload: frame })));
    await attempt('extension', () =>
      [window.kelvoInvoke, window.kelvoEmit, window.kelvoSend, window.kelvoBytes].map((f) => typeof f).join(' '));
    await attempt('parent', () => new Promise((resolve, reject) => parent.kelvoInvoke(call, resolve, reject)));
    await attempt('scheme', () => roads.scheme([PROBE.command, new ArrayBuffer(0)]));
    await attempt('scheme-no-cors', () =>
      fetch('kelvo://app/ipc/' + PROBE.command, { method: 'POST', mode: 'no-cors', body: new ArrayBuffer(0) })
        .then((r) => r.type));
    tell('done', { outcome: 'done' });
  }

  // Calls hear(event, payload) for every event the program sends this page, once the bridge
  // has set up its entry point.
  async function hearEvents(hear) {
    while (!window.__kelvoDispatch) await new Promise((r) => setTimeout(r, 50));
    const dispatch = window.__kelvoDispatch;
    window.__kelvoDispatch = (event, payload) => {
      hear(event, payload);
      return dispatch(event, payload);
    };
  }

  async function probeFramesFromTop() {
    const heard = [];
    await hearEvents((event) => heard.push(event));
    const done = new Set();
    window.addEventListener('message', (e) => {
      const message = JSON.parse(e.data);
      report(message);
      if (message.road === 'done') done.add(message.frame);
    });
    // A Kelvo page in a sandboxed frame has an opaque origin and runs this probe; a srcdoc
    // frame would not (no user script is injected there, and the pages' policy refuses inline
    // script).
    const frames = {
      page: (f) => { f.src = 'kelvo://app/about.html'; },
    };
    for (const [name, load] of Object.entries(frames)) {
      const frame = document.createElement('iframe');
      frame.name = name;
      frame.setAttribute('sandbox', 'allow-scripts');
      load(frame);
      document.body.append(frame);
    }
    const deadline = Date.now() + 30000;
    while (done.size < Object.keys(frames).length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 100));
    // The top frame itself still reaches the program, on each road.
    const call = JSON.stringify({ name: PROBE.command, args: {} });
    const top = {
      frames: [...done],
      invoke: await withTimeout(settled(roads.invoke(call)), 10000),
      script: await withTimeout(settled(roads.script(JSON.stringify({ name: 'get_state', args: {} }))), 10000),
      scheme: await withTimeout(settled(roads.scheme(['get_state', new ArrayBuffer(0)])), 10000),
    };
    roads.emit(JSON.stringify({ event: PROBE.event, payload: 'top' }));
    await new Promise((r) => setTimeout(r, 1000));
    top.heard = heard.filter((e) => e === PROBE.event).length;
    report({ top });
  }

  function measure() {
    let last = '';
    const look = () => {
      const found = {};
      for (const selector of PROBE.selectors) {
        const element = document.querySelector(selector);
        if (!element) {
          found[selector] = null;
          continue;
        }
        // The box of what it holds: a paragraph's own box is as wide as its column.
        const contents = document.createRange();
        contents.selectNodeContents(element);
        const box = contents.getBoundingClientRect();
        found[selector] = {
          text: element.textContent.replace(/\s+/g, ' ').trim(),
          left: box.left, top: box.top, width: box.width, height: box.height,
        };
      }
      const text = JSON.stringify(found);
      if (text !== last) report({ measure: found });
      last = text;
    };
    look();
    setInterval(look, 100);
  }

  if (window.top !== window) {
    if (PROBE.mode === 'frames') probeFrame();
    return;
  }
  if (PROBE.mode === 'measure') {
    if (window.__kelvoLabel === PROBE.window) measure();
    return;
  }
  if (window.__kelvoLabel !== 'main') return;
  if (PROBE.mode === 'frames') {
    probeFramesFromTop();
    return;
  }
  // Table mode: a round each time the program tells the page which view to show.
  let round = 0;
  let running = false;
  hearEvents((event) => {
    if (event !== 'view' || running) return;
    running = true;
    report({ round: ++round, started: true });
    runTable(round).finally(() => { running = false; });
  }).then(() => report({ ready: true }));
})();
