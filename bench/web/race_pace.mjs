// The page's race in headless chromium: the share of a core the renderer's tasks take while two
// machines animate side by side in one tab (the goal is under a quarter). A measurement, not a
// test: it prints the figure, since a busy machine moves it.
//
//   node bench/web/race_pace.mjs [SECONDS]   (after scripts/web.sh and tests/web's npm ci)
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../../tests/web/browser.mjs';
import { startSiteServer } from '../../tests/web/site_server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const seconds = Number(process.argv[2] ?? 8);

const server = await startSiteServer(join(root, 'build-web/site'));
const chromium = await launchChromium();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1280, height: 600 });
  await page.goto(server.url + 'race.html?machine=vga&beside=pc8088&seed=0&hold=2');
  // Past the opening items on both sides, so both are drawing.
  await page.waitForFunction(() => (window.lumoRace ?? []).length > 1 &&
    window.lumoRace.every((side) => (side.frame.contentWindow.lumoEvents ?? [])
      .some((e) => e.event === 'item' && e.step >= 4)), { timeout: 60000, polling: 50 });
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const busy = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (name) => metrics.find((m) => m.name === name).value;
    return { task: get('TaskDuration'), at: get('Timestamp') };
  };
  const first = await busy();
  await new Promise((done) => setTimeout(done, seconds * 1000));
  const second = await busy();
  const share = (second.task - first.task) / (second.at - first.at);
  console.log(`race page, vga beside pc8088: ${(100 * share).toFixed(1)} % of a core over ${seconds} s`);
} finally {
  await chromium.close();
  await server.close();
}
