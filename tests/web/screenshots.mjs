// Screenshots of the page on an emulated phone and tablet, portrait and landscape, of the start
// panel and of the playing show, for looking at the layout by eye (not a test).
//
//   node tests/web/screenshots.mjs OUTDIR [MONITOR]   (after scripts/web.sh and tests/web's npm ci)
//
// MONITOR is the page's monitor= (sharp unless given); other than sharp it is named in the files.
import { mkdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from './browser.mjs';
import { startSiteServer } from './site_server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const out = process.argv[2] ?? 'screenshots';
const monitor = process.argv[3] ?? 'sharp';
const suffix = monitor === 'sharp' ? '' : '-' + monitor;
mkdirSync(out, { recursive: true });
const devices = {
  'phone-portrait': { width: 390, height: 844 },
  'phone-landscape': { width: 844, height: 390 },
  'tablet-portrait': { width: 820, height: 1180 },
  'tablet-landscape': { width: 1180, height: 820 },
};
const server = await startSiteServer(join(root, 'build-web/site'));
const chromium = await launchChromium();
try {
  for (const [name, size] of Object.entries(devices)) {
    const page = await chromium.browser.newPage();
    await page.setViewport({ ...size, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
    await page.goto(server.url + '?machine=vga&seed=1234&hold=0.5&monitor=' + monitor);
    await page.waitForFunction(() => !document.getElementById('panel').hidden);
    await page.screenshot({ path: join(out, `${name}-panel${suffix}.png`) });
    await page.tap('#play');
    // A few items in: the first drawings of the show.
    await page.waitForFunction(() => window.lumoEvents.some((e) => e.event === 'item' &&
      e.step >= 8), { timeout: 60000 });
    await new Promise((done) => setTimeout(done, 1500));
    await page.screenshot({ path: join(out, `${name}-show${suffix}.png`) });
    await page.close();
  }
} finally {
  await chromium.close();
  await server.close();
}
