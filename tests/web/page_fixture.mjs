// What the page's test files share: one local server for build-web/site/ and one headless
// chromium per file, a fresh browser context per page (so no test sees what another stored), and
// bounded waits on the page's own state.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { startSiteServer } from './site_server.mjs';

const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '../..');
export const siteDir = process.env.LUMO_SITE ?? join(root, 'build-web/site');
export const kWaitMs = 60000;
export const kPhone = { width: 390, height: 844, isMobile: true, hasTouch: true,
  deviceScaleFactor: 2 };
export const kDesktop = { width: 1280, height: 800 };

const fixture = {};
before(async () => {
  fixture.server = await startSiteServer(siteDir);
  fixture.chromium = await launchChromium();
});
after(async () => {
  await fixture.chromium?.close();
  await fixture.server?.close();
});

export const serverUrl = () => fixture.server.url;
export const browser = () => fixture.chromium.browser;

export async function openPage(query, viewport = { width: 1024, height: 768 }) {
  const context = await browser().createBrowserContext();
  const page = await context.newPage();
  const closePage = page.close.bind(page);
  page.close = async () => {
    await closePage();
    await context.close();
  };
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  await page.setViewport(viewport);
  await page.goto(serverUrl() + query);
  page.problems = problems;
  return page;
}

export const waitFor = (page, predicate, ...args) =>
  page.waitForFunction(predicate, { timeout: kWaitMs, polling: 50 }, ...args);

export const events = (page) => page.evaluate(() => window.lumoEvents);

// The steps of the item events so far.
export const itemSteps = (page) =>
  page.evaluate(() => window.lumoEvents.filter((e) => e.event === 'item').map((e) => e.step));

export async function chord(page, modifier, key) {
  await page.keyboard.down(modifier);
  await page.keyboard.press(key);
  await page.keyboard.up(modifier);
}

export function assertNoProblems(page) {
  assert.deepEqual(page.problems, []);
}
