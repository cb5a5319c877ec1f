// The browser build in a real browser: Debian's chromium, headless, loading build-web/site/ from a
// local server the test starts and stops itself.
//
// The page exposes the run's events (the lines of lumo-capture's log) as window.lumoEvents and its
// frame as window.lumo.frame(), so the checks read captions, key reads and exact pixels rather
// than guessing from a scaled canvas. The central check freezes the page at an emulated time and
// compares its frame and its events with lumo-capture's for the same options. Every wait is
// bounded; fast runs (fast=1) do not wait for the host clock.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { launchChromium } from './browser.mjs';
import { startSiteServer } from './site_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = resolve(here, '../..');
const siteDir = process.env.LUMO_SITE ?? join(root, 'build-web/site');
const captureTool = process.env.LUMO_CAPTURE ?? join(root, 'build/bin/lumo-capture');
const extendedCheck = process.env.LUMO_EXTENDED_CHECK ?? join(root, 'build-web/extended_check.js');
const kWaitMs = 60000;

let server;
let chromium;

before(async () => {
  server = await startSiteServer(siteDir);
  chromium = await launchChromium();
});

after(async () => {
  await chromium?.close();
  await server?.close();
});

async function openPage(query, viewport = { width: 1024, height: 768 }) {
  const page = await chromium.browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setViewport(viewport);
  await page.goto(server.url + query);
  page.problems = problems;
  return page;
}

const waitFor = (page, predicate, ...args) =>
  page.waitForFunction(predicate, { timeout: kWaitMs, polling: 50 }, ...args);

// Presses a key until the show shows it took it: a key pressed while an item starts may be flushed
// from the type-ahead buffer, as on the PC.
async function pressUntil(page, key, predicate, ...args) {
  for (let attempt = 0; attempt < 20; attempt++) {
    await page.keyboard.press(key);
    try {
      await page.waitForFunction(predicate, { timeout: 1000, polling: 50 }, ...args);
      return;
    } catch {
      // not taken yet
    }
  }
  assert.fail(`the show did not take ${key}`);
}

const events = (page) => page.evaluate(() => window.lumoEvents);

async function pageFrame(page) {
  const frame = await page.evaluate(() => window.lumo.frame());
  return { width: frame.width, height: frame.height, rgba: Buffer.from(frame.rgba, 'base64') };
}

function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, rgba: png.data };
}

function countPixels(frame, [r, g, b]) {
  let count = 0;
  for (let i = 0; i < frame.rgba.length; i += 4) {
    if (frame.rgba[i] === r && frame.rgba[i + 1] === g && frame.rgba[i + 2] === b) count++;
  }
  return count;
}

function firstDifference(a, b) {
  for (let i = 0; i < a.rgba.length; i++) {
    if (a.rgba[i] !== b.rgba[i]) {
      const pixel = i >> 2;
      return `first differing pixel (${pixel % a.width}, ${Math.floor(pixel / a.width)})`;
    }
  }
  return 'no difference';
}

// lumo-capture's stopped picture and log for the same options as the page's address.
function captureRun({ seed, keys, hold, stopAfter, extra = [] }) {
  const out = mkdtempSync(join(tmpdir(), 'lumo-web-capture-'));
  try {
    const args = ['--seed', String(seed), '--stop-after', String(stopAfter), '--out', out,
      '--log', join(out, 'log.jsonl')];
    if (keys !== undefined) args.push('--keys', keys);
    args.push('--hold', String(hold ?? 0), ...extra);
    execFileSync(captureTool, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    const stopped = readdirSync(out).find((name) => name.endsWith('-stopped.png'));
    assert.ok(stopped, 'lumo-capture wrote no stopped picture');
    const log = readFileSync(join(out, 'log.jsonl'), 'utf8').trim().split('\n')
      .map((line) => JSON.parse(line));
    return { frame: decodePng(readFileSync(join(out, stopped))), log };
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

test('the extended-precision arithmetic gives the x87 results in WebAssembly', () => {
  // This emscripten's loader takes Node's fetch for a browser's and fails to read the .wasm.
  const report = execFileSync(process.execPath, ['--no-experimental-fetch', extendedCheck],
    { encoding: 'utf8' });
  assert.match(report, /^0 of the extended cases wrong \(long double has 113 bits\)$/m);
});

test('the opening titles appear on the canvas and keys move the show on', async () => {
  const page = await openPage('?autoplay=1&seed=0');
  try {
    // The first title line is drawn in light yellow.
    await waitFor(page, () => window.lumo.frame() !== null);
    await waitFor(page, () => {
      const frame = window.lumo.frame();
      const bytes = Uint8Array.from(atob(frame.rgba), (c) => c.charCodeAt(0));
      for (let i = 0; i < bytes.length; i += 4) {
        if (bytes[i] === 0xff && bytes[i + 1] === 0xff && bytes[i + 2] === 0x55) return true;
      }
      return false;
    });
    // The run opens with the start-up item, which loads the overlaid sequences before anything
    // else happens.
    const opening = (await events(page)).slice(0, 3);
    assert.deepEqual(opening, [{ t: 0, event: 'item', step: 1, name: 'start-up' },
      { t: 0, event: 'overlay', code: 0 }, { t: 0, event: 'item', step: 2,
        name: 'opening-sequence' }]);
    const shown = await page.evaluate(() => getComputedStyle(document.getElementById('screen'))
      .display !== 'none' && !document.getElementById('screen').hidden);
    assert.ok(shown, 'the canvas is not shown');

    // The machine card waits for a key; each key moves the show on to the next caption.
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption' &&
      e.text === 'THE MACHINE THIS SHOW IS RUNNING ON'));
    await pressUntil(page, 'Space', () => window.lumoEvents.some((e) => e.event === 'card' &&
      e.first === 'AND NOW....'));
    const reads = (await events(page)).filter((e) => e.event === 'key-read');
    assert.equal(reads.at(-1).key, 32);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('keys reach the show with the player mapping', async () => {
  // Each key moves the show on by one item; an extended key is read as 0 and then its scan code,
  // the scan code by the next item's read.
  const page = await openPage('?autoplay=1&seed=0&hold=0');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    // The machine card flushes the keys typed while it was drawn; give it time to wait for one.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const presses = [['ArrowUp'], ['F10'], ['Enter'], ['Control', 'c'], ['Shift', 'A'],
      ['Backspace']];
    for (const press of presses) {
      const shown = (await events(page)).filter((e) => e.event === 'caption').length;
      for (const key of press) await page.keyboard.down(key);
      for (const key of [...press].reverse()) await page.keyboard.up(key);
      // The next item's caption, then a moment for it to start waiting for keys.
      await waitFor(page, (count) => window.lumoEvents.filter((e) => e.event ===
        'caption').length > count, shown);
      await new Promise((resolve) => setTimeout(resolve, 500));
    }
    await waitFor(page, () => window.lumoEvents.filter((e) => e.event === 'key-read').length >= 8);
    const reads = (await events(page)).filter((e) => e.event === 'key-read').map((e) => e.key);
    assert.deepEqual(reads.slice(0, 8), [0, 0x48, 0, 0x44, 13, 3, 65, 8]);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('Esc ends the show with exit code 0 and the page offers to play again', async () => {
  const page = await openPage('?autoplay=1&seed=0');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await pressUntil(page, 'Escape', () => window.lumoExit !== undefined);
    assert.deepEqual(await page.evaluate(() => window.lumoExit), { code: 0, stopped: false });
    assert.deepEqual((await events(page)).at(-1).event, 'exit');
    const message = await page.evaluate(() => ({
      shown: !document.getElementById('message').hidden,
      text: document.getElementById('message-text').textContent,
      again: !document.getElementById('again').hidden,
    }));
    assert.deepEqual(message, { shown: true, text: 'The show has ended (exit code 0).',
      again: true });
    // Play again starts a fresh run at once, on the same machine.
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    assert.match(page.url(), /autoplay=1/);
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
  } finally {
    await page.close();
  }
});

test('a bad value in the address gives a message instead of a show', async () => {
  const cases = [
    { query: '?machine=pdp11', says: 'unknown machine "pdp11"' },
    { query: '?autoplay=1&speed=z80', says: 'z80' },
    { query: '?autoplay=1&stop-after=soon', says: 'soon' },
  ];
  for (const { query, says } of cases) {
    const page = await openPage(query);
    try {
      await waitFor(page, () => window.lumoRefused !== undefined);
      const text = await page.evaluate(() => document.getElementById('message-text').textContent);
      assert.match(text, /^Lumo cannot start with this address: /, query);
      assert.ok(text.includes(says), `${query}: ${text}`);
      assert.deepEqual(await events(page), [], query);
    } finally {
      await page.close();
    }
  }
});

test('the start panel waits for Play and starts the machine chosen on it', async () => {
  const page = await openPage('?machine=ega128');
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    const panel = await page.evaluate(() => ({
      warning: document.querySelector('#panel .warning').textContent,
      machine: document.getElementById('machine').value,
      focused: document.activeElement.id,
    }));
    assert.match(panel.warning, /flashing colours/);
    assert.equal(panel.machine, 'ega128');
    assert.equal(panel.focused, 'play');
    assert.deepEqual(await events(page), []);
    await page.select('#machine', 'vga');
    await page.click('#play');
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
  } finally {
    await page.close();
  }
});

test('the picture fills the largest 4:3 rectangle of the page', async () => {
  const sizes = [{ width: 1280, height: 800 }, { width: 700, height: 900 },
    { width: 1920, height: 1080 }];
  for (const viewport of sizes) {
    const page = await openPage('?autoplay=1&seed=0&keys=60:Space&stop-after=1', viewport);
    try {
      await waitFor(page, () => window.lumoExit !== undefined);
      const box = await page.evaluate(() => window.lumo.layout());
      const stageHeight = viewport.height - 36;
      const width = Math.floor(Math.min(viewport.width, stageHeight * 4 / 3));
      assert.equal(box.width, width, JSON.stringify(viewport));
      assert.equal(box.height, Math.floor(width * 3 / 4), JSON.stringify(viewport));
      assert.equal(box.left, Math.floor((viewport.width - width) / 2), JSON.stringify(viewport));
    } finally {
      await page.close();
    }
  }
});

// The page frozen at an emulated time equals lumo-capture's stopped picture, pixel for pixel, and
// its events equal lumo-capture's log. The extended-precision effects (the regular polygons, the
// circular motion) compute the x87's results in WebAssembly too, so the runs stay together past
// them to the end of the show; the later points follow one run at a short hold through them.
const kFrozenCases = [
  { name: 'the opening titles (overlaid)', seed: 0, keys: '60:Space', stopAfter: 1.5 },
  { name: 'the machine card after keys', seed: 77, keys: '2.5:Space,+1:Space,+1.5:x',
    stopAfter: 6 },
  { name: 'the random sectors (a palette effect)', seed: 1234, hold: 2, stopAfter: 17.6 },
  { name: 'the flooded ellipses (a palette effect)', seed: 9, hold: 2, stopAfter: 23.9 },
  { name: 'the multi-sided objects', seed: 1234, hold: 0.5, stopAfter: 11.0 },
  { name: 'the quadric surfaces (overlaid)', seed: 1234, hold: 0.5, stopAfter: 48.5 },
  { name: 'the circular motion', seed: 1234, hold: 0.5, stopAfter: 56.3 },
  { name: 'the hummingbirds (overlaid, the other video mode)', seed: 1234, hold: 0.5,
    stopAfter: 64.6 },
  { name: 'the fractal plots (overlaid)', seed: 1234, hold: 0.5, stopAfter: 72 },
  { name: 'the palette painting', seed: 1234, hold: 0.5, stopAfter: 79 },
];

for (const run of kFrozenCases) {
  test(`frozen frame equals lumo-capture's: ${run.name}`, async () => {
    const expected = captureRun(run);
    const query = new URLSearchParams({ seed: String(run.seed), 'stop-after': String(run.stopAfter),
      fast: '1', autoplay: '1' });
    if (run.keys !== undefined) query.set('keys', run.keys);
    if (run.hold !== undefined) query.set('hold', String(run.hold));
    const page = await openPage('?' + query.toString());
    try {
      await waitFor(page, () => window.lumoExit !== undefined);
      assert.deepEqual(await page.evaluate(() => window.lumoExit), { code: 0, stopped: true });
      const frame = await pageFrame(page);
      assert.equal(`${frame.width}x${frame.height}`,
        `${expected.frame.width}x${expected.frame.height}`);
      assert.ok(frame.rgba.equals(expected.frame.rgba), firstDifference(frame, expected.frame));
      assert.ok(countPixels(frame, [0, 0, 0]) < frame.width * frame.height, 'an all-black frame');
      assert.deepEqual(await events(page), expected.log);
      // The picture button writes the same picture as an indexed PNG.
      const png = decodePng(Buffer.from(await page.evaluate(() => window.lumo.png()), 'base64'));
      assert.ok(png.rgba.equals(expected.frame.rgba), 'the page PNG differs');
    } finally {
      await page.close();
    }
  });
}

test('the window keys and buttons stay with the page', async () => {
  const page = await openPage('?autoplay=1&seed=0&hold=0.5');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    const status = () => page.evaluate(() => document.getElementById('status').textContent);
    assert.equal(await status(), '386');
    await page.keyboard.down('Control');
    await page.keyboard.press('F12');
    await page.keyboard.up('Control');
    await waitFor(page, () => document.getElementById('status').textContent === '486');

    // Paused, the show's time stands still: auto-advance presses no key.
    await page.click('#pause');
    await waitFor(page, () => document.getElementById('status').textContent.startsWith('paused'));
    const count = (await events(page)).length;
    await new Promise((resolve) => setTimeout(resolve, 1500));
    assert.equal((await events(page)).length, count);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Pause');
    await page.keyboard.up('Alt');
    await waitFor(page, (before) => window.lumoEvents.length > before, count);
    // Full screen: the stage fills the screen and the picture its largest 4:3 rectangle.
    await page.click('#fullscreen');
    await waitFor(page, () => document.fullscreenElement?.id === 'stage');
    // The page lays the picture out again once the stage has its new size.
    await waitFor(page, () => window.lumo.layout().height === 768);
    const box = await page.evaluate(() => window.lumo.layout());
    assert.deepEqual([box.left, box.top, box.width], [0, 0, 1024]);
    // None of these reached the show as a key.
    const typed = (await events(page)).filter((e) => e.event === 'key-pressed' && e.key !== 32);
    assert.deepEqual(typed, []);
  } finally {
    await page.close();
  }
});

test('a refusal at start-up shows on the text screen, with exit code 1', async () => {
  const page = await openPage('?autoplay=1&machine=none');
  try {
    await waitFor(page, () => window.lumoExit !== undefined);
    assert.deepEqual(await page.evaluate(() => window.lumoExit), { code: 1, stopped: false });
    const text = await page.evaluate(() => document.getElementById('terminal').textContent);
    assert.match(text, /Sorry Lumo Requires at least EGA 128k Or VGA To Run/);
    assert.ok(!text.includes('\x1b'), 'a control sequence reached the page');
  } finally {
    await page.close();
  }
});

// The crt monitor on the page: the canvas, frozen at an emulated time, equals lumo-capture's crt
// picture at the canvas's size pixel for pixel, since the module runs the same scaler.
test('the crt monitor shows the pixels of lumo-capture --monitor crt', async () => {
  const run = { seed: 1234, hold: 0.5, stopAfter: 20 };
  const page = await openPage('?seed=1234&hold=0.5&stop-after=20&fast=1&autoplay=1&monitor=crt',
    { width: 1200, height: 1000 });
  try {
    await waitFor(page, () => window.lumoExit !== undefined);
    const shown = await page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      }
      return { width: canvas.width, height: canvas.height, rgba: btoa(text) };
    });
    const frame = { width: shown.width, height: shown.height, rgba: Buffer.from(shown.rgba, 'base64') };
    assert.equal(`${frame.width}x${frame.height}`, '1200x900');
    const expected = captureRun({ ...run,
      extra: ['--aspect', '--monitor', 'crt', '--size', `${frame.width}x${frame.height}`] });
    assert.equal(`${expected.frame.width}x${expected.frame.height}`, '1200x900');
    assert.ok(frame.rgba.equals(expected.frame.rgba), firstDifference(frame, expected.frame));
    assert.ok(countPixels(frame, [0, 0, 0]) < frame.width * frame.height, 'an all-black frame');
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});
