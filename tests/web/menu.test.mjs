// The page's item menu: Ctrl+F6 or the Items controls open the show's items, grouped under their
// title cards with the item playing now marked; a choice plays the show again unseen up to that
// item, as from= does, and the show goes on from there.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  assertNoProblems, chord, events, here, itemSteps, kDesktop, kPhone, openPage, useBrowser,
  waitFor,
} from './page_helpers.mjs';

useBrowser();

const menuState = (page) => page.evaluate(() => {
  const menu = document.getElementById('items');
  const current = menu.querySelector('[aria-current]');
  return {
    open: !menu.hidden,
    focused: document.activeElement?.dataset?.step ?? null,
    current: current ? Number(current.dataset.step) : null,
    status: document.getElementById('status').textContent,
  };
});

// The item events after the index-th: the run played up to the choice, then the new run.
const stepsAfter = async (page, index) => (await itemSteps(page)).slice(index);

// The new run replays every step from the first, unseen, to the chosen one, then goes on.
async function assertReplayedTo(page, before, chosen) {
  await waitFor(page, (n, step) => window.lumoEvents.filter((e) => e.event === 'item').slice(n)
    .some((e) => e.step > step), before, chosen);
  const steps = await stepsAfter(page, before);
  const start = steps.lastIndexOf(1);
  assert.ok(start >= 0, `no replay from the first step: ${steps}`);
  const replay = [...new Set(steps.slice(start))];
  assert.deepEqual(replay.slice(0, chosen), Array.from({ length: chosen }, (_, i) => i + 1));
  assert.ok(replay.at(-1) > chosen, `the show did not go on after ${chosen}: ${replay}`);
}

test('the item menu by keyboard: Ctrl+F6, the arrows, Enter; Esc goes back', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await chord(page, 'Control', 'F6');
    await waitFor(page, () => !document.getElementById('items').hidden);
    let state = await menuState(page);
    const playing = (await itemSteps(page)).at(-1);
    assert.equal(state.current, playing, 'the item playing now is marked');
    assert.equal(Number(state.focused), playing, 'and has the focus');
    assert.match(state.status, /^paused/, 'the show waits while the menu is open');
    // The title cards head their groups: the ellipse card's items are inside its list.
    const grouped = await page.evaluate(() => [...document.querySelectorAll(
      '#items-list > li > .card-item[data-step="28"] + ul .item')].map((b) => Number(b.dataset.step)));
    assert.deepEqual(grouped, [29, 30, 31, 32, 33, 34, 35]);

    // Esc closes it and the show goes on where it was, in the same run.
    const count = (await events(page)).length;
    await page.keyboard.press('Escape');
    state = await menuState(page);
    assert.equal(state.open, false);
    assert.ok(!state.status.startsWith('paused'), state.status);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stage');
    await waitFor(page, (n) => window.lumoEvents.length > n, count);
    // Esc in the menu never reached the show.
    assert.ok(!(await events(page)).some((e) => e.event === 'key-pressed' && e.key === 27));

    // Opened again: End, then up to the fractals card, and Enter.
    await chord(page, 'Control', 'F6');
    await waitFor(page, () => !document.getElementById('items').hidden);
    await page.keyboard.press('End');
    assert.equal((await menuState(page)).focused, '74');
    for (let step = 74; step > 68; step--) await page.keyboard.press('ArrowUp');
    assert.equal((await menuState(page)).focused, '68');
    const before = (await itemSteps(page)).length;
    await page.keyboard.press('Enter');
    await assertReplayedTo(page, before, 68);
    state = await menuState(page);
    assert.equal(state.open, false);
    assert.ok(!state.status.startsWith('paused'), state.status);
    assert.equal(await page.evaluate(() => document.activeElement.id), 'stage');
    assertNoProblems(page);
  } finally {
    await page.close();
  }
});

test('Ctrl+F6 opens the menu from the page\'s own buttons too', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5');
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await page.focus('#copy-link');
    await chord(page, 'Control', 'F6');
    await waitFor(page, () => !document.getElementById('items').hidden);
    await chord(page, 'Control', 'F6');
    assert.equal((await menuState(page)).open, false);
    assertNoProblems(page);
  } finally {
    await page.close();
  }
});

test('the item menu by touch: the Items control and a tap on an item', async () => {
  const page = await openPage('?seed=0&hold=0.5', kPhone);
  try {
    await waitFor(page, () => !document.getElementById('panel').hidden);
    await page.tap('#play');
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await page.tap('#touch-items');
    await waitFor(page, () => !document.getElementById('items').hidden);
    // The menu fits the phone's width.
    const box = await page.evaluate(() => document.getElementById('items').getBoundingClientRect()
      .toJSON());
    assert.ok(box.left >= 0 && box.right <= kPhone.width, JSON.stringify(box));
    const before = (await itemSteps(page)).length;
    await page.tap('#items .item[data-step="36"]');
    await assertReplayedTo(page, before, 36);
    // Items again: the chosen item's group is where the mark now is.
    await page.tap('#touch-items');
    await waitFor(page, () => !document.getElementById('items').hidden);
    assert.ok((await menuState(page)).current >= 36);
    await page.tap('#items-close');
    assert.equal((await menuState(page)).open, false);
    assertNoProblems(page);
  } finally {
    await page.close();
  }
});

test('axe-core finds nothing to report with the item menu open or a question standing',
  async () => {
    const axe = join(here, 'node_modules/axe-core/axe.min.js');
    const check = async (page, where) => {
      await page.addScriptTag({ path: axe });
      const found = await page.evaluate(async () => (await window.axe.run(document)).violations
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`));
      assert.deepEqual(found, [], where);
    };
    for (const viewport of [kDesktop, kPhone]) {
      const page = await openPage('?autoplay=1&warned=1&machine=pc8088&seed=0&hold=2' +
        '&from=quadric-surfaces-card', viewport);
      try {
        await waitFor(page, () => window.lumoAsking.some((q) => q.on));
        await check(page, `a question at ${viewport.width} px`);
        await page.focus('#stage');
        await chord(page, 'Control', 'F6');
        await waitFor(page, () => !document.getElementById('items').hidden);
        await check(page, `the item menu at ${viewport.width} px`);
      } finally {
        await page.close();
      }
    }
  });
