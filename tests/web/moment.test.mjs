// Link to this moment: an address that replays the show unseen, with the keys the visitor pressed,
// to the exact retrace that was on the page when the link was copied, and plays on from there.
// The frame the link reaches must be the frame the visitor saw, pixel for pixel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assertNoProblems, chord, events, openPage, useBrowser, waitFor } from './page_helpers.mjs';

useBrowser();

const keyReads = (page) => page.evaluate(() =>
  window.lumoEvents.filter((e) => e.event === 'key-read').length);

// Presses KEY until the show has read one more key than before.
async function pressRead(page, key) {
  const before = await keyReads(page);
  for (let attempt = 0; attempt < 20; attempt++) {
    await page.keyboard.press(key);
    try {
      await page.waitForFunction((n) => window.lumoEvents.filter((e) => e.event === 'key-read')
        .length > n, { timeout: 1000, polling: 50 }, before);
      return;
    } catch {
      // pressed while the item was still drawing, or flushed as it started
    }
  }
  assert.fail(`the show did not read ${key}`);
}

const kCases = [
  { name: 'typed keys with the auto-advance', query: 'seed=0&hold=1.5', keys: [' ', ' ', 'x', ' '] },
  { name: 'from an item, typed keys only', query: 'seed=77&from=ellipse-circle-card',
    keys: [' ', ' ', ' '] },
];

for (const { name, query, keys } of kCases) {
  test(`a moment link reproduces the frame on screen: ${name}`, async () => {
    const page = await openPage(`?autoplay=1&warned=1&${query}`);
    let replay;
    try {
      // Past the part played unseen, if any: its own key reads must not count as the visitor's.
      await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption') &&
        document.getElementById('seeking').hidden);
      for (const key of keys) await pressRead(page, key === ' ' ? 'Space' : key);
      // A quarter of an emulated second after the last key, on the picture it brought.
      const lastRead = (await events(page)).filter((e) => e.event === 'key-read').at(-1).t;
      await waitFor(page, (t) => Number(JSON.parse(Module.UTF8ToString(
        Module._LumoWebMomentLink())).at) > t + 0.25, lastRead);
      await page.click('#copy-moment');
      await waitFor(page, () => window.lumoCopied !== undefined);
      const link = new URL(await page.evaluate(() => window.lumoCopied));
      const copied = await page.evaluate(() => window.lumoMomentCopied);
      assert.ok(copied.frame, 'a frame was on screen');
      assert.equal(link.searchParams.get('at'), copied.at);
      // Every key the visitor pressed travels with the link.
      const typed = (link.searchParams.get('keys') ?? '').split(',').filter(Boolean);
      assert.ok(typed.length >= keys.length, link.search);

      link.searchParams.set('autoplay', '1');
      link.searchParams.set('warned', '1');
      replay = await openPage(link.search);
      await waitFor(replay, () => window.lumoMomentReached !== undefined);
      const reached = await replay.evaluate(() => ({ atUs: window.lumoMomentReached,
        frame: window.lumo.momentFrame() }));
      assert.equal(reached.atUs, Math.round(Number(copied.at) * 1e6));
      assert.equal(reached.frame.width, copied.frame.width);
      assert.equal(reached.frame.height, copied.frame.height);
      assert.ok(reached.frame.rgba === copied.frame.rgba, 'the frame at the moment differs');
      // And the show plays on from there, shown: its retraces go on past the moment.
      await waitFor(replay, (t) => Number(JSON.parse(Module.UTF8ToString(
        Module._LumoWebMomentLink())).at) > t + 0.5, reached.atUs / 1e6);
      assertNoProblems(page);
      assertNoProblems(replay);
    } finally {
      await page.close();
      await replay?.close();
    }
  });
}

test('a run whose speed was changed says it cannot be linked to a moment', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await chord(page, 'Control', 'F12');
    await waitFor(page, () => document.getElementById('status').textContent === '486');
    await page.click('#copy-moment');
    await waitFor(page, () => document.getElementById('status').textContent.startsWith(
      'No link to this moment: the speed was changed'));
    assert.equal(await page.evaluate(() => window.lumoCopied), undefined);
    assertNoProblems(page);
  } finally {
    await page.close();
  }
});
