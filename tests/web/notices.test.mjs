// Every window key says what it did, from the keyboard as from the buttons: the notice stays in
// the status line (a live region) for a few seconds whatever the module reports meanwhile, and a
// steady marker shows while a recording runs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { assertNoProblems, chord, openPage, useBrowser, waitFor } from './page_helpers.mjs';

useBrowser();

// Every text the status line shows, with the page's time of each.
const watchStatus = (page) => page.evaluate(() => {
  window.statusTexts = [];
  const status = document.getElementById('status');
  new MutationObserver(() => window.statusTexts.push({ text: status.textContent,
    at: performance.now() })).observe(status, { childList: true, characterData: true,
    subtree: true });
});

// How long the notice stood before the status line showed something else.
async function noticeHeldMs(page, notice) {
  await waitFor(page, (text) => {
    const texts = window.statusTexts;
    const at = texts.findIndex((entry) => entry.text === text);
    return at >= 0 && texts.length > at + 1;
  }, notice);
  return page.evaluate((text) => {
    const texts = window.statusTexts;
    const at = texts.findIndex((entry) => entry.text === text);
    return { held: texts[at + 1].at - texts[at].at, next: texts[at + 1].text };
  }, notice);
}

const kPress = {
  keyboard: (page, key) => chord(page, 'Control', key),
  button: (page, key) => page.click(key === 'F5' ? '#picture' : '#record'),
};

for (const how of Object.keys(kPress)) {
  test(`a picture and a recording are confirmed, by the ${how}`, async () => {
    const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5');
    try {
      await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
      await watchStatus(page);
      await kPress[how](page, 'F5');
      const picture = await noticeHeldMs(page, 'Picture saved as lumo0001.png');
      assert.ok(picture.held >= 2500, `the notice stood ${picture.held} ms`);
      assert.equal(picture.next, '386', 'then the steady status is back');

      await kPress[how](page, 'F7');
      await waitFor(page, () => !document.getElementById('recording-marker').hidden);
      const marker = await page.evaluate(() =>
        document.getElementById('recording-marker').textContent.trim());
      assert.match(marker, /REC$/);
      const started = await noticeHeldMs(page, 'Recording; Ctrl+F7 or Stop recording ends it');
      assert.ok(started.held >= 2500, `the notice stood ${started.held} ms`);
      // The marker stays as long as the recording, after the notice has gone.
      assert.equal(await page.evaluate(() =>
        document.getElementById('recording-marker').hidden), false);
      await kPress[how](page, 'F7');
      await waitFor(page, () => document.getElementById('status').textContent ===
        'Recording saved as lumo0001.webm');
      assert.equal(await page.evaluate(() =>
        document.getElementById('recording-marker').hidden), true);
      assert.equal(await page.evaluate(() =>
        document.getElementById('status').getAttribute('role')), 'status');
      assertNoProblems(page);
    } finally {
      await page.close();
    }
  });
}
