// The show on the page against lumo-capture: the x87 arithmetic in WebAssembly, the opening and
// the keys, Esc and Play again, the page frozen at an emulated time and sampled at every item's
// end over the whole show, pixel for pixel and event for event, and a refusal at start-up.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  captureRun, captureTool, chromium, countPixels, decodePng, events, extendedCheck,
  firstDifference, openPage, pageFrame, pressUntil, server, useBrowser, waitFor,
} from './page_helpers.mjs';

useBrowser();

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
    assert.deepEqual(message, { shown: true, text: 'The show has ended.', again: true });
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
