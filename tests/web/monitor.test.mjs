// What the page makes of the picture: Save picture's PNG, the window keys and buttons, the crt
// monitor's pixels and its still picture at a new size, and Ctrl+F7's WebM recording.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import {
  captureRun, chromium, countPixels, events, firstDifference, kWaitMs, openPage, useBrowser,
  waitFor,
} from './page_helpers.mjs';

useBrowser();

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
