// The page's recordings are files players can measure and seek: after MediaRecorder stops the
// page writes the WebM again with its duration, a cue for each cluster that starts with a key
// frame, and a seek head; ffprobe reads the length and ffmpeg seeks into it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { assertNoProblems, chord, openPage, useBrowser, waitFor } from './page_helpers.mjs';

useBrowser();

// A few of the file's EBML elements, read independently of the page's writer.
function readVint(bytes, at, keepMarker) {
  let length = 1;
  while (!(bytes[at] & (0x80 >> (length - 1)))) length++;
  let value = keepMarker ? bytes[at] : bytes[at] & (0xff >> length);
  for (let i = 1; i < length; i++) value = value * 256 + bytes[at + i];
  return { value, length };
}

function children(bytes, from, to) {
  const out = [];
  for (let at = from; at < to;) {
    const id = readVint(bytes, at, true);
    const size = readVint(bytes, at + id.length, false);
    const data = at + id.length + size.length;
    out.push({ id: id.value, at, data, end: data + size.value });
    at = data + size.value;
  }
  return out;
}

const kSegment = 0x18538067, kCluster = 0x1f43b675, kCues = 0x1c53bb6b, kCuePoint = 0xbb;
const kCueTrackPositions = 0xb7, kCueClusterPosition = 0xf1;

// The segment's clusters and the cluster each cue points at, as offsets in the segment's data.
function cuesOf(bytes) {
  const [, segment] = children(bytes, 0, bytes.length);
  assert.equal(segment.id, kSegment);
  assert.equal(segment.end, bytes.length, 'the segment has its size');
  const top = children(bytes, segment.data, segment.end);
  const clusters = top.filter((e) => e.id === kCluster).map((e) => e.at - segment.data);
  const cues = top.find((e) => e.id === kCues);
  assert.ok(cues, 'the file has cues');
  const targets = children(bytes, cues.data, cues.end).filter((e) => e.id === kCuePoint)
    .map((point) => children(bytes, point.data, point.end).find((e) => e.id === kCueTrackPositions))
    .map((positions) => children(bytes, positions.data, positions.end)
      .find((e) => e.id === kCueClusterPosition))
    .map((position) => {
      let value = 0;
      for (let i = position.data; i < position.end; i++) value = value * 256 + bytes[i];
      return value;
    });
  return { clusters, targets };
}

test('a recording has a duration ffprobe reads and cues to seek by', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5');
  const out = mkdtempSync(join(tmpdir(), 'lumo-web-seekable-'));
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await chord(page, 'Control', 'F7');
    await waitFor(page, () => !document.getElementById('recording-marker').hidden);
    // Eight emulated seconds go by while recording (the page is paced to the host clock), which
    // the browser writes as more than one cluster.
    const startedAt = await page.evaluate(() => window.lumoEvents.at(-1).t);
    await waitFor(page, (t) => window.lumoEvents.at(-1).t >= t + 8, startedAt);
    await chord(page, 'Control', 'F7');
    await waitFor(page, () => window.lumoRecording !== undefined);
    const file = join(out, 'recording.webm');
    writeFileSync(file, Buffer.from(await page.evaluate(() => window.lumo.recording()), 'base64'));
    const recordedMs = await page.evaluate(() => window.lumoRecordingMs);

    const format = JSON.parse(execFileSync('ffprobe', ['-v', 'error', '-show_entries',
      'format=duration', '-of', 'json', file], { encoding: 'utf8' })).format;
    const seconds = Number(format.duration);
    assert.ok(Number.isFinite(seconds), JSON.stringify(format));
    assert.ok(Math.abs(seconds * 1000 - recordedMs) < 500,
      `${seconds} s in the file, ${recordedMs} ms recorded`);

    const { clusters, targets } = cuesOf(readFileSync(file));
    assert.ok(clusters.length >= 2, `${clusters.length} clusters`);
    assert.ok(targets.length >= 1 && targets.every((at) => clusters.includes(at)),
      `cues at ${targets}, clusters at ${clusters}`);
    // A player seeks to the middle and finds a picture there.
    const picture = execFileSync('ffmpeg', ['-v', 'error', '-ss', String(seconds / 2), '-i', file,
      '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'gray', '-'], { maxBuffer: 1 << 24 });
    assert.equal(picture.length, 640 * 480);
    assertNoProblems(page);
  } finally {
    await page.close();
    rmSync(out, { recursive: true, force: true });
  }
});
