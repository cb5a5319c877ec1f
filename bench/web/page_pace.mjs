// The browser build's figures in headless chromium: time to the first frame, the pace of
// emulated time against real time over a minute of animation, and the CPU the page takes while
// animating and while the show waits for a key. A measurement, not a test: it prints figures.
//
//   node bench/web/page_pace.mjs [SECONDS]   (after scripts/web.sh and tests/web's npm ci)
import { readFileSync, readdirSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium } from '../../tests/web/browser.mjs';
import { startSiteServer } from '../../tests/web/site_server.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const seconds = Number(process.argv[2] ?? 60);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const kTicksPerSecond = 100;

// CPU seconds used so far by every process of the browser, in all and by its --type (renderer,
// gpu-process, ...; the browser process itself has none).
function browserCpuSeconds(rootPid) {
  const children = new Map();
  for (const name of readdirSync('/proc').filter((entry) => /^\d+$/.test(entry))) {
    try {
      const fields = readFileSync(`/proc/${name}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      const command = readFileSync(`/proc/${name}/cmdline`, 'utf8');
      const type = /--type=([a-z-]+)/.exec(command)?.[1] ?? 'browser';
      children.set(Number(name), { parent: Number(fields[1]), type,
        ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // the process has gone
    }
  }
  const byType = { all: 0 };
  const pending = [rootPid];
  while (pending.length) {
    const pid = pending.pop();
    const info = children.get(pid);
    if (info) {
      byType.all += info.ticks / kTicksPerSecond;
      byType[info.type] = (byType[info.type] ?? 0) + info.ticks / kTicksPerSecond;
    }
    for (const [child, childInfo] of children) if (childInfo.parent === pid) pending.push(child);
  }
  return byType;
}

async function cpuOver(chromium, page, ms) {
  const pid = chromium.browser.process().pid;
  const cpuBefore = browserCpuSeconds(pid);
  const metricsBefore = await page.metrics();
  const start = Date.now();
  await sleep(ms);
  const wall = (Date.now() - start) / 1000;
  const metricsAfter = await page.metrics();
  const cpuAfter = browserCpuSeconds(pid);
  const share = (type) => ((cpuAfter[type] ?? 0) - (cpuBefore[type] ?? 0)) / wall;
  return {
    browser: share('all'),
    renderer: share('renderer'),
    gpu: share('gpu-process'),
    mainThread: (metricsAfter.TaskDuration - metricsBefore.TaskDuration) / wall,
  };
}

const percent = (fraction) => (100 * fraction).toFixed(1) + ' %';

const server = await startSiteServer(join(root, 'build-web/site'));
const chromium = await launchChromium();
try {
  const page = await chromium.browser.newPage();
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(server.url + '?autoplay=1&warned=1&seed=0&hold=2');
  await page.waitForFunction(() => window.lumoFirstFrameMs !== undefined, { timeout: 30000 });
  const firstFrameMs = await page.evaluate(() => window.lumoFirstFrameMs);
  console.log(`time to the first frame: ${firstFrameMs.toFixed(0)} ms after navigation`);

  await sleep(3000);
  const cpu = await cpuOver(chromium, page, seconds * 1000);
  const pace = await page.evaluate(() => {
    const times = window.lumoEventTimes, events = window.lumoEvents;
    const first = times.findIndex((time) => time > 3000);
    const last = times.length - 1;
    return { emulated: events[last].t - events[first].t, real: (times[last] - times[first]) / 1000 };
  });
  console.log(`pace: ${pace.emulated.toFixed(2)} emulated s in ${pace.real.toFixed(2)} real s = ` +
    `${(pace.emulated / pace.real).toFixed(4)}`);
  console.log(`CPU animating: renderer ${percent(cpu.renderer)} of a core, GPU process ` +
    `${percent(cpu.gpu)}, whole browser ${percent(cpu.browser)}, page main thread ` +
    `${percent(cpu.mainThread)}`);
  await page.close();

  const waiting = await chromium.browser.newPage();
  await waiting.setViewport({ width: 1280, height: 800 });
  await waiting.goto(server.url + '?autoplay=1&warned=1&seed=0&hold=0');
  await waiting.waitForFunction(() => window.lumoEvents.some((e) => e.event === 'caption'),
    { timeout: 30000 });
  await sleep(2000);
  const idle = await cpuOver(chromium, waiting, Math.min(seconds, 20) * 1000);
  console.log(`CPU waiting for a key: renderer ${percent(idle.renderer)} of a core, GPU process ` +
    `${percent(idle.gpu)}, whole browser ${percent(idle.browser)}, page main thread ` +
    `${percent(idle.mainThread)}`);
} finally {
  await chromium.close();
  await server.close();
}
