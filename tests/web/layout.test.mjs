// Controls for thumbs and small screens: on touch screens every control the page shows is at
// least 44x44 CSS px and its label fits it; down to 320 px wide nothing is wider than the screen;
// the folded menu fits a phone held sideways; the picture stays 4:3 in every layout; and the end's
// note leaves the closing screen readable.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  assertNoProblems, kDesktop, kPhone, openPage, useBrowser, waitFor,
} from './page_helpers.mjs';

useBrowser();

const kNarrow = { ...kPhone, width: 320, height: 640 };
const kSideways = { ...kPhone, width: 844, height: 390 };

// The controls a visitor can see now, with their boxes and whether their labels fit.
const visibleControls = (page) => page.evaluate(() => [...document.querySelectorAll(
  'button, select, a[href], input')].filter((element) => element.getClientRects().length > 0 &&
  getComputedStyle(element).visibility !== 'hidden').map((element) => {
  const box = element.getBoundingClientRect();
  return { id: element.id || element.textContent.trim().slice(0, 24), width: box.width,
    height: box.height, left: box.left, right: box.right,
    fits: element.scrollWidth <= element.clientWidth + 1 };
}));

async function assertControls(page, viewport, where) {
  const controls = await visibleControls(page);
  assert.ok(controls.length > 0, where);
  for (const control of controls) {
    const name = `${where}: ${control.id} ${control.width}x${control.height}`;
    assert.ok(control.width >= 44 && control.height >= 44, name);
    assert.ok(control.fits, `${name}: its label overflows`);
    assert.ok(control.left >= 0 && control.right <= viewport.width + 0.5, `${name}: off screen`);
  }
  const wide = await page.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(wide <= viewport.width, `${where}: the page is ${wide} px wide`);
}

// The panel, the show with the folded menu open, a plot card's question, the item menu and the
// end, each checked as the visitor sees it.
for (const viewport of [kPhone, kNarrow]) {
  test(`every control is at least 44x44 and fits at ${viewport.width}x${viewport.height}`,
    async () => {
      const page = await openPage('?machine=pc8088&seed=0&hold=2&from=quadric-surfaces-card',
        viewport);
      try {
        await waitFor(page, () => !document.getElementById('panel').hidden);
        await assertControls(page, viewport, 'the panel');
        await page.tap('#play');
        await waitFor(page, () => !document.getElementById('touch-yes').hidden);
        await assertControls(page, viewport, 'a plot card asking');
        await page.tap('#menu');
        await waitFor(page, () => document.getElementById('toolbar').classList.contains('open'));
        await assertControls(page, viewport, 'the folded menu');
        await page.tap('#menu');
        await page.tap('#touch-items');
        await waitFor(page, () => !document.getElementById('items').hidden);
        await assertControls(page, viewport, 'the item menu');
        await page.tap('#items-close');
        await page.tap('#touch-no');
        await waitFor(page, () => document.getElementById('touch-yes').hidden);
        await assertControls(page, viewport, 'the show');
        await page.tap('#touch-quit');
        await waitFor(page, () => window.lumoExit !== undefined);
        await assertControls(page, viewport, 'the end');
        assertNoProblems(page);
      } finally {
        await page.close();
      }
    });
}

test('the folded menu fits a phone held sideways', async () => {
  const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5', kSideways);
  try {
    await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
    await page.tap('#menu');
    const tools = await page.evaluate(() => {
      const element = document.getElementById('tools');
      const box = element.getBoundingClientRect();
      return { bottom: box.bottom, scrolls: element.scrollHeight > element.clientHeight,
        overflow: getComputedStyle(element).overflowY };
    });
    assert.ok(tools.bottom <= kSideways.height, JSON.stringify(tools));
    assert.ok(!tools.scrolls || tools.overflow === 'auto', JSON.stringify(tools));
    await assertControls(page, kSideways, 'the folded menu sideways');
  } finally {
    await page.close();
  }
});

for (const viewport of [kDesktop, kPhone, kSideways]) {
  for (const monitor of ['sharp', 'crt']) {
    test(`the picture is 4:3 at ${viewport.width}x${viewport.height} (${monitor})`, async () => {
      const page = await openPage(`?autoplay=1&warned=1&seed=0&hold=0.5&monitor=${monitor}`,
        viewport);
      try {
        await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
        const box = await page.evaluate(() => window.lumo.layout());
        assert.equal(box.width * 3, box.height * 4, JSON.stringify(box));
        if (monitor !== 'sharp') {
          assert.equal(box.backingWidth * 3, box.backingHeight * 4, JSON.stringify(box));
        }
      } finally {
        await page.close();
      }
    });
  }
}

test('the end speaks plainly, leaves the closing screen readable and the show\'s controls go',
  async () => {
    const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5&from=73', kPhone);
    try {
      await waitFor(page, () => window.lumoExit !== undefined);
      // The closing picture stays on the canvas, or the text screen if the show left one.
      const end = await page.evaluate(() => {
        const shown = ['screen', 'terminal'].map((id) => document.getElementById(id))
          .find((element) => !element.hidden);
        const note = document.getElementById('message').getBoundingClientRect();
        return { text: document.getElementById('message-text').textContent,
          shown: shown.id, linesBottom: shown.getBoundingClientRect().bottom, noteTop: note.top,
          gone: ['pause', 'record', 'items-open', 'touch-pause'].every((id) =>
            document.getElementById(id).getClientRects().length === 0) };
      });
      assert.equal(end.text, 'The show has ended.');
      assert.equal(end.shown, 'screen');
      assert.ok(end.linesBottom <= end.noteTop, JSON.stringify(end));
      assert.ok(end.gone, 'Pause and Record are still in the tab order');
      assertNoProblems(page);
    } finally {
      await page.close();
    }
  });

test('the toolbar keeps its buttons on one line at every desktop width', async () => {
  for (const width of [961, 1024, 1181, 1280, 1920]) {
    const page = await openPage('?autoplay=1&warned=1&seed=0&hold=0.5', { width, height: 800 });
    try {
      await waitFor(page, () => window.lumoEvents.some((e) => e.event === 'caption'));
      const bar = await page.evaluate(() => {
        const toolbar = document.getElementById('toolbar');
        const buttons = [...document.querySelectorAll('#tools button')]
          .filter((b) => b.getClientRects().length > 0).map((b) => b.getBoundingClientRect());
        return { height: toolbar.clientHeight, wide: toolbar.scrollWidth > toolbar.clientWidth,
          tallest: Math.max(...buttons.map((b) => b.height)),
          right: Math.max(...buttons.map((b) => b.right)) };
      });
      assert.ok(bar.tallest < bar.height && !bar.wide && bar.right <= width,
        `${width}: ${JSON.stringify(bar)}`);
    } finally {
      await page.close();
    }
  }
});
