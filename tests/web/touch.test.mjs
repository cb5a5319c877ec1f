// The page as people use it: a phone played by touch, the focus ring, from=, a hidden tab, the
// text for screen readers, and the browser's own keys.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { events, kPhone, openPage, useBrowser, waitFor } from './page_helpers.mjs';

useBrowser();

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
