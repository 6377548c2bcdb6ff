// Median time to redraw the editor's top surface (3840×2160, 200 mixed marks) in headless
// Chromium, beside a reference frame with the darkening alone. The measured page is
// tests/pages/fixtures/editor-redraw-bench.mjs; bench/editor_redraw_webkit.py runs it in WebKitGTK.
//
//   node bench/editor_redraw.mjs [frames]        (needs tests/pages/node_modules: scripts/deps --test)
import { launch, startServer } from '../tests/pages/lib/browser.mjs';

const frames = Number(process.argv[2] ?? 40);
const server = await startServer();
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(`${server.origin}/tests/fixtures/editor-redraw-bench.html?frames=${frames}`);
  await page.waitForFunction(() => document.title.startsWith('done:'), null, { timeout: 0 });
  const { figures } = JSON.parse((await page.title()).slice(5));
  console.log(`editor top-surface redraw, 3840x2160, 200 marks, ${frames} frames, headless Chromium ${browser.version()}`);
  for (const [name, t] of Object.entries(figures)) {
    console.log(`  ${name.padEnd(30)} median ${t.median.toFixed(1)} ms  (min ${t.min.toFixed(1)}, max ${t.max.toFixed(1)})`);
  }
  console.log('  goal: at most 16 ms median');
} finally {
  await browser.close();
  server.close();
}
