import { test } from 'node:test';
import assert from 'node:assert/strict';
import { useBrowser } from './lib/browser.mjs';

let server, browser, page;
useBrowser(async (s, b) => {
  server = s;
  browser = b;
  page = await browser.newPage();
  await page.goto(server.origin + '/tests/fixtures/editor-modules.html');
  await page.waitForFunction(() => window.core && window.draw);
});

const run = (fn, arg) => page.evaluate(fn, arg);
const near = (got, want, tolerance, what) =>
  assert.ok(Math.abs(got - want) <= tolerance, `${what}: ${got}, expected ${want} ± ${tolerance}`);

test('a single-point pen or highlighter mark is a round dot as wide as its line', async () => {
  const a = await run(() => {
    const { drawOp } = window.draw, { surface, px } = window.t;
    const alpha = (op, spots) => {
      const s = surface(60, 60);
      drawOp(s.getContext('2d'), op);
      return spots.map(([x, y]) => px(s, x, y)[3]);
    };
    const dot = { points: [{ x: 30.5, y: 30.5 }], color: '#F26A2E' };
    return {
      // pen of width 6: radius 3 around the centre of pixel (30, 30)
      pen: alpha({ ...dot, type: 'pen', size: 6 }, [[30, 30], [32, 30], [30, 32], [34, 30], [30, 34], [33, 33]]),
      // highlighter of size 2: width 10 at 38 % opacity
      hl: alpha({ ...dot, type: 'highlight', size: 2 }, [[30, 30], [34, 30], [30, 26], [36, 30], [30, 24], [35, 35]]),
    };
  });
  assert.deepStrictEqual(a.pen.map((v) => v > 200), [true, true, true, false, false, false]);
  assert.deepStrictEqual(a.pen.slice(3), [0, 0, 0], 'nothing beyond the radius, no square corners');
  for (const v of a.hl.slice(0, 3)) near(v, 97, 1, 'highlighter opacity');
  assert.deepStrictEqual(a.hl.slice(3), [0, 0, 0]);
});

test('a highlighter stroke does not darken where it crosses itself; two strokes do', async () => {
  const [self, twice] = await run(() => {
    const { drawOp } = window.draw, { surface, px } = window.t;
    const loop = { type: 'highlight', color: '#000000', size: 2, points: [{ x: 5, y: 20 }, { x: 35, y: 20 }, { x: 20, y: 5 }, { x: 20, y: 35 }] };
    const s = surface(40, 40);
    drawOp(s.getContext('2d'), loop);
    const t = surface(40, 40);
    drawOp(t.getContext('2d'), loop);
    drawOp(t.getContext('2d'), loop);
    return [px(s, 20, 20)[3], px(t, 20, 20)[3]];
  });
  near(self, 97, 1, 'one stroke over itself');
  near(twice, 157, 2, 'two strokes');
});

test('arrows: a short one is only its head, a long one has a shaft ending inside the head', async () => {
  const a = await run(() => {
    const { drawOp } = window.draw, { surface, px } = window.t;
    const short = surface(40, 40);
    // size 4 makes a head of 18, longer than the arrow's 10
    drawOp(short.getContext('2d'), { type: 'arrow', color: '#000000', size: 4, a: { x: 10, y: 20 }, b: { x: 20, y: 20 } });
    const long = surface(100, 60);
    drawOp(long.getContext('2d'), { type: 'arrow', color: '#000000', size: 2, a: { x: 5, y: 30 }, b: { x: 95, y: 30 } });
    return {
      tail: px(short, 9, 20)[3], start: px(short, 10, 20)[3], head: px(short, 17, 20)[3], wing: px(short, 12, 16)[3],
      outside: px(short, 15, 15)[3], beyond: px(short, 21, 20)[3],
      shaft: px(long, 50, 30)[3], shaftSide: px(long, 50, 32)[3], headWing: px(long, 90, 31)[3], tip: px(long, 94, 30)[3],
      headEdge: px(long, 88, 34)[3],
    };
  });
  // The short head spans x 11.1 to 20 with wings 4.6 px off the axis at its base.
  assert.equal(a.tail, 0, 'no round cap of a shaft behind the head');
  assert.equal(a.start, 0, 'nothing at the start point');
  assert.equal(a.head, 255);
  assert.ok(a.wing > 100, 'the head is filled to its wings');
  assert.equal(a.outside, 0);
  assert.equal(a.beyond, 0, 'nothing past the tip');
  assert.equal(a.shaft, 255);
  assert.equal(a.shaftSide, 0, 'the shaft is as wide as the line');
  assert.ok(a.headWing > 200 && a.tip > 0, 'the long head is filled');
  assert.equal(a.headEdge, 0);
});

test('rect, ellipse and cover marks snap to the normRect box', async () => {
  const r = await run(() => {
    const { drawOp } = window.draw, { surface, pixels, same } = window.t;
    const a = { x: 10.4, y: 10.6 }, b = { x: 20.5, y: 30.2 };
    const mark = (type) => { const s = surface(40, 40); drawOp(s.getContext('2d'), { type, color: '#2060C0', size: 2, a, b }); return s; };
    const reference = (paint) => surface(40, 40, (c) => {
      c.strokeStyle = '#2060C0'; c.lineWidth = 2; c.lineCap = 'round'; c.lineJoin = 'round'; paint(c);
    });
    const cover = pixels(mark('cover'));
    const covered = [];
    for (let i = 3; i < cover.length; i += 4) if (cover[i]) covered.push([(i >> 2) % 40, (i >> 2) / 40 | 0, cover[i]]);
    const xs = covered.map((p) => p[0]), ys = covered.map((p) => p[1]);
    return {
      cover: { count: covered.length, partial: covered.filter((p) => p[2] !== 255).length,
        x0: Math.min(...xs), x1: Math.max(...xs), y0: Math.min(...ys), y1: Math.max(...ys) },
      rect: same(mark('rect'), reference((c) => c.strokeRect(10, 11, 11, 19))),
      rectUnsnapped: same(mark('rect'), reference((c) => c.strokeRect(10.4, 10.6, 10.1, 19.6))),
      ellipse: same(mark('ellipse'), reference((c) => { c.beginPath(); c.ellipse(15.5, 20.5, 5.5, 9.5, 0, 0, Math.PI * 2); c.stroke(); })),
    };
  });
  assert.deepStrictEqual(r.cover, { count: 11 * 19, partial: 0, x0: 10, x1: 20, y0: 11, y1: 29 });
  assert.equal(r.rect, true, 'rect stroked on the box x 10, y 11, w 11, h 19');
  assert.equal(r.rectUnsnapped, false);
  assert.equal(r.ellipse, true, 'ellipse inscribed in the same box');
});

test('text lines are placed at y + size × (i × 1.25 + 0.12) from the top of the em box', async () => {
  const r = await run(() => {
    const { drawOp, textFont } = window.draw, { surface, same } = window.t;
    const s = surface(200, 100);
    drawOp(s.getContext('2d'), { type: 'text', color: '#F5F1EA', size: 24, x: 10, y: 20, text: 'Ab\nCd' });
    const reference = (dy1, dy2) => surface(200, 100, (c) => {
      c.font = textFont(24); c.textBaseline = 'top'; c.fillStyle = '#F5F1EA';
      c.fillText('Ab', 10, 20 + dy1); c.fillText('Cd', 10, 20 + dy2);
    });
    return { font: textFont(24), exact: same(s, reference(2.88, 32.88)), unshifted: same(s, reference(0, 30)) };
  });
  assert.equal(r.font, '600 24px system-ui, sans-serif');
  assert.equal(r.exact, true, 'lines at y + 2.88 and y + 32.88');
  assert.equal(r.unshifted, false);
});

test('drawOp leaves the drawing state as it found it, for every mark type', async () => {
  const changed = await run(() => {
    const { drawOp } = window.draw, { surface } = window.t;
    const c = surface(50, 50).getContext('2d');
    c.lineWidth = 7; c.globalAlpha = 0.9; c.font = '10px serif'; c.strokeStyle = '#010203'; c.lineCap = 'butt';
    const keys = ['lineWidth', 'globalAlpha', 'font', 'strokeStyle', 'fillStyle', 'lineCap', 'lineJoin', 'textBaseline'];
    const before = keys.map((k) => c[k]);
    const p = [{ x: 1, y: 1 }, { x: 9, y: 9 }], a = p[0], b = p[1];
    const ops = [{ type: 'pen', points: p }, { type: 'highlight', points: p }, { type: 'line', a, b }, { type: 'arrow', a, b },
      { type: 'rect', a, b }, { type: 'ellipse', a, b }, { type: 'cover', a, b }, { type: 'text', x: 1, y: 1, text: 'x' }];
    return ops.flatMap((op) => {
      drawOp(c, { ...op, color: '#FFFFFF', size: 3 });
      return keys.filter((k, i) => c[k] !== before[i]).map((k) => `${op.type}: ${k}`);
    });
  });
  assert.deepStrictEqual(changed, []);
});

test('renderShot keeps the picture and marks inside the shape, in picture coordinates', async () => {
  const r = await run(() => {
    const { renderShot } = window.draw, { surface, px } = window.t;
    // left half red, right half green, so an origin shift shows
    const base = surface(60, 40, (c) => { c.fillStyle = '#FF0000'; c.fillRect(0, 0, 30, 40); c.fillStyle = '#00FF00'; c.fillRect(30, 0, 30, 40); });
    const ellipse = renderShot(base, { shape: 'ellipse', x: 10, y: 5, w: 40, h: 30 }, []);
    const free = renderShot(base, { shape: 'free', points: [{ x: 10.5, y: 10 }, { x: 50, y: 10 }, { x: 10.5, y: 35.5 }] }, [
      { type: 'cover', color: '#0000FF', size: 1, a: { x: 0, y: 0 }, b: { x: 20, y: 40 } },
    ]);
    return {
      ellipseSize: [ellipse.width, ellipse.height],
      ellipseCorners: [px(ellipse, 0, 0), px(ellipse, 39, 29), px(ellipse, 39, 0)].map((p) => p[3]),
      ellipseLeft: px(ellipse, 5, 15), ellipseRight: px(ellipse, 35, 15),
      freeSize: [free.width, free.height],
      freeOutside: px(free, 35, 20)[3], // picture (45, 30): beyond the slanted edge
      freeMark: px(free, 5, 5),          // picture (15, 15): the cover mark
      freePicture: px(free, 20, 3),      // picture (30, 13): green right half
      freeMarkOutside: px(free, 1, 24)[3], // picture (11, 34): the mark cut at the edge
      // a pentagram: its centre is covered twice, outside by the even-odd rule as for `inside`
      star: (() => {
        const s = renderShot(surface(100, 100, '#FF0000'), { shape: 'free', points: [[50, 0], [79, 90], [2, 35], [98, 35], [21, 90]].map(([x, y]) => ({ x, y })) }, []);
        return [px(s, 48, 20)[3], px(s, 48, 50)[3]]; // picture (50, 20) in the top spike, (50, 50) the centre
      })(),
    };
  });
  assert.deepStrictEqual(r.ellipseSize, [40, 30]);
  assert.deepStrictEqual(r.ellipseCorners, [0, 0, 0]);
  assert.deepStrictEqual(r.ellipseLeft, [255, 0, 0, 255]);
  assert.deepStrictEqual(r.ellipseRight, [0, 255, 0, 255]);
  assert.deepStrictEqual(r.freeSize, [40, 26]);
  assert.equal(r.freeOutside, 0);
  assert.deepStrictEqual(r.freeMark, [0, 0, 255, 255]);
  assert.deepStrictEqual(r.freePicture, [0, 255, 0, 255]);
  assert.ok(r.freeMarkOutside < 255, 'mark reaching beyond the free shape is cut');
  assert.deepStrictEqual(r.star, [255, 0]);
});

test('plain outputs are the cut-out itself, whatever the other options say', async () => {
  const r = await run(() => {
    const { renderOutput, plain } = window.draw;
    const cut = window.t.surface(30, 20, '#FFFFFF');
    const all = { padding: 20, rounded: true, shadow: true, signature: true };
    return [
      renderOutput(cut, { ...all, color: 'none', size: 'original' }) === cut,
      renderOutput(cut, { ...all, color: 'none', size: '1080x1080' }) === cut,
      renderOutput(cut, { ...all, color: 'carbon', size: 'original' }) === cut,
      plain({ color: 'none', size: 'original' }), plain({ color: 'orange', size: 'original' }), plain({ color: 'none', size: '1080x1350' }),
    ];
  });
  assert.deepStrictEqual(r, [true, false, false, true, false, false]);
});

test('card sizes follow the layout, with the screenshot scaled into place', async () => {
  const r = await run(() => {
    const { renderOutput } = window.draw, { surface, px } = window.t;
    const cut = surface(800, 600, '#FFFFFF');
    const opts = { color: 'orange', padding: 6, rounded: false, shadow: false, signature: false };
    const sizes = ['original', '1080x1080', '1080x1350', '1080x1920']
      .map((size) => { const s = renderOutput(cut, { ...opts, size }); return [s.width, s.height]; });
    const sq = renderOutput(cut, { ...opts, size: '1080x1080' });
    return {
      sizes,
      // screenshot at (65, 184), 950 by 713
      inside: [px(sq, 65, 184), px(sq, 1014, 896)],
      outside: [px(sq, 64, 184), px(sq, 65, 183), px(sq, 1015, 896), px(sq, 1014, 897)],
    };
  });
  assert.deepStrictEqual(r.sizes, [[896, 696], [1080, 1080], [1080, 1350], [1080, 1920]]);
  for (const p of r.inside) assert.deepStrictEqual(p, [255, 255, 255, 255]);
  for (const p of r.outside) assert.deepStrictEqual(p, [0xF2, 0x6A, 0x2E, 255]);
});

test('rounded cards have a corner radius of 3 % of the shorter side', async () => {
  // 800 by 600 on "original": radius 18, the card at (48, 48). Along the corner's diagonal the
  // arc lies 5.3 px in, so pixel 4 in is card colour and pixel 6 in is screenshot.
  const r = await run(() => {
    const { renderOutput } = window.draw, { surface, px } = window.t;
    const out = renderOutput(surface(800, 600, '#FFFFFF'), { color: 'carbon', size: 'original', padding: 6, rounded: true, shadow: false, signature: false });
    const square = renderOutput(surface(800, 600, '#FFFFFF'), { color: 'carbon', size: 'original', padding: 6, rounded: false, shadow: false, signature: false });
    return { corner: [px(out, 48, 48), px(out, 52, 52), px(out, 847, 647), px(out, 843, 643)],
      inner: [px(out, 54, 54), px(out, 841, 641), px(out, 66, 48)], square: px(square, 48, 48) };
  });
  for (const p of r.corner) assert.deepStrictEqual(p, [0x17, 0x17, 0x17, 255]);
  for (const p of r.inner) assert.deepStrictEqual(p, [255, 255, 255, 255]);
  assert.deepStrictEqual(r.square, [255, 255, 255, 255]);
});

test('the shadow is black at 45 %, blur 31 (σ 15.5) and offset 11 px down only, on 800 by 600', async () => {
  // On the orange "original" card the screenshot sits at (48, 48) to (848, 648); the shadow's
  // opacity shows as darkening of the card colour. Its edges are the screenshot's edges moved
  // 11 px down, and its opacity falls from 50 % to 16 % of the peak over one σ.
  const r = await run(() => {
    const { renderOutput } = window.draw, { surface } = window.t;
    const opts = { color: 'orange', size: 'original', padding: 6, rounded: false, signature: false };
    const out = renderOutput(surface(800, 600, '#FFFFFF'), { ...opts, shadow: true });
    const flat = renderOutput(surface(800, 600, '#FFFFFF'), { ...opts, shadow: false });
    const d = out.getContext('2d').getImageData(0, 0, out.width, out.height).data;
    const shade = (x, y) => 1 - d[(y * out.width + x) * 4] / 0xF2; // shadow opacity over orange
    const crossing = (values, level) => {
      for (let i = 1; i < values.length; i++) {
        if ((values[i - 1] - level) * (values[i] - level) <= 0 && values[i - 1] !== values[i]) {
          return i - 1 + (values[i - 1] - level) / (values[i - 1] - values[i]);
        }
      }
      return NaN;
    };
    const below = []; for (let y = 648; y < 696; y++) below.push(shade(448, y));
    const left = [], right = [];
    for (let k = 0; k < 48; k++) { left.push(shade(47 - k, 348)); right.push(shade(848 + k, 348)); }
    const above = []; for (let y = 47; y >= 0; y--) above.push(shade(448, y));
    const px = (s, x, y) => Array.from(s.getContext('2d').getImageData(x, y, 1, 1).data);
    return {
      peak: Math.max(...below), bottomHalf: 648.5 + crossing(below, 0.225), bottomSigma: 648.5 + crossing(below, 0.45 * 0.1587),
      leftSigma: 47.5 - crossing(left, 0.45 * 0.1587), sideAsymmetry: Math.max(...left.map((v, k) => Math.abs(v - right[k]))),
      aboveEdge: above[0], leftEdge: left[0],
      hue: px(out, 448, 655), noShadow: px(flat, 448, 655),
    };
  });
  // at the screenshot's lower edge the shadow is 11 px inside its own edge: 0.45 × Φ(11 ÷ 15.5)
  near(r.peak, 0.342, 0.02, 'opacity at the lower edge');
  near(r.bottomHalf, 648 + 11, 1.5, 'lower shadow edge');
  near(r.bottomSigma - r.bottomHalf, 15.5, 2, 'σ below');
  near(r.leftSigma, 48 - 15.5, 2, 'σ to the side');
  near(r.sideAsymmetry, 0, 0.01, 'no sideways offset');
  assert.ok(r.aboveEdge < r.leftEdge, 'less shadow above than at the side: it is offset downward');
  // black darkens all channels in proportion
  near(r.hue[1] / r.hue[0], 0x6A / 0xF2, 0.03, 'green to red'); near(r.hue[2] / r.hue[0], 0x2E / 0xF2, 0.03, 'blue to red');
  assert.deepStrictEqual(r.noShadow, [0xF2, 0x6A, 0x2E, 255]);
});

test('color "none" on a fixed size: a transparent card with the scaled screenshot, no shadow', async () => {
  const r = await run(() => {
    const { renderOutput } = window.draw, { surface, px } = window.t;
    const out = renderOutput(surface(800, 600, '#FFFFFF'), { color: 'none', size: '1080x1080', padding: 6, rounded: false, shadow: true, signature: false });
    return { size: [out.width, out.height], corner: px(out, 0, 0), shot: px(out, 540, 540), below: px(out, 540, 905) };
  });
  assert.deepStrictEqual(r.size, [1080, 1080]);
  assert.equal(r.corner[3], 0);
  assert.deepStrictEqual(r.shot, [255, 255, 255, 255]);
  assert.deepStrictEqual(r.below, [0, 0, 0, 0], 'the shadow is off on a transparent card');
});

test('the signature: size, place and colour, and left out when there is no room', async () => {
  // The card with the signature must equal the same card without it plus the expected text.
  const r = await run(() => {
    const { renderOutput, textFont } = window.draw, { surface, same } = window.t;
    const check = (sw, sh, options, text) => {
      const cut = surface(sw, sh, '#808080');
      const opts = { padding: 6, rounded: true, shadow: true, ...options };
      const signed = renderOutput(cut, { ...opts, signature: true });
      const bare = renderOutput(cut, { ...opts, signature: false });
      const ref = surface(bare.width, bare.height, (c) => {
        c.drawImage(bare, 0, 0);
        if (!text) return;
        c.font = textFont(text.font); c.textAlign = 'center'; c.textBaseline = 'middle'; c.fillStyle = text.colour;
        c.fillText('maelwick', text.cx, text.cy);
      });
      return { size: [signed.width, signed.height], asExpected: same(signed, ref), inked: !same(signed, bare) };
    };
    return {
      carbon: check(800, 600, { color: 'carbon', size: 'original' }, { font: 20, cx: 448, cy: 672, colour: '#F5F1EA' }),
      square: check(800, 600, { color: 'carbon', size: '1080x1080' }, { font: 24, cx: 540, cy: 988.5, colour: '#F5F1EA' }),
      orange: check(800, 600, { color: 'orange', size: 'original' }, { font: 20, cx: 448, cy: 672, colour: '#171717' }),
      none: check(800, 600, { color: 'none', size: '1080x1350' }, null),
      small: check(300, 200, { color: 'carbon', size: 'original' }, null),
    };
  });
  for (const k of ['carbon', 'square', 'orange']) {
    assert.deepStrictEqual([r[k].asExpected, r[k].inked], [true, true], `${k}: ${JSON.stringify(r[k])}`);
  }
  assert.deepStrictEqual([r.none.asExpected, r.none.inked], [true, false], 'a transparent card carries no signature');
  assert.deepStrictEqual(r.small, { size: [336, 236], asExpected: true, inked: false },
    '18 px below is less than 14 × 1.6: no signature');
});

test('flatten fills transparency with the card colour, "#171717" for "none"', async () => {
  const r = await run(() => {
    const { renderShot, renderOutput, flatten } = window.draw, { surface, px } = window.t;
    const base = surface(40, 30, '#FFFFFF');
    const cut = renderShot(base, { shape: 'ellipse', x: 0, y: 0, w: 40, h: 30 }, []);
    const half = surface(2, 1, (c) => { c.fillStyle = 'rgba(255, 255, 255, 0.5)'; c.fillRect(0, 0, 1, 1); });
    const none = flatten(cut, 'none');
    const orangeCard = renderOutput(cut, { color: 'orange', size: 'original', padding: 0, rounded: false, shadow: false, signature: false });
    const orange = flatten(orangeCard, 'orange');
    return {
      size: [none.width, none.height], noneCorner: px(none, 0, 0), noneMiddle: px(none, 20, 15),
      orangeCorner: px(orange, 0, 0), orangeEmpty: px(flatten(surface(3, 3), 'orange'), 1, 1),
      blended: px(flatten(half, 'orange'), 0, 0), unknown: px(flatten(half, 'blue'), 1, 0),
    };
  });
  assert.deepStrictEqual(r.size, [40, 30]);
  assert.deepStrictEqual(r.noneCorner, [0x17, 0x17, 0x17, 255]);
  assert.deepStrictEqual(r.noneMiddle, [255, 255, 255, 255]);
  assert.deepStrictEqual(r.orangeCorner, [0xF2, 0x6A, 0x2E, 255]);
  assert.deepStrictEqual(r.orangeEmpty, [0xF2, 0x6A, 0x2E, 255]);
  // half-transparent white over #F26A2E
  near(r.blended[0], (255 + 0xF2) / 2, 2, 'red'); near(r.blended[1], (255 + 0x6A) / 2, 2, 'green');
  near(r.blended[2], (255 + 0x2E) / 2, 2, 'blue'); assert.equal(r.blended[3], 255);
  assert.deepStrictEqual(r.unknown, [0x17, 0x17, 0x17, 255]);
});

test('composition also works in a worker, on OffscreenCanvas surfaces', async () => {
  const r = await run(() => new Promise((resolve, reject) => {
    const w = new Worker('/tests/fixtures/editor-draw-worker.mjs', { type: 'module' });
    w.onmessage = (e) => resolve(e.data);
    w.onerror = (e) => reject(new Error(e.message));
  }));
  assert.deepStrictEqual(r, {
    kind: 'OffscreenCanvas', cut: [40, 30], corner: [0, 0, 0, 0], card: [48, 38], flatCorner: [0x17, 0x17, 0x17, 255],
  });
});

test('top surface: the darkening leaves the area clear, as darkening then erasing did', async () => {
  const r = await run(() => {
    const { drawTop } = window.topSurface, { surface, pixels } = window.t;
    const W = 90, H = 70;
    const cover = { type: 'cover', color: '#0000FF', size: 1, a: { x: 0, y: 0 }, b: { x: 90, y: 70 } };
    const mark = { type: 'rect', color: '#30A46C', size: 3, a: { x: 12, y: 30 }, b: { x: 75, y: 45 } };
    const view = (area) => ({ W, H, unit: 1, area, selection: area, ops: [mark], liveOp: null, showHandles: false, corners: [], pointer: null });
    // The earlier drawing: darken everything, erase inside the area, clip to it for the
    // marks, outline it.
    const twoStep = (c, area) => {
      c.fillStyle = 'rgba(0, 0, 0, 0.5)';
      c.fillRect(0, 0, W, H);
      if (!area) return;
      const { trace } = window.core;
      c.save();
      c.globalCompositeOperation = 'destination-out';
      trace(c, area);
      c.fillStyle = '#000';
      c.fill();
      c.restore();
      c.save();
      trace(c, area);
      c.clip();
      window.draw.drawOp(c, mark);
      c.restore();
      trace(c, area);
      c.lineWidth = 1.5;
      c.strokeStyle = '#F26A2E';
      c.stroke();
    };
    const areas = {
      none: null,
      rect: { shape: 'rect', x: 10.5, y: 8.25, w: 50.5, h: 40.75 },
      ellipse: { shape: 'ellipse', x: 7, y: 5, w: 61, h: 47 },
      full: { shape: 'full', x: 0, y: 0, w: W, h: H },
      free: { shape: 'free', points: [{ x: 10.5, y: 10 }, { x: 80, y: 12.3 }, { x: 44, y: 66.6 }, { x: 20, y: 40 }] },
    };
    const diffs = {};
    for (const [name, area] of Object.entries(areas)) {
      const now = surface(W, H), before = surface(W, H);
      drawTop(now.getContext('2d'), view(area));
      twoStep(before.getContext('2d'), area);
      const a = pixels(now), b = pixels(before);
      diffs[name] = a.reduce((worst, v, k) => Math.max(worst, Math.abs(v - b[k])), 0);
    }
    // A pentagram: its centre is covered twice, so it is outside, as in the output.
    const star = { shape: 'free', points: [[45, 2], [71, 68], [4, 26], [86, 26], [19, 68]].map(([x, y]) => ({ x, y })) };
    const s = surface(W, H);
    drawTop(s.getContext('2d'), { ...view(star), ops: [cover] });
    const at = (x, y) => Array.from(s.getContext('2d').getImageData(x, y, 1, 1).data);
    return { diffs, centre: at(45, 40), spike: at(45, 15), outside: at(2, 66), inside: [window.core.inside(star, { x: 45, y: 40 }), window.core.inside(star, { x: 45, y: 15 })] };
  });
  // Box edges on whole or quarter pixels come out the same; where a curve or slant covers part
  // of a pixel, the one fill rounds its coverage a step or two differently.
  assert.deepStrictEqual({ ...r.diffs, ellipse: 0, free: 0 }, { none: 0, rect: 0, ellipse: 0, full: 0, free: 0 });
  assert.ok(r.diffs.ellipse <= 2 && r.diffs.free <= 2, JSON.stringify(r.diffs));
  assert.deepStrictEqual(r.inside, [false, true]);
  assert.deepStrictEqual(r.centre, [0, 0, 0, 128], 'the twice-covered centre stays dark and unmarked');
  assert.deepStrictEqual(r.spike, [0, 0, 255, 255], 'a spike shows the mark');
  assert.deepStrictEqual(r.outside, [0, 0, 0, 128]);
});
