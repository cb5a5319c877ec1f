// What the browser tests share: the site's server and Debian's chromium, headless, started once
// for each test file that calls useBrowser() (the files run side by side, each in a process of its
// own, so each has its own browser); a page in a browser context of its own; bounded waits; the page's frame and
// events; and lumo-capture's run for the same options, to compare with.
//
// The page exposes the run's events (the lines of lumo-capture's log) as window.lumoEvents and its
// frame as window.lumo.frame(), so the checks read captions, key reads and exact pixels rather
// than guessing from a scaled canvas. Every wait is bounded and waits on an event of the page,
// never on a time; fast runs (fast=1) do not wait for the host clock.
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { launchChromium } from './browser.mjs';
import { startSiteServer } from './site_server.mjs';

export const here = dirname(fileURLToPath(import.meta.url));
export const root = resolve(here, '../..');
export const siteDir = process.env.LUMO_SITE ?? join(root, 'build-web/site');
export const captureTool = process.env.LUMO_CAPTURE ?? join(root, 'build/bin/lumo-capture');
export const extendedCheck = process.env.LUMO_EXTENDED_CHECK ?? join(root, 'build-web/extended_check.js');
export const kWaitMs = 60000;
export const kPhone = { width: 390, height: 844, isMobile: true, hasTouch: true,
  deviceScaleFactor: 2 };
export const kDesktop = { width: 1280, height: 800 };

export let server;
export let chromium;

// Starts the site's server and the browser before the file's tests and stops them after.
export function useBrowser() {
  before(async () => {
    server = await startSiteServer(siteDir);
    chromium = await launchChromium();
  });
  after(async () => {
    await chromium?.close();
    await server?.close();
  });
}

// Each page in a browser context of its own, so no test sees the choices another one stored.
// `beforeLoad` runs in the page before its own script does.
export async function openPage(query, viewport = { width: 1024, height: 768 }, beforeLoad = null) {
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

export const waitFor = (page, predicate, ...args) =>
  page.waitForFunction(predicate, { timeout: kWaitMs, polling: 50 }, ...args);

// Presses a key until the show shows it took it: a key pressed while an item starts may be flushed
// from the type-ahead buffer, as on the PC.
export async function pressUntil(page, key, predicate, ...args) {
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

export async function pageFrame(page) {
  const frame = await page.evaluate(() => window.lumo.frame());
  return { width: frame.width, height: frame.height, rgba: Buffer.from(frame.rgba, 'base64') };
}

export function decodePng(bytes) {
  const png = PNG.sync.read(bytes);
  return { width: png.width, height: png.height, rgba: png.data };
}

export function countPixels(frame, [r, g, b]) {
  let count = 0;
  for (let i = 0; i < frame.rgba.length; i += 4) {
    if (frame.rgba[i] === r && frame.rgba[i + 1] === g && frame.rgba[i + 2] === b) count++;
  }
  return count;
}

export function firstDifference(a, b) {
  for (let i = 0; i < a.rgba.length; i++) {
    if (a.rgba[i] !== b.rgba[i]) {
      const pixel = i >> 2;
      return `first differing pixel (${pixel % a.width}, ${Math.floor(pixel / a.width)})`;
    }
  }
  return 'no difference';
}

// lumo-capture's stopped picture and log for the same options as the page's address.
export function captureRun({ seed, keys, hold, stopAfter, extra = [] }) {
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
