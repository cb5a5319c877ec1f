// The page's race: the same show, with the same seed, on two to four machines at once, side by
// side in one tab (race.html). On the show's own page (index.html) this script only offers the
// race: beside= in the address goes to the race page, and the panel's Beside choice does too. Each side is the page itself in a frame of its own (index.html with side=1),
// so each runs its own instance of the module in its own memory. All are started in the same
// task once every one is ready; a key goes to every side (a Y or N only to the sides without a
// coprocessor, the ones that ask at the plot cards), and the strip under each side gives its
// machine, its item and its emulated time, and at its end how long its show took.
'use strict';

function offerRace() {
  const params = new URLSearchParams(window.location.search);
  if (params.get('side') === '1') return;
  if (params.has('beside')) {
    window.location.replace('race.html' + window.location.search);
    return;
  }
  const machine = document.getElementById('machine');
  const label = document.createElement('label');
  label.textContent = 'Beside ';
  const beside = document.createElement('select');
  beside.id = 'beside';
  beside.append(new Option('nothing (one machine)', ''));
  label.append(beside);
  machine.parentElement.after(label);
  // The machines are offered once the module has told the page which there are.
  new MutationObserver(() => {
    if (beside.options.length > 1) return;
    for (const option of machine.options) beside.append(new Option(option.textContent, option.value));
  }).observe(machine, { childList: true });
  document.getElementById('play').addEventListener('click', (event) => {
    if (beside.value === '') return;
    event.stopImmediatePropagation();
    const address = new URLSearchParams(window.location.search);
    address.set('machine', machine.value);
    address.set('beside', beside.value);
    address.set('seed', document.getElementById('seed-value').textContent);
    window.location.assign('race.html?' + address.toString());
  }, true);
}

function runRace() {
  const params = new URLSearchParams(window.location.search);
  const machines = [params.get('machine') ?? 'vga', ...params.getAll('beside')].slice(0, 4);
  const seed = params.get('seed') ?? String(Math.floor(Math.random() * 8640000));
  const passed = ['from', 'hold', 'keys', 'speed', 'monitor', 'stop-after'];
  const race = document.getElementById('race');
  race.style.setProperty('--columns', machines.length === 1 ? '1' : '2');

  const sides = machines.map((machine) => {
    const side = document.createElement('div');
    side.className = 'side';
    const frame = document.createElement('iframe');
    const address = new URLSearchParams({ machine, seed, warned: '1', side: '1' });
    for (const name of passed) if (params.has(name)) address.set(name, params.get(name));
    frame.src = 'index.html?' + address.toString();
    frame.title = 'The show on ' + machine;
    const strip = document.createElement('div');
    strip.className = 'strip';
    strip.textContent = machine;
    side.append(frame, strip);
    race.append(side);
    return { machine, frame, strip, coprocessor: true, ended: false, endSeconds: 0 };
  });
  window.lumoRace = sides;

  function ready(side) {
    const page = side.frame.contentWindow;
    const play = page && page.document.getElementById('play');
    return play !== null && page.document.getElementById('loading').hidden &&
      !page.document.getElementById('panel').hidden;
  }

  // Each side shows only its picture: the frame's own panel and toolbar stay out of sight.
  function bare(side) {
    const page = side.frame.contentDocument;
    const style = page.createElement('style');
    style.textContent = '#toolbar, #touch, #notes { display: none !important; }';
    page.head.append(style);
    const known = JSON.parse(side.frame.contentWindow.Module.UTF8ToString(
      side.frame.contentWindow.Module._LumoWebMachines()));
    const profile = known.find((m) => m.name === side.machine);
    side.coprocessor = profile === undefined || profile.coprocessor;
  }

  function startAll() {
    if (!sides.every(ready)) {
      setTimeout(startAll, 50);
      return;
    }
    sides.forEach(bare);
    // One task starts every side, so all begin at the same instant.
    for (const side of sides) side.frame.contentDocument.getElementById('play').click();
    window.lumoRaceStarted = performance.now();
    requestAnimationFrame(showStrips);
  }

  function seconds(t, decimals) {
    return Number(t).toFixed(decimals) + ' s';
  }

  function showStrips() {
    for (const side of sides) {
      const page = side.frame.contentWindow;
      const events = page.lumoEvents ?? [];
      const item = [...events].reverse().find((event) => event.event === 'item');
      const last = events[events.length - 1];
      if (page.lumoExit && !side.ended) {
        side.ended = true;
        side.endSeconds = last ? last.t : 0;
      }
      const now = side.ended ? side.endSeconds
        : (performance.now() - window.lumoRaceStarted) / 1000;
      side.strip.classList.toggle('ended', side.ended);
      side.strip.textContent = side.ended
        ? side.machine + '  ended  ' + seconds(now, 1)
        : side.machine + '  ' + (item ? item.step + ' ' + item.name : 'start') + '  ' +
          seconds(Math.floor(now), 0);
    }
    if (sides.every((side) => side.ended)) {
      const figures = sides.map((side) => side.machine + ' ' + seconds(side.endSeconds, 1))
        .join('  /  ');
      for (const side of sides) side.strip.textContent = figures;
      window.lumoRaceFigures = figures;
      return;
    }
    setTimeout(() => requestAnimationFrame(showStrips), 100);
  }

  // Keys reach every side's picture as if typed there.
  window.addEventListener('keydown', (event) => {
    if (event.target !== document.body) return;
    const answer = event.key === 'y' || event.key === 'Y' || event.key === 'n' || event.key === 'N';
    for (const side of sides) {
      if (answer && side.coprocessor) continue;
      const page = side.frame.contentWindow;
      const stage = page.document.getElementById('stage');
      if (stage === null) continue;
      stage.dispatchEvent(new page.KeyboardEvent('keydown', {
        key: event.key, code: event.code, keyCode: event.keyCode, which: event.which,
        shiftKey: event.shiftKey, ctrlKey: event.ctrlKey, bubbles: true, cancelable: true,
      }));
    }
    event.preventDefault();
  });

  startAll();
}

if (document.getElementById('race') !== null) {
  runRace();
} else {
  offerRace();
}
