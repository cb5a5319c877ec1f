// The start panel and the address: bad values named in the page's words, the warning before any
// link plays, reduced motion, Play with the machine chosen, the picture's 4:3 place, the choices
// kept for the next visit, and axe-core's report on the panel, the show and the end.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  chromium, events, here, kPhone, openPage, pressUntil, server, useBrowser, waitFor,
} from './page_helpers.mjs';

useBrowser();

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
    } finally {
      await page.close();
    }
  }
  // Play goes on without the bad values, all of them in one address: the run starts and loads its
  // overlaid sequences (any bad value passed on would have ended it before its first item).
  const page = await openPage('?autoplay=1&warned=1&machine=pdp11&speed=z80&stop-after=soon' +
    `&seed=${long}&hold=-2&from=nothing&monitor=tv`);
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    await page.click('#play');
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'item' &&
      e.name === 'opening-sequence'));
  } finally {
    await page.close();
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
      // Whole 4x3 blocks, so the rectangle is exactly 4:3.
      const blocks = Math.floor(Math.min(viewport.width / 4, stageHeight / 3));
      const width = blocks * 4;
      assert.equal(box.width, width, JSON.stringify(viewport));
      assert.equal(box.height, blocks * 3, JSON.stringify(viewport));
      assert.equal(box.left, Math.floor((viewport.width - width) / 2), JSON.stringify(viewport));
    } finally {
      await page.close();
    }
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
