// The browser build in a real browser: Debian's chromium, headless, loading build-web/site/ from a
// local server the test starts and stops itself.
//
// The page exposes the run's events (the lines of lumo-capture's log) as window.lumoEvents and its
// frame as window.lumo.frame(), so the checks read captions, key reads and exact pixels rather
// than guessing from a scaled canvas. The central checks freeze the page at an emulated time, or
// sample it at every item's end over the whole show, and compare its frames and its events with
// lumo-capture's for the same options. Every wait is bounded; fast runs (fast=1) do not wait for
// the host clock.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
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

// Each page in a browser context of its own, so no test sees the choices another one stored.
// `beforeLoad` runs in the page before its own script does.
async function openPage(query, viewport = { width: 1024, height: 768 }, beforeLoad = null) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  const closePage = page.close.bind(page);
  page.close = async () => {
    await closePage();
    await context.close();
  };
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setViewport(viewport);
  if (beforeLoad) await page.evaluateOnNewDocument(beforeLoad);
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
    const png = readFileSync(join(out, stopped));
    return { frame: decodePng(png), png, log };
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
  const page = await openPage('?autoplay=1&warned=1&seed=0');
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
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    // The machine card flushes the keys typed while it was drawn; give it time to wait for one.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const presses = [['ArrowUp'], ['F10'], ['Enter'], ['x'], ['Shift', 'A'], ['Backspace']];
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
    assert.deepEqual(reads.slice(0, 8), [0, 0x48, 0, 0x44, 13, 120, 65, 8]);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('Esc ends the show with exit code 0 and the page offers to play again', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0');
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
    assert.match(page.url(), /machine=vga/);
    assert.match(page.url(), /seed=0/);
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
  } finally {
    await page.close();
  }
});

test('bad values in the address are named on the panel, in the page\'s words', async () => {
  const long = '7'.repeat(10000);
  const cases = [
    { query: '?machine=pdp11', says: ['no machine "pdp11"'] },
    { query: '?autoplay=1&warned=1&speed=z80', says: ['unknown speed "z80"', 'without speed='] },
    { query: '?autoplay=1&warned=1&stop-after=soon', says: ['stop-after="soon"'] },
    { query: '?seed=-1&hold=-2', says: ['seed="-1"', 'hold="-2"'], never: ['write --', '--'] },
    { query: '?seed=' + long, says: ['seed="' + '7'.repeat(40) + '…"'], never: ['7'.repeat(41)] },
    { query: '?from=nothing', says: ['from=: no item of the show is called "nothing"'],
      never: ['--list'] },
    { query: '?autoplay=1&warned=1&monitor=tv', says: ['unknown monitor "tv"', 'without monitor='],
      monitor: 'sharp' },
  ];
  for (const { query, says, never = [], monitor } of cases) {
    const page = await openPage(query);
    try {
      await waitFor(page, () => !document.getElementById('panel').hidden);
      const text = await page.evaluate(() => document.getElementById('problem').textContent);
      for (const part of says) assert.ok(text.includes(part), `${query.slice(0, 40)}: ${text}`);
      for (const part of never) assert.ok(!text.includes(part), `${query.slice(0, 40)}: ${text}`);
      if (monitor !== undefined) {
        assert.equal(await page.evaluate(() => document.getElementById('monitor').value), monitor);
      }
      assert.deepEqual(await events(page), [], query.slice(0, 40));
      // Play goes on without the bad values.
      await page.click('#play');
      await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    } finally {
      await page.close();
    }
  }
});

test('every link shows the warning first; unknown and repeated parameters are named', async () => {
  const page = await openPage('?autoplay=1&keys=1:Space&machine=EGA128&colour=red&seed=5&seed=6');
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    const panel = await page.evaluate(() => ({
      notes: document.getElementById('notes').textContent,
      machine: document.getElementById('machine').value,
      seed: document.getElementById('seed-value').textContent,
      toolbarShown: getComputedStyle(document.getElementById('toolbar')).display !== 'none',
    }));
    assert.deepEqual(panel, { notes: 'Not used: colour. Given twice, the first is used: seed.',
      machine: 'ega128', seed: '5', toolbarShown: false });
    assert.deepEqual(await events(page), []);
  } finally {
    await page.close();
  }
});

test('with reduced motion the page never starts by itself', async () => {
  const page = await chromium.browser.newPage();
  try {
    await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    await page.goto(server.url + '?autoplay=1&warned=1&seed=0');
    await waitFor(page, () => !document.getElementById('panel').hidden);
    assert.ok(await page.evaluate(() =>
      document.getElementById('warning').classList.contains('stands-out')));
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.deepEqual(await events(page), []);
  } finally {
    await page.close();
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
    const page = await openPage('?autoplay=1&warned=1&seed=0&keys=60:Space&stop-after=1', viewport);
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
      fast: '1', autoplay: '1', warned: '1' });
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
      // The picture button writes lumo-capture's very file: the same writer, zlib and libpng.
      const png = Buffer.from(await page.evaluate(() => window.lumo.png()), 'base64');
      assert.ok(png.equals(expected.png), `the page's PNG (${png.length} bytes) is not ` +
        `lumo-capture's (${expected.png.length} bytes)`);
    } finally {
      await page.close();
    }
  });
}

test('Save picture downloads the very file lumo-capture writes', async () => {
  // The other video mode, whose pixels have another shape.
  const run = { seed: 1234, hold: 0.5, stopAfter: 64.6 };
  const expected = captureRun(run);
  const out = mkdtempSync(join(tmpdir(), 'lumo-web-download-'));
  const query = new URLSearchParams({ seed: String(run.seed), hold: String(run.hold),
    'stop-after': String(run.stopAfter), fast: '1', autoplay: '1', warned: '1' });
  const page = await openPage('?' + query.toString());
  try {
    // Each page has a browser context of its own, so downloads are allowed for that context.
    const session = await chromium.browser.target().createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: out,
      browserContextId: page.browserContext().id });
    await waitFor(page, () => window.lumoExit !== undefined);
    await page.click('#picture');
    await waitFor(page, () => document.getElementById('status').textContent ===
      'Picture saved as lumo0001.png');
    const file = join(out, 'lumo0001.png');
    for (let wait = 0; wait < 100 && !readdirSync(out).includes('lumo0001.png'); wait++) {
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    const saved = readFileSync(file);
    assert.equal(`${expected.frame.width}x${expected.frame.height}`, '640x200');
    assert.ok(saved.equals(expected.png), `${saved.length} bytes, lumo-capture's ` +
      `${expected.png.length}`);
  } finally {
    await page.close();
    rmSync(out, { recursive: true, force: true });
  }
});

// The whole show, once a machine: when each item starts (the one before has ended) and when the
// show ends, the page keeps the frame presented last and the time of the retrace that presented
// it, and each equals lumo-capture's picture stopped at that time; the page's events equal
// lumo-capture's log of the whole run. Stopped pictures show the screen at the stop time on every
// version of lumo-capture, whatever frame its key pictures are taken from. lumo-capture runs
// once a sample, two at a time.
const kWholeShows = [
  { machine: 'vga', seed: 1234, hold: 0.5 },
  { machine: 'pc8088', seed: 77, hold: 0.5 },
  { machine: 'ega128', seed: 9, hold: 0.5 },
];
const kCaptureRunsAtOnce = 2;
const kWholeShowWaitMs = 300000;
const execFileAsync = promisify(execFile);

const microsAsSeconds = (us) => `${Math.floor(us / 1e6)}.${String(us % 1e6).padStart(6, '0')}`;

function captureLog(args) {
  const out = mkdtempSync(join(tmpdir(), 'lumo-web-log-'));
  try {
    execFileSync(captureTool, [...args, '--quiet', '--log', join(out, 'log.jsonl')],
      { stdio: ['ignore', 'ignore', 'inherit'] });
    return readFileSync(join(out, 'log.jsonl'), 'utf8').trim().split('\n')
      .map((line) => JSON.parse(line));
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// lumo-capture's picture stopped at a time, decoded (null when it stopped none). Recording from
// the item under way (a step of the log that started before that time) leaves out the pictures
// of every key before it, which would only cost time.
async function stoppedFrame(args, log, us) {
  const step = log.findLast((e) => e.event === 'item' && Math.round(e.t * 1e6) < us)?.step ?? 1;
  const out = mkdtempSync(join(tmpdir(), 'lumo-web-stop-'));
  try {
    await execFileAsync(captureTool, [...args, '--quiet', '--stop-after', microsAsSeconds(us),
      '--from', String(step), '--out', out]);
    const stopped = readdirSync(out).find((name) => name.endsWith('-stopped.png'));
    return stopped ? decodePng(readFileSync(join(out, stopped))) : null;
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

// Runs each job, a few at a time; the results in the order of the jobs.
async function inPool(jobs, atOnce) {
  const results = new Array(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const index = next++;
      results[index] = await jobs[index]();
    }
  };
  await Promise.all(Array.from({ length: atOnce }, worker));
  return results;
}

// The page's own frame stopped at that time.
async function pageStoppedFrame(show, us) {
  const query = new URLSearchParams({ machine: show.machine, seed: String(show.seed),
    hold: String(show.hold), 'stop-after': microsAsSeconds(us), fast: '1', autoplay: '1',
    warned: '1' });
  const page = await openPage('?' + query.toString());
  try {
    await page.waitForFunction(() => window.lumoExit !== undefined,
      { timeout: kWholeShowWaitMs, polling: 100 });
    return await pageFrame(page);
  } finally {
    await page.close();
  }
}

for (const show of kWholeShows) {
  test(`every item's end equals lumo-capture's, the whole show on ${show.machine}`, async (t) => {
    const args = ['--machine', show.machine, '--seed', String(show.seed), '--hold',
      String(show.hold)];
    const log = captureLog(args);
    assert.equal(log.at(-1).event, 'exit');

    const page = await chromium.browser.newPage();
    let samples;
    try {
      await page.evaluateOnNewDocument(() => { window.lumoSampleItems = true; });
      const query = new URLSearchParams({ machine: show.machine, seed: String(show.seed),
        hold: String(show.hold), fast: '1', autoplay: '1', warned: '1' });
      const problems = [];
      page.on('pageerror', (error) => problems.push(error.message));
      await page.goto(server.url + '?' + query.toString());
      await page.waitForFunction(() => window.lumoExit !== undefined,
        { timeout: kWholeShowWaitMs, polling: 100 });
      assert.deepEqual(await page.evaluate(() => window.lumoExit), { code: 0, stopped: false });
      assert.deepEqual(await events(page), log);
      assert.deepEqual(problems, []);
      samples = await page.evaluate(() => window.lumo.samples());
      // Every item after the first retrace has its sample.
      const items = log.filter((e) => e.event === 'item' && e.t > 0).length;
      const sampled = samples.filter((s) => log[s.event].event === 'item').length;
      assert.ok(sampled >= items, `${sampled} of ${items} items sampled`);

      // Items that start within one retrace share its frame: each time is compared once.
      const unique = samples.filter((s, i) => i === 0 || s.atUs !== samples[i - 1].atUs);
      const expected = await inPool(unique.map((s) => () => stoppedFrame(args, log, s.atUs)),
        kCaptureRunsAtOnce);
      const differing = [];
      const stoppedInstead = [];
      for (const [i, sample] of unique.entries()) {
        const where = `${log[sample.event].name ?? 'the end'} at ${microsAsSeconds(sample.atUs)}`;
        const native = expected[i];
        if (native === null) {
          differing.push(`${where}: lumo-capture stopped no picture`);
          continue;
        }
        const digest = createHash('sha256').update(native.rgba).digest('hex');
        if (digest === sample.digest) continue;
        // A stop at a retrace's microsecond comes a fraction of one before the retrace itself.
        // Where the show was drawing across it, the page stops there too and the two stopped
        // frames are compared instead.
        const after = await stoppedFrame(args, log, sample.atUs + 1);
        if (after !== null && !after.rgba.equals(native.rgba)) {
          const stopped = await pageStoppedFrame(show, sample.atUs);
          if (stopped.rgba.equals(native.rgba)) {
            stoppedInstead.push(where);
            continue;
          }
          differing.push(`${where}, stopped: ${firstDifference(stopped, native)}`);
          continue;
        }
        const index = samples.indexOf(sample);
        const frame = await page.evaluate((k) => window.lumo.sample(k), index);
        const shown = { width: frame.width, height: frame.height,
          rgba: Buffer.from(frame.rgba, 'base64') };
        differing.push(`${where}: ${shown.width}x${shown.height} against ` +
          `${native.width}x${native.height}, ${firstDifference(shown, native)}`);
      }
      assert.deepEqual(differing, []);
      t.diagnostic(`${unique.length} frames compared; stopped instead: ` +
        `${stoppedInstead.join(', ') || 'none'}`);
    } finally {
      await page.close();
    }
  });
}

test('the window keys and buttons stay with the page', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5');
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
  const page = await openPage('?autoplay=1&warned=1&machine=none');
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
  const page = await openPage(
    '?seed=1234&hold=0.5&stop-after=20&fast=1&autoplay=1&warned=1&monitor=crt',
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

// The canvas's pixels as a short digest, read in the page.
const canvasDigest = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let hash = 0x811c9dc5, lit = 0;
  for (let i = 0; i < data.length; i++) {
    hash = Math.imul(hash ^ data[i], 0x01000193) >>> 0;
    if ((i & 3) !== 3 && data[i] > 64) lit++;
  }
  return { size: canvas.width + 'x' + canvas.height, hash, lit };
});

// A still picture has no next frame to bring a new size: the module draws it again at the
// canvas's new size, and at the old size again the very same pixels as before.
test('the crt monitor draws a still picture again when the page changes size', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0&monitor=crt');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    const drawn = () => waitFor(page, () => {
      const box = window.lumo.layout();
      return box.drawnWidth === box.backingWidth && box.drawnHeight === box.backingHeight;
    });
    // The machine card waits for a key once drawn: two digests a moment apart agree.
    let before = await canvasDigest(page);
    for (let tries = 0; tries < 20; tries++) {
      await new Promise((resolve) => setTimeout(resolve, 500));
      const now = await canvasDigest(page);
      if (now.hash === before.hash) break;
      before = now;
    }
    assert.equal(before.size, '976x732');
    assert.ok(before.lit > 0, 'a black canvas');
    await page.setViewport({ width: 800, height: 636 });
    await waitFor(page, () => window.lumo.layout().backingWidth === 800);
    await drawn();
    const smaller = await canvasDigest(page);
    assert.equal(smaller.size, '800x600');
    assert.ok(smaller.lit > 0, 'a black canvas at the new size');
    await page.setViewport({ width: 1024, height: 768 });
    await waitFor(page, () => window.lumo.layout().backingWidth === 976);
    await drawn();
    assert.deepEqual(await canvasDigest(page), before);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('the machine and monitor chosen are kept for the next visit until forgotten', async () => {
  const page = await openPage('?seed=0');
  const panel = () => page.evaluate(() => ({
    machine: document.getElementById('machine').value,
    monitor: document.getElementById('monitor').value,
  }));
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    assert.deepEqual(await panel(), { machine: 'vga', monitor: 'sharp' });
    await page.select('#machine', 'ega128');
    await page.select('#monitor', 'crt-mask');
    await page.click('#play');
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    // The address repeats the run with the monitor too.
    assert.match(page.url(), /monitor=crt-mask/);
    await page.goto(server.url + '?seed=0');
    await waitFor(page, () => !document.getElementById('panel').hidden);
    assert.deepEqual(await panel(), { machine: 'ega128', monitor: 'crt-mask' });
    // The address wins over what was kept.
    await page.goto(server.url + '?seed=0&monitor=sharp&machine=vga');
    await waitFor(page, () => !document.getElementById('panel').hidden);
    assert.deepEqual(await panel(), { machine: 'vga', monitor: 'sharp' });
    await page.goto(server.url + '?seed=0');
    await waitFor(page, () => !document.getElementById('panel').hidden);
    await page.click('#forget');
    assert.deepEqual(await panel(), { machine: 'vga', monitor: 'sharp' });
    assert.match(await page.evaluate(() => document.getElementById('problem').textContent),
      /machine and monitor choices are forgotten/);
    await page.goto(server.url + '?seed=0');
    await waitFor(page, () => !document.getElementById('panel').hidden);
    assert.deepEqual(await panel(), { machine: 'vga', monitor: 'sharp' });
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

// ---- Touch, the tab, screen readers, the browser's keys, recording ----

const kPhone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 };

test('on a phone the show is played by touch alone: tap, Y/N, Quit', async () => {
  // From the card before the first plot, on a PC without a coprocessor, which asks Y or N.
  const page = await openPage('?machine=pc8088&seed=0&from=quadric-surfaces-card', kPhone);
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    await page.tap('#play');
    await waitFor(page, () => !document.getElementById('touch').hidden);
    await waitFor(page, () => !document.getElementById('touch-yes').hidden);
    const reads = async () => (await events(page)).filter((e) => e.event === 'key-read').length;
    const before = await reads();
    await page.tap('#touch-yes');
    await waitFor(page, (count) => window.lumoEvents.filter((e) => e.event === 'key-read')
      .length > count, before);
    assert.equal((await events(page)).filter((e) => e.event === 'key-read').at(-1).key, 121);
    await waitFor(page, () => document.getElementById('touch-yes').hidden);
    // A tap on the picture is Space: it moves the show on past the first plot.
    await waitFor(page, () => window.lumoEvents.at(-1).event !== 'key-read');
    for (let taps = 0; taps < 20; taps++) {
      const count = await reads();
      await page.tap('#screen');
      try {
        await page.waitForFunction((n) => window.lumoEvents.filter((e) => e.event ===
          'key-read').length > n, { timeout: 2000, polling: 50 }, count);
        break;
      } catch {
        // the item was still drawing; its key check comes later
      }
    }
    assert.equal((await events(page)).filter((e) => e.event === 'key-read').at(-1).key, 32);
    await page.tap('#touch-quit');
    await waitFor(page, () => window.lumoExit !== undefined);
    assert.deepEqual(await page.evaluate(() => window.lumoExit), { code: 0, stopped: false });
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('the picture\'s focus ring shows after keys, not after a tap or a click', async () => {
  const cases = [
    { how: 'a tap on Play', viewport: kPhone, play: (page) => page.tap('#play'), ring: false },
    { how: 'a click on Play', play: (page) => page.click('#play'), ring: false },
    { how: 'Enter on Play', play: (page) => page.keyboard.press('Enter'), ring: true },
  ];
  for (const { how, viewport, play, ring } of cases) {
    const page = await openPage('?seed=0', viewport);
    try {
      await waitFor(page, () => !document.getElementById('panel').hidden);
      await play(page);
      await waitFor(page, () => window.lumoStarted === true);
      const shown = await page.evaluate(() => ({ focused: document.activeElement.id,
        ring: document.getElementById('stage').matches(':focus-visible') }));
      assert.deepEqual(shown, { focused: 'stage', ring }, how);
      if (viewport === kPhone) {
        // A tap on a large control gives the focus back to the picture, without its ring.
        await page.tap('#touch-next');
        assert.equal(await page.evaluate(() =>
          document.getElementById('stage').matches(':focus-visible')), false, how);
      }
    } finally {
      await page.close();
    }
  }
});

test('from= plays the show up to the item unseen and starts there', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&from=laser-line-card');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'card' &&
      e.second === 'Of The Laser Line'));
    const items = (await events(page)).filter((e) => e.event === 'item').map((e) => e.step);
    assert.equal(items.at(-1), 36);
    assert.ok(await page.evaluate(() => document.getElementById('seeking').hidden));
    assert.match(page.url(), /from=laser-line-card/);
    assert.match(page.url(), /seed=0/);
    // The address already carries the run; a link to this item names it.
    await page.click('#copy-item');
    await waitFor(page, () => window.lumoCopied !== undefined);
    assert.match(await page.evaluate(() => window.lumoCopied), /from=laser-line-card/);
  } finally {
    await page.close();
  }
});

test('a hidden tab pauses the show and a visible one resumes it', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.3');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    const setHidden = (hidden) => page.evaluate((value) => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
      document.dispatchEvent(new Event('visibilitychange'));
    }, hidden);
    await setHidden(true);
    await waitFor(page, () => document.getElementById('status').textContent
      .startsWith('paused (tab hidden)'));
    const count = (await events(page)).length;
    await new Promise((resolve) => setTimeout(resolve, 1200));
    assert.equal((await events(page)).length, count);
    await setHidden(false);
    await waitFor(page, (n) => window.lumoEvents.length > n, count);
    assert.ok(!(await page.evaluate(() => document.getElementById('status').textContent))
      .startsWith('paused'));
  } finally {
    await page.close();
  }
});

test('the caption and the title cards are mirrored as text for screen readers', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=1');
  try {
    await waitFor(page, () => document.getElementById('live').textContent ===
      'THE MACHINE THIS SHOW IS RUNNING ON');
    await waitFor(page, () => document.getElementById('live').textContent ===
      'AND NOW.... ON THE LIGHTER SIDE....');
    const attributes = await page.evaluate(() => ({
      live: document.getElementById('live').getAttribute('aria-live'),
      canvas: document.getElementById('screen').getAttribute('aria-label'),
    }));
    assert.equal(attributes.live, 'polite');
    assert.ok(attributes.canvas.length > 0);
  } finally {
    await page.close();
  }
});

test('keys with Ctrl, Alt or Meta and Tab stay the browser\'s; F5 is the show\'s', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await new Promise((resolve) => setTimeout(resolve, 1500));
    await page.evaluate(() => {
      window.lumoKeys = [];
      window.addEventListener('keydown', (e) => window.lumoKeys.push(
        (e.ctrlKey ? 'Ctrl+' : '') + (e.altKey ? 'Alt+' : '') + e.key + ':' + e.defaultPrevented));
    });
    const chord = async (modifier, key) => {
      await page.keyboard.down(modifier);
      await page.keyboard.press(key);
      await page.keyboard.up(modifier);
    };
    await chord('Control', 'r');
    await chord('Control', 'l');
    await chord('Alt', 'ArrowLeft');
    await page.keyboard.press('F5');
    await waitFor(page, () => window.lumoKeys.some((k) => k.startsWith('F5')));
    const keys = await page.evaluate(() => window.lumoKeys.filter((k) => !/(Control|Alt):/
      .test(k)));
    assert.deepEqual(keys, ['Ctrl+r:false', 'Ctrl+l:false', 'Alt+ArrowLeft:false', 'F5:true']);
    await page.keyboard.press('Tab');
    assert.notEqual(await page.evaluate(() => document.activeElement.id), 'stage');
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'key-pressed' &&
      e.key === 0));
    const typed = (await events(page)).filter((e) => e.event === 'key-pressed').map((e) => e.key);
    assert.deepEqual(typed, [0]);  // F5 alone: an extended key, 0 first
  } finally {
    await page.close();
  }
});

// Keeps the page's recorder and every piece of WebM it hands out, so a test can ask for what is
// recorded so far (requestData) and count its frames.
function watchRecorder() {
  const Recorder = window.MediaRecorder;
  window.lumoTestChunks = [];
  window.MediaRecorder = class extends Recorder {
    constructor(...args) {
      super(...args);
      window.lumoTestRecorder = this;
      this.addEventListener('dataavailable', (event) => window.lumoTestChunks.push(event.data));
    }
  };
}

// The recording so far, as the bytes of a WebM: the recorder hands out what it holds, and the
// pieces so far are a file that ends after the last frame encoded.
async function recordingSoFar(page) {
  const base64 = await page.evaluate(async () => {
    const recorder = window.lumoTestRecorder;
    const handed = new Promise((resolve) => recorder.addEventListener('dataavailable', resolve,
      { once: true }));
    recorder.requestData();
    await handed;
    const reader = new FileReader();
    const read = new Promise((resolve) => { reader.onload = resolve; });
    reader.readAsDataURL(new Blob(window.lumoTestChunks));
    await read;
    return reader.result.slice(reader.result.indexOf(',') + 1);
  });
  return Buffer.from(base64, 'base64');
}

function probeVideo(file, stderr = 'inherit') {
  return JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-count_frames',
    '-select_streams', 'v:0', '-show_entries', 'stream=width,height,nb_read_frames',
    '-of', 'json', file], { encoding: 'utf8', stdio: ['ignore', 'pipe', stderr] })).streams?.[0] ??
    {};
}

// Waits until the recording holds at least `frames` encoded frames. A frame is recorded at each
// present that changed the picture, and a busy browser presents less often, so the test waits for
// the frames, not for a time (the page's show moves on by itself, so there is always more to draw).
async function waitForRecordedFrames(page, file, frames) {
  const until = Date.now() + kWaitMs;
  for (;;) {
    writeFileSync(file, await recordingSoFar(page));
    let recorded = 0;
    try {
      recorded = Number(probeVideo(file, 'ignore').nb_read_frames ?? 0);
    } catch {
      // nothing encoded yet: not a WebM so far
    }
    if (recorded >= frames) return;
    assert.ok(Date.now() < until, `only ${recorded} frames recorded`);
    await new Promise((resolve) => setTimeout(resolve, 200));  // between looks, not a wait
  }
}

// The crt monitor's pictures come from the module rather than the page's own drawing; both are
// recorded.
for (const monitor of ['sharp', 'crt']) {
  test(`Ctrl+F7 records what is shown as a 4:3 WebM (${monitor})`, async () => {
    const page = await openPage(`?autoplay=1&warned=1&seed=0&hold=1&monitor=${monitor}`,
      undefined, watchRecorder);
    const out = mkdtempSync(join(tmpdir(), 'lumo-web-recording-'));
    try {
      await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
      const ctrlF7 = async () => {
        await page.keyboard.down('Control');
        await page.keyboard.press('F7');
        await page.keyboard.up('Control');
      };
      await ctrlF7();
      await waitFor(page, () => document.getElementById('record').textContent === 'Stop recording');
      await page.keyboard.press('Space');  // the next item draws: frames to record
      const file = join(out, 'recording.webm');
      await waitForRecordedFrames(page, join(out, 'so-far.webm'), 5);
      await ctrlF7();
      await waitFor(page, () => window.lumoRecording !== undefined);
      assert.match(await page.evaluate(() => document.getElementById('status').textContent),
        /^Recording saved as lumo0001\.webm$/);
      writeFileSync(file, Buffer.from(await page.evaluate(() => window.lumo.recording()), 'base64'));
      const probe = probeVideo(file);
      assert.equal(probe.width * 3, probe.height * 4, JSON.stringify(probe));
      assert.ok(Number(probe.nb_read_frames) >= 5, JSON.stringify(probe));
      // The picture itself was recorded, not a blank canvas.
      const grey = execFileSync('ffmpeg', ['-v', 'error', '-i', file, '-vf', 'scale=64:48',
        '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 26 });
      assert.ok(grey.some((value) => value > 64), 'every recorded frame is black');
      // None of it reached the show as F7.
      const typed = (await events(page)).filter((e) => e.event === 'key-pressed' && e.key === 0);
      assert.deepEqual(typed, []);
    } finally {
      await page.close();
      rmSync(out, { recursive: true, force: true });
    }
  });
}

test('axe-core finds nothing to report on the panel, the show and the end', async () => {
  const axe = join(here, 'node_modules/axe-core/axe.min.js');
  const check = async (page, where) => {
    await page.addScriptTag({ path: axe });
    const result = await page.evaluate(async () => {
      const report = await window.axe.run(document);
      return report.violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`);
    });
    assert.deepEqual(result, [], where);
  };
  for (const viewport of [{ width: 1024, height: 768 }, kPhone]) {
    const page = await openPage('?seed=0', viewport);
    try {
      await waitFor(page, () => !document.getElementById('panel').hidden);
      await check(page, 'the panel');
      await page.click('#play');
      await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
      await check(page, 'the show');
      await pressUntil(page, 'Escape', () => window.lumoExit !== undefined);
      await check(page, 'the end');
    } finally {
      await page.close();
    }
  }
});
