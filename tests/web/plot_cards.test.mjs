// The plot cards on a machine without a coprocessor: the module says when a question stands, the
// page shows Y and N only then, and each says what its answer costs on this machine, which is
// checked against lumo-capture playing the same show with the same answers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { assertNoProblems, kPhone, openPage, root, useBrowser, waitFor } from './page_helpers.mjs';

useBrowser();

const captureTool = process.env.LUMO_CAPTURE ?? join(root, 'build/bin/lumo-capture');

// lumo-capture's log of the pc8088 show with Space every two seconds and these keys.
function captureLog(keys) {
  const out = mkdtempSync(join(tmpdir(), 'lumo-web-plots-'));
  try {
    const log = join(out, 'log.jsonl');
    const args = ['--machine', 'pc8088', '--seed', '0', '--hold', '2', '--log', log, '--quiet'];
    if (keys) args.push('--keys', keys);
    execFileSync(captureTool, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    return readFileSync(log, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
}

const itemTime = (log, name) => log.find((e) => e.event === 'item' && e.name === name).t;
const endTime = (log) => log.find((e) => e.event === 'exit').t;

// Each case answers by a key script; fast=1 plays it unpaced, and the stop time ends it past the
// second card. The page records each question the module announces.
const kCases = [
  { answers: 'N at both cards', keys: '', stopAfter: 240,
    asked: ['quadric-surfaces-card', 'fractals-card'] },
  { answers: 'Y at the first card', keys: '154:y', stopAfter: 270,
    asked: ['quadric-surfaces-card'] },
];

for (const { answers, keys, stopAfter, asked } of kCases) {
  test(`Y and N show only while the show asks: pc8088, ${answers}`, async () => {
    const query = new URLSearchParams({ machine: 'pc8088', seed: '0', hold: '2',
      from: 'quadric-surfaces-card', 'stop-after': String(stopAfter), fast: '1', autoplay: '1',
      warned: '1' });
    if (keys) query.set('keys', keys);
    const page = await openPage('?' + query.toString(), kPhone);
    try {
      await waitFor(page, () => window.lumoExit !== undefined);
      const questions = await page.evaluate(() => window.lumoAsking);
      assert.deepEqual(questions.filter((q) => q.on).map((q) => q.item), asked);
      // Each question ended with its answer, and the second card went by without one after a yes.
      assert.deepEqual(questions.map((q) => q.on), asked.flatMap(() => [true, false]));
      const shown = await page.evaluate(() => ['touch-yes', 'touch-no', 'question']
        .filter((id) => !document.getElementById(id).hidden));
      assert.deepEqual(shown, []);
      assertNoProblems(page);
    } finally {
      await page.close();
    }
  });
}

test('at a plot card Y and N say what each answer costs on this machine', async () => {
  const no = captureLog('');
  const quadric = itemTime(no, 'quadric-surfaces-card');
  const fractals = itemTime(no, 'fractals-card');
  const yesFirst = captureLog(`${quadric + 0.1}:y`);
  const yesSecond = captureLog(`${fractals + 0.1}:y`);
  const expected = [
    { card: 'quadric-surfaces-card', yes: endTime(yesFirst) - quadric, no: endTime(no) - quadric },
    { card: 'fractals-card', yes: endTime(yesSecond) - fractals, no: endTime(no) - fractals },
  ];

  const page = await openPage('?machine=pc8088&seed=0&hold=2&from=quadric-surfaces-card',
    kPhone);
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    await page.tap('#play');
    await waitFor(page, () => !document.getElementById('touch-yes').hidden);
    const costs = await page.evaluate(() => window.lumoPlotCosts);
    assert.equal(costs.length, expected.length, JSON.stringify(costs));
    for (const [i, cost] of costs.entries()) {
      assert.equal(cost.card, expected[i].card);
      // The page types its yes as the card starts, lumo-capture's a tenth of a second later.
      assert.ok(Math.abs(cost.yes - expected[i].yes) < 1, `${cost.card} yes ${cost.yes}`);
      assert.ok(Math.abs(cost.no - expected[i].no) < 1, `${cost.card} no ${cost.no}`);
    }
    const minutes = (seconds) => `${Math.round(seconds / 60)} min`;
    const words = await page.evaluate(() => ({
      yes: document.getElementById('touch-yes').getAttribute('aria-label'),
      no: document.getElementById('touch-no').getAttribute('aria-label'),
      yesLabel: document.getElementById('touch-yes').textContent,
      question: document.getElementById('question').textContent,
      next: document.getElementById('touch-next').hidden,
    }));
    assert.match(words.yes, new RegExp(`hires plots, about ${minutes(expected[0].yes)}`));
    assert.match(words.no, new RegExp(`lowres plots, about ${minutes(expected[0].no)}`));
    assert.equal(words.yesLabel, `Y ${minutes(expected[0].yes)}`);
    assert.match(words.question, /Items \(Ctrl\+F6\)/, 'the menu is offered as the way on');
    assert.ok(words.next, 'Next, which would answer no, gives way to Y and N');
    await page.tap('#touch-no');
    await waitFor(page, () => document.getElementById('touch-yes').hidden);
    assert.equal(await page.evaluate(() => document.getElementById('touch-next').hidden), false);
    assertNoProblems(page);
  } finally {
    await page.close();
  }
});
