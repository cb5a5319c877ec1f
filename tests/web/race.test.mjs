// The page's race in headless chromium: two machines in one tab, each in a frame of its own with
// its own module, started together, the slower one falling behind; keys reach both; the panel
// offers the race. What the tab costs while both animate is a measurement, in
// bench/web/race_pace.mjs. The site is built by scripts/web.sh; the test starts and stops its own
// server.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchChromium } from './browser.mjs';
import { startSiteServer } from './site_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const siteDir = process.env.LUMO_SITE ?? join(resolve(here, '../..'), 'build-web/site');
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

async function openPage(query) {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setViewport({ width: 1280, height: 600 });
  await page.goto(server.url + query);
  page.problems = problems;
  page.done = async () => {
    await page.close();
    await context.close();
  };
  return page;
}

const waitFor = (page, predicate, ...args) =>
  page.waitForFunction(predicate, { timeout: kWaitMs, polling: 50 }, ...args);

// Each side's show events so far.
const sideEvents = (page) => page.evaluate(() =>
  window.lumoRace.map((side) => side.frame.contentWindow.lumoEvents ?? []));

const lastStep = (events) => events.filter((e) => e.event === 'item').reduce((_, e) => e.step, 0);

test('both sides start together and the 8088 falls behind', async () => {
  const page = await openPage('race.html?machine=vga&beside=pc8088&seed=0&hold=1');
  try {
    await waitFor(page, () => window.lumoRaceStarted !== undefined);
    await waitFor(page, () => window.lumoRace.every((side) =>
      (side.frame.contentWindow.lumoEvents ?? []).some((e) => e.event === 'item' && e.step >= 2)));
    // The 386 is eight items on while the 8088, drawing the same show, is still behind it.
    await waitFor(page, () => window.lumoRace[0].frame.contentWindow.lumoEvents
      .some((e) => e.event === 'item' && e.step >= 8));
    const [vga, pc8088] = await sideEvents(page);
    assert.deepEqual(vga[0], pc8088[0]);
    assert.equal(vga[0].name, 'start-up');
    assert.ok(lastStep(pc8088) < lastStep(vga), `8088 at ${lastStep(pc8088)}, 386 at ${lastStep(vga)}`);
    const strips = await page.evaluate(() => window.lumoRace.map((side) => side.strip.textContent));
    assert.match(strips[0], /^vga {2}\d+ [a-z-]+ {2}\d+ s$/);
    assert.match(strips[1], /^pc8088 /);
    assert.deepEqual(page.problems, []);
  } finally {
    await page.done();
  }
});

test('a key reaches both sides', async () => {
  const page = await openPage('race.html?machine=vga&beside=ega128&seed=0&hold=0');
  try {
    await waitFor(page, () => window.lumoRace.every((side) =>
      (side.frame.contentWindow.lumoEvents ?? []).some((e) => e.event === 'item' && e.step >= 2)));
    await waitFor(page, () => {
      const read = window.lumoRace.map((side) => side.frame.contentWindow.lumoEvents
        .filter((e) => e.event === 'key-read').length);
      if (read.every((n) => n > 0)) return true;
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key: ' ', code: 'Space',
        keyCode: 32, bubbles: true }));
      return false;
    });
  } finally {
    await page.done();
  }
});

test('the panel offers the race, and beside= in the address opens it', async () => {
  const page = await openPage('index.html?warned=1&seed=7');
  try {
    await waitFor(page, () => document.getElementById('beside')?.options.length > 2);
    await page.select('#beside', 'pc8088');
    await Promise.all([page.waitForNavigation(), page.click('#play')]);
    const address = new URL(page.url());
    assert.equal(address.pathname, '/race.html');
    assert.equal(address.searchParams.get('beside'), 'pc8088');
    assert.equal(address.searchParams.get('seed'), '7');
    await page.goto(server.url + 'index.html?beside=286-none&warned=1');
    await waitFor(page, () => window.location.pathname === '/race.html');
  } finally {
    await page.done();
  }
});
