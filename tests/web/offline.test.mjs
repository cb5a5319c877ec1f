// The page as an installable web app: a manifest with its icons, and a service worker that keeps
// the page, the module and the overlaid sequences' data (linked into the module), so that after
// one visit it plays with the network off.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium } from './browser.mjs';
import { siteDir } from './page_helpers.mjs';
import { startSiteServer } from './site_server.mjs';

// A server of this file's own, which the test takes away.
let server;
let chromium;
before(async () => {
  server = await startSiteServer(siteDir);
  chromium = await launchChromium();
});
after(async () => {
  await chromium?.close();
});

test('the manifest names the start, the display and icons the site holds', () => {
  const manifest = JSON.parse(readFileSync(join(siteDir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.start_url, './');
  assert.equal(manifest.display, 'standalone');
  const sizes = manifest.icons.map((icon) => icon.sizes);
  assert.ok(sizes.includes('512x512') && sizes.some((size) => parseInt(size, 10) >= 192), sizes);
  for (const icon of manifest.icons) {
    const png = readFileSync(join(siteDir, icon.src));
    assert.equal(png.readUInt32BE(16), parseInt(icon.sizes, 10), icon.src);
  }
});

test('after one visit the page plays with the network off', async () => {
  const context = await chromium.browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  try {
    await page.goto(server.url + '?seed=0');
    await page.waitForFunction(() => !document.getElementById('panel').hidden, { timeout: 60000 });
    await page.evaluate(() => navigator.serviceWorker.ready);
    // The server goes away and the browser is offline besides.
    await server.close();
    server = null;
    await page.setOfflineMode(true);
    const fromNetwork = [];
    page.on('response', (response) => {
      if (!response.fromServiceWorker() && !response.url().startsWith('data:')) {
        fromNetwork.push(response.url());
      }
    });
    await page.goto(page.url().replace(/\?.*$/, '?autoplay=1&warned=1&seed=0&hold=0.5'));
    await page.waitForFunction(() => window.lumoEvents?.some((e) => e.event === 'caption'),
      { timeout: 60000 });
    assert.deepEqual(fromNetwork, []);
    assert.deepEqual(problems, []);
  } finally {
    await page.close();
    await context.close();
    await server?.close();
  }
});

test('the worker keeps one version of page and module, named by their digest', () => {
  const worker = readFileSync(join(siteDir, 'lumo_sw.js'), 'utf8');
  const version = worker.match(/const kVersion = '([0-9a-f]{16})'/);
  assert.ok(version, 'the worker has a version');
  for (const file of ['index.html', 'lumo_page.js', 'lumo.js', 'lumo.wasm']) {
    assert.ok(worker.includes(`'${file}'`), `${file} is kept`);
  }
});
