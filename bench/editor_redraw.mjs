// Time to redraw the editor's top surface at 3840×2160 with 200 mixed marks, in headless Chromium:
// darkening, erasing it inside the selection, clipping, every mark, the outline and the handles.
// Each frame ends with a one-pixel read so that the drawing is really rasterised before the clock
// stops. Beside it, the reference: a frame with the darkening alone.
//
//   node bench/editor_redraw.mjs [frames]        (needs tests/pages/node_modules: scripts/deps --test)
import { launch, startServer } from '../tests/pages/lib/browser.mjs';

const FRAMES = Number(process.argv[2] ?? 40);

function benchInPage(frames) {
  const { trace, handles } = window.core;
  const { drawOp } = window.draw;
  const W = 3840, H = 2160, unit = 1.5;

  // Deterministic pseudo-random marks (mulberry32), so every run draws the same picture.
  let seed = 42;
  const rnd = () => {
    seed = (seed + 0x6D2B79F5) | 0;
    let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pt = () => ({ x: 300 + rnd() * 3200, y: 250 + rnd() * 1650 });
  const colors = ['#F26A2E', '#E5484D', '#F5C518', '#30A46C', '#0091FF', '#F5F1EA', '#171717'];
  const types = ['pen', 'highlight', 'line', 'arrow', 'rect', 'ellipse', 'cover', 'text'];
  const marks = [];
  for (let i = 0; i < 200; i++) {
    const type = types[i % types.length];
    const color = colors[i % colors.length];
    const size = [2, 4, 8][i % 3] * unit;
    if (type === 'pen' || type === 'highlight') {
      const points = [pt()];
      for (let k = 1; k < 60; k++) {
        const last = points[k - 1];
        points.push({ x: last.x + (rnd() - 0.5) * 40, y: last.y + (rnd() - 0.5) * 40 });
      }
      marks.push({ type, color, size, points });
    } else if (type === 'text') {
      marks.push({ type, color, size: [16, 24, 36][i % 3] * unit, ...pt(), text: 'Release notes\nsecond line' });
    } else {
      const a = pt();
      marks.push({ type, color, size, a, b: { x: a.x + (rnd() - 0.5) * 600, y: a.y + (rnd() - 0.5) * 400 } });
    }
  }

  const canvas = document.createElement('canvas');
  canvas.width = W; canvas.height = H;
  document.body.append(canvas);
  const ctx = canvas.getContext('2d');
  const flush = () => ctx.getImageData(0, 0, 1, 1);

  const darken = () => {
    ctx.clearRect(0, 0, W, H);
    ctx.fillStyle = 'rgba(0, 0, 0, 0.5)';
    ctx.fillRect(0, 0, W, H);
  };
  const redraw = (selection) => {
    darken();
    ctx.save();
    trace(ctx, selection);
    ctx.globalCompositeOperation = 'destination-out';
    ctx.fillStyle = '#000';
    ctx.fill();
    ctx.restore();
    ctx.save();
    trace(ctx, selection);
    ctx.clip();
    for (const op of marks) drawOp(ctx, op);
    ctx.restore();
    trace(ctx, selection);
    ctx.lineWidth = 1.5 * unit;
    ctx.strokeStyle = '#F26A2E';
    ctx.stroke();
    for (const h of handles(selection)) {
      const s = 8 * unit;
      ctx.fillStyle = '#F5F1EA';
      ctx.fillRect(h.x - s / 2, h.y - s / 2, s, s);
      ctx.lineWidth = unit;
      ctx.strokeRect(h.x - s / 2, h.y - s / 2, s, s);
    }
  };

  const median = (f) => {
    f(); flush(); // warm-up
    const times = [];
    for (let i = 0; i < frames; i++) {
      const t0 = performance.now();
      f();
      flush();
      times.push(performance.now() - t0);
    }
    times.sort((a, b) => a - b);
    return { median: times[times.length >> 1], min: times[0], max: times[times.length - 1] };
  };

  const free = { shape: 'free', points: [] };
  for (let k = 0; k < 400; k++) {
    const t = (k / 400) * Math.PI * 2;
    free.points.push({ x: 1920 + Math.cos(t) * (1500 + 150 * Math.sin(7 * t)), y: 1080 + Math.sin(t) * (900 + 90 * Math.cos(5 * t)) });
  }
  return {
    darkeningOnly: median(darken),
    rect: median(() => redraw({ shape: 'rect', x: 200, y: 150, w: 3440, h: 1860 })),
    ellipse: median(() => redraw({ shape: 'ellipse', x: 200, y: 150, w: 3440, h: 1860 })),
    free: median(() => redraw(free)),
  };
}

const server = await startServer();
const browser = await launch();
try {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(server.origin + '/tests/fixtures/editor-modules.html');
  await page.waitForFunction(() => window.core && window.draw);
  const r = await page.evaluate(benchInPage, FRAMES);
  const fmt = (x) => `median ${x.median.toFixed(1)} ms (min ${x.min.toFixed(1)}, max ${x.max.toFixed(1)})`;
  console.log(`editor top-surface redraw, 3840x2160, 200 marks, ${FRAMES} frames, Chromium ${browser.version()}`);
  console.log(`  reference, darkening only:  ${fmt(r.darkeningOnly)}`);
  console.log(`  rect selection:             ${fmt(r.rect)}`);
  console.log(`  ellipse selection:          ${fmt(r.ellipse)}`);
  console.log(`  free selection (400 pts):   ${fmt(r.free)}`);
  console.log(`  goal: at most 16 ms median`);
} finally {
  await browser.close();
  server.close();
}
