// The page of the browser build: start panel, canvas, buttons, touch controls, recording, notices
// and the hooks the module calls (LumoPage.draw, .drawScaled, .screenSize, .event, .status,
// .windowKey, .forwarding, .asking, .ended, .refused, .sample). Saved pictures are written by the
// module, with lumo-capture's PNG writer; the item menu is web/lumo_menu.js.
//
// The module hands over palette indices and the sixteen EGA colour numbers of each new frame; the
// page expands them (each colour channel 00, 55, AA or FF) into a 640-wide source canvas. On the
// sharp monitor it scales that to the largest 4:3 rectangle of the stage the way the player does:
// up to the smallest whole multiple with no smoothing, then smoothly down to the final size (the
// browser's compositor does that step), so whole scales stay crisp and other scales blend only at
// pixel edges; only the rows the module says changed are expanded and scaled again. With another
// monitor the module draws the picture at the canvas's size itself (the model of the window and
// lumo-capture, so the same pixels) and hands it over as RGBA. Tests read the events and the
// frame through window.lumoEvents and window.lumo.
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const element = (id) => document.getElementById(id);
  const stage = element('stage');
  const screen = element('screen');
  const terminal = element('terminal');
  const kTerminalRows = 25;

  // One 6-bit EGA colour number (rgbRGB: bits 0-2 at 2/3 intensity, bits 3-5 at 1/3).
  function egaRgb(colour) {
    const channel = (high, low) => ((colour >> high) & 1) * 0xaa + ((colour >> low) & 1) * 0x55;
    return [channel(2, 5), channel(1, 4), channel(0, 3)];
  }

  const frame = { width: 0, height: 0, pixels: new Uint8Array(0), palette: new Uint8Array(16),
    graphics: false, image: null };
  const source = document.createElement('canvas');
  const sourceContext = source.getContext('2d');
  const screenContext = screen.getContext('2d');
  let pictureCount = 0;
  // The monitor of the run, and the last picture the module drew for one other than sharp.
  let monitor = 'sharp';
  let monitorImage = null;
  const monitorCanvas = document.createElement('canvas');  // that picture, to be stretched
  let monitorCanvasStale = false;

  const recordCanvas = document.createElement('canvas');
  recordCanvas.width = 640;
  recordCanvas.height = 480;
  const recordContext = recordCanvas.getContext('2d');
  // The recording's bit rate, for 640x480 at up to 70 frames a second. The hatched fills moving at
  // 70 Hz are hard on VP9: at 1.5 Mbit/s the busiest items smear, at 3 they stay sharp, and a
  // minute comes to some 23 MB (the browser's default was about 4.5 Mbit/s).
  const kRecordBitsPerSecond = 3000000;
  const kRetraceMs = 1000 / 70;
  let recorder = null;
  let recordStartMs = 0;
  let recordTrack = null;
  let recordingCount = 0;

  // The sixteen palette entries as RGBA pixels, for writing four bytes at a time.
  function paletteLookup(palette) {
    const lookup = new Uint32Array(16);
    for (let i = 0; i < 16; i++) {
      const [r, g, b] = egaRgb(palette[i]);
      lookup[i] = (0xff << 24 | b << 16 | g << 8 | r) >>> 0;  // little-endian RGBA bytes
    }
    return lookup;
  }

  // Rows [top, bottom) of the source canvas from the frame's indices.
  function expand(top, bottom) {
    const rgba = new Uint32Array(frame.image.data.buffer);
    const lookup = paletteLookup(frame.palette);
    const end = bottom * frame.width;
    for (let i = top * frame.width; i < end; i++) rgba[i] = lookup[frame.pixels[i] & 15];
    sourceContext.putImageData(frame.image, 0, 0, 0, top, frame.width, bottom - top);
  }

  // The space the picture may take: the stage less the large controls where they are shown.
  function pictureArea() {
    let width = stage.clientWidth, height = stage.clientHeight;
    const touch = element('touch');
    if (!touch.hidden) {
      if (touch.offsetWidth < width) width -= touch.offsetWidth;
      else height -= touch.offsetHeight;
    }
    // The question of a plot card and the end's note sit below the picture, never over it.
    for (const below of [element('question'), document.body.classList.contains('ended') &&
      element('message')]) {
      if (below && !below.hidden) height -= below.offsetHeight;
    }
    return { width: Math.max(1, width), height: Math.max(1, height) };
  }

  // The largest 4:3 rectangle of that space, centred. On the sharp monitor the canvas holds the
  // picture at the smallest whole multiple of its pixels that covers the device's pixels, drawn
  // with no smoothing; the browser's compositor then scales it smoothly down to the rectangle, so
  // only one drawing a frame is the page's own. Any other monitor is drawn by the module at the
  // device's own pixels of the rectangle, so the canvas has exactly that size and is not scaled.
  // True when the canvas changed size (which clears it).
  function layout() {
    const { width, height } = pictureArea();
    // A whole number of 4x3 blocks, so the rectangle is exactly 4:3.
    const blocks = Math.max(1, Math.floor(Math.min(width / 4, height / 3)));
    const cssWidth = blocks * 4, cssHeight = blocks * 3;
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    screen.style.left = Math.floor((width - cssWidth) / 2) + 'px';
    screen.style.top = Math.floor((height - cssHeight) / 2) + 'px';
    const ratio = window.devicePixelRatio || 1;
    let outWidth, outHeight;
    if (monitor !== 'sharp') {
      outWidth = Math.max(1, Math.round(cssWidth * ratio));
      outHeight = Math.max(1, Math.round(cssHeight * ratio));
    } else {
      const frameWidth = frame.width || 640, frameHeight = frame.height || 350;
      outWidth = frameWidth * Math.max(1, Math.ceil(cssWidth * ratio / frameWidth));
      outHeight = frameHeight * Math.max(1, Math.ceil(cssHeight * ratio / frameHeight));
    }
    if (screen.width !== outWidth || screen.height !== outHeight) {
      screen.width = outWidth;
      screen.height = outHeight;
      return true;
    }
    return false;
  }

  // Scales rows [top, bottom) of the source to the canvas (all of it after a new layout).
  function render(top = 0, bottom = frame.height) {
    if (frame.width === 0) return;
    if (layout()) {
      top = 0;
      bottom = frame.height;
    }
    if (monitor !== 'sharp') {
      // The module's picture at this size; until it has drawn one for a new size (a still
      // picture is drawn again at its next turn), the last one stretched stands in for it.
      if (monitorImage) {
        if (monitorImage.width === screen.width && monitorImage.height === screen.height) {
          screenContext.putImageData(monitorImage, 0, 0);
        } else {
          if (monitorCanvasStale) {
            monitorCanvas.width = monitorImage.width;
            monitorCanvas.height = monitorImage.height;
            monitorCanvas.getContext('2d').putImageData(monitorImage, 0, 0);
            monitorCanvasStale = false;
          }
          screenContext.imageSmoothingEnabled = true;
          screenContext.drawImage(monitorCanvas, 0, 0, screen.width, screen.height);
        }
      }
    } else {
      const wholeX = screen.width / frame.width, wholeY = screen.height / frame.height;
      screenContext.imageSmoothingEnabled = false;
      screenContext.drawImage(source, 0, top, frame.width, bottom - top, 0, top * wholeY,
        frame.width * wholeX, (bottom - top) * wholeY);
    }
    if (recorder) {
      recordContext.imageSmoothingEnabled = true;
      recordContext.drawImage(screen, 0, 0, recordCanvas.width, recordCanvas.height);
      recordTrack.requestFrame();
    }
  }

  function showGraphics(graphics) {
    screen.hidden = !graphics;
    terminal.hidden = graphics;
  }

  // ---- PNG: the frame shown, written by lumo-capture's own PNG writer in the module ----

  function encodePng() {
    const { width, height, pixels, palette } = frame;
    const pixelsAt = Module._malloc(pixels.length);
    const paletteAt = Module._malloc(16);
    try {
      Module.HEAPU8.set(pixels, pixelsAt);
      Module.HEAPU8.set(palette, paletteAt);
      const bytesAt = Module._LumoWebPng(pixelsAt, width, height, paletteAt);
      return Module.HEAPU8.slice(bytesAt, bytesAt + Module._LumoWebPngSize());
    } finally {
      Module._free(pixelsAt);
      Module._free(paletteAt);
    }
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function savePicture() {
    if (frame.width === 0) return;
    const bytes = encodePng();
    if (bytes.length === 0) {
      say('The picture could not be written');
      return;
    }
    pictureCount += 1;
    const name = 'lumo' + String(pictureCount).padStart(4, '0') + '.png';
    download(new Blob([bytes], { type: 'image/png' }), name);
    say('Picture saved as ' + name);
  }

  // ---- Recording: what the visitor watches, a frame at every present, as a 4:3 WebM ----

  function toggleRecording() {
    if (recorder) {
      recorder.stop();
      return;
    }
    if (typeof MediaRecorder === 'undefined' || !recordCanvas.captureStream) {
      say('This browser cannot record the show');
      return;
    }
    const stream = recordCanvas.captureStream(0);
    recordTrack = stream.getVideoTracks()[0];
    const type = ['video/webm;codecs=vp9', 'video/webm;codecs=vp8', 'video/webm']
      .find((t) => MediaRecorder.isTypeSupported(t));
    const chunks = [];
    recorder = new MediaRecorder(stream, type ? { mimeType: type, videoBitsPerSecond:
      kRecordBitsPerSecond } : { videoBitsPerSecond: kRecordBitsPerSecond });
    recorder.ondataavailable = (event) => { if (event.data.size > 0) chunks.push(event.data); };
    recorder.onstop = () => {
      window.lumoRecordingMs = performance.now() - recordStartMs;
      recorder = null;
      recordTrack = null;
      element('record').textContent = 'Record';
      element('recording-marker').hidden = true;
      recordingCount += 1;
      const name = 'lumo' + String(recordingCount).padStart(4, '0') + '.webm';
      // Written again with its length and cues, so players show the length and seek.
      window.LumoWebm.seekable(new Blob(chunks, { type: 'video/webm' }), kRetraceMs)
        .then((blob) => {
          window.lumoRecording = blob;
          download(blob, name);
          say('Recording saved as ' + name);
        });
    };
    recorder.start(1000);
    recordStartMs = performance.now();
    element('record').textContent = 'Stop recording';
    element('recording-marker').hidden = false;
    say('Recording; Ctrl+F7 or Stop recording ends it');
    // The first frame: the picture as it stands.
    if (frame.width !== 0) {
      recordContext.drawImage(screen, 0, 0, 640, 480);
      recordTrack.requestFrame();
    }
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // ---- What the module calls ----

  const live = element('live');
  let currentItem = null;
  let running = false;
  let hiddenPause = false;
  let lastPaused = false;
  let lastSpeed = '';
  let menu = null;
  let menuPaused = false;  // the menu paused the show, and resumes it when it closes
  let plotCosts = [];  // what each answer at the plot cards costs here (LumoWebPlotCosts)

  // Emulated seconds as a visitor reads a wait.
  function duration(seconds) {
    if (seconds < 90) return Math.round(seconds) + ' s';
    return 'about ' + Math.round(seconds / 60) + ' min';
  }

  // While a plot card asks, the Y and N controls say what each answer costs on this machine, and
  // the question is written out for those without them; Next would answer no, so it gives way.
  function askingYesNo(asking) {
    const cost = plotCosts.find((entry) => entry.card === currentItem?.name);
    const yes = element('touch-yes'), no = element('touch-no');
    yes.hidden = no.hidden = !asking;
    element('touch-next').hidden = asking;
    element('question').hidden = !asking;
    if (!asking) {
      render();
      return;
    }
    const yesWords = cost ? duration(cost.yes) : '', noWords = cost ? duration(cost.no) : '';
    // The visible label begins the spoken one, as the two must agree.
    const label = (button, letter, words, answer) => {
      const short = words.replace('about ', '');
      button.innerHTML = cost ? letter + ' <small>' + short + '</small>' : letter;
      button.setAttribute('aria-label', (cost ? letter + ' ' + short + ': ' : letter + ': ') +
        answer + (cost ? ', ' + words + ' to the end of the show here' : ''));
    };
    label(yes, 'Y', yesWords, 'yes, hires plots');
    label(no, 'N', noWords, 'no, lowres plots');
    element('question').textContent = cost
      ? 'This PC has no coprocessor. Y: hires plots, ' + yesWords + ' to the end of the show; ' +
        'N: lowres plots, ' + noWords + '. Items (Ctrl+F6) leaves a long plot.'
      : 'This PC has no coprocessor: Y for the slow hires plots, N for lowres. Items (Ctrl+F6) ' +
        'leaves a long plot.';
    render();
  }

  const samples = [];
  let momentReached = null;
  window.lumoEvents = [];
  window.lumoEventTimes = [];  // when each event reached the page, for measuring the pace
  window.lumoAsking = [];  // each time a question began or ended, and at which item
  window.LumoPage = {
    draw(pixels, width, height, palette, graphics, top = 0, bottom = height) {
      if (width !== frame.width || height !== frame.height) {
        frame.width = width;
        frame.height = height;
        frame.pixels = new Uint8Array(width * height);
        frame.image = new ImageData(width, height);
        source.width = width;
        source.height = height;
        top = 0;
        bottom = height;
      }
      if (window.lumoFirstFrameMs === undefined) window.lumoFirstFrameMs = performance.now();
      frame.pixels.set(pixels, top * width);
      const paletteChanged = frame.palette.some((value, i) => value !== palette[i]);
      frame.palette = palette;
      frame.graphics = graphics;
      showGraphics(graphics);
      if (paletteChanged) {
        top = 0;
        bottom = height;
      }
      expand(top, bottom);
      // Another monitor's picture follows from the module (drawScaled) and is drawn then.
      if (monitor === 'sharp') render(top, bottom);
    },
    screenSize() {
      layout();
      return screen.width * 65536 + screen.height;
    },
    drawScaled(rgba, width, height) {
      monitorImage = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
      monitorCanvasStale = true;
      render();
    },
    event(line) {
      // This runs inside the show's own loop: a line that does not parse must not stop the show.
      let event;
      try {
        event = JSON.parse(line);
      } catch (error) {
        console.warn('lumo: an event line that is not JSON was dropped:', line, error);
        return;
      }
      window.lumoEvents.push(event);
      window.lumoEventTimes.push(performance.now());
      if (event.event === 'stopped') setStatus('stopped at ' + event.t + ' s');
      if (event.event === 'item') {
        currentItem = event;
        menu?.mark(event.step);
      }
      if (event.event === 'caption' && event.text !== '') live.textContent = event.text;
      if (event.event === 'card') {
        live.textContent = event.first + (event.second ? ' ' + event.second : '');
      }
    },
    status(paused, speed) {
      lastPaused = paused;
      lastSpeed = speed;
      element('pause').textContent = paused ? 'Resume' : 'Pause';
      // The touch bar's label is the media player's, short enough for five controls at 320 px.
      element('touch-pause').textContent = paused ? 'Play' : 'Pause';
      steadyStatus = (paused ? (hiddenPause ? 'paused (tab hidden) · ' : 'paused · ') : '') + speed;
      if (noticeTimer === null) setStatus(steadyStatus);
      if (running && !params.has('speed')) rememberRun({ speed });
    },
    windowKey(action) {
      if (action === 'picture') savePicture();
      if (action === 'record') toggleRecording();
      if (action === 'fullscreen') toggleFullscreen();
      if (action === 'menu') menu?.toggle();
    },
    forwarding(on) {
      element('seeking').hidden = !on;
      // A run that plays up to a chosen item starts with no question standing.
      if (on) askingYesNo(false);
    },
    // The module says when a plot card asks Y or N, and when it is answered.
    asking(on) {
      window.lumoAsking.push({ on, item: currentItem?.name ?? null });
      askingYesNo(on);
    },
    ended(code, stopped) {
      running = false;
      window.lumoExit = { code, stopped };
      if (recorder) recorder.stop();
      menu?.hide();
      element('touch').hidden = true;
      element('question').hidden = true;
      // What acts on a running show leaves the page, and the tab order with it.
      for (const id of ['pause', 'record', 'items-open']) element(id).hidden = true;
      if (stopped) return;  // the last frame stays, to be looked at
      document.body.classList.add('ended');
      message(code === 0 ? 'The show has ended.' : 'The show could not go on here.', true);
      render();
    },
    // Asked for by a test (window.lumoSampleItems): the frame presented last when an item
    // started or the show ended, and the emulated microsecond of its retrace.
    // A link's moment reached: the frame of its retrace, the first the page shows of the run.
    moment(atUs, pixels, width, height, palette) {
      momentReached = { atUs, pixels, width, height, palette };
      window.lumoMomentReached = atUs;
    },
    sample(atUs, pixels, width, height, palette) {
      samples.push({ event: window.lumoEvents.length - 1, atUs, pixels, width, height, palette });
    },
    refused(text) {
      running = false;
      window.lumoRefused = text;
      message('Lumo cannot start with this address: ' + inPageWords(text) + '.', true);
    },
  };

  function setStatus(text) {
    element('status').textContent = text;
  }

  // A short note in the status line, read out by screen readers as the status role does. It stays
  // a few seconds whatever the module says meanwhile, then the steady status (pause, speed) is back.
  const kNoticeMs = 3000;
  let steadyStatus = '';
  let noticeTimer = null;
  function say(text) {
    setStatus(text);
    clearTimeout(noticeTimer);
    noticeTimer = setTimeout(() => {
      noticeTimer = null;
      setStatus(steadyStatus);
    }, kNoticeMs);
  }

  function message(text, offerAgain) {
    element('message-text').textContent = text;
    element('again').hidden = !offerAgain;
    element('message').hidden = false;
    element('loading').hidden = true;
    element('seeking').hidden = true;
    element('again').focus();
  }

  // lumo-capture's messages name options of a command line; the page names its address's
  // parameters, cuts long values and leaves out advice meant for a shell.
  function inPageWords(text) {
    return text.replace(/ \(see --[a-z]+\)/g, '')
      .replace(/ \(write --[^)]*\)/g, '')
      .replace(/--([a-z-]+) needs a value, not the option/g, '$1= needs a value, not')
      .replace(/--([a-z-]+)/g, '$1=')
      .replace(/"([^"]{40})[^"]+"/g, '"$1…"')
      .replace(/^([a-z-]+=) "/, '$1"')
      .replace(/ \(see --help\)$/, '');
  }

  // The text screen: the show's lines, with a terminal's clear-screen sequence honoured and any
  // other control sequence dropped.
  function print(line) {
    let lines = terminal.textContent ? terminal.textContent.split('\n') : [];
    const clear = line.lastIndexOf('\x1b[2J');
    if (clear >= 0) {
      lines = [];
      line = line.slice(clear);
    }
    line = line.replace(/\x1b\[[0-9;?]*[A-Za-z]/g, '');
    if (clear < 0 || line.length > 0) lines.push(line);
    terminal.textContent = lines.slice(-kTerminalRows).join('\n');
  }

  // The test hooks: the frame as the page expanded it, and the PNG the picture button writes.
  const toBase64 = (bytes) => {
    let binary = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  };
  function sampleRgba(pixels, palette) {
    const lookup = paletteLookup(palette);
    const rgba = new Uint32Array(pixels.length);
    for (let i = 0; i < pixels.length; i++) rgba[i] = lookup[pixels[i] & 15];
    return rgba;
  }
  window.lumo = {
    frame() {
      if (!frame.image) return null;
      return { width: frame.width, height: frame.height, rgba: toBase64(frame.image.data) };
    },
    png() {
      return toBase64(encodePng());
    },
    async recording() {
      if (!window.lumoRecording) return null;
      return toBase64(new Uint8Array(await window.lumoRecording.arrayBuffer()));
    },
    // The screens sampled for a test: the event each follows, its time and a SHA-256 of the
    // RGBA picture, so a whole show's worth is compared without moving every picture.
    async samples() {
      const out = [];
      for (const { event, atUs, pixels, width, height, palette } of samples) {
        const rgba = sampleRgba(pixels, palette);
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', rgba));
        out.push({ event, atUs, width, height,
          digest: Array.from(digest, (byte) => byte.toString(16).padStart(2, '0')).join('') });
      }
      return out;
    },
    // The frame a link's moment reached, as frame() gives the one on screen.
    momentFrame() {
      if (!momentReached) return null;
      const { width, height, pixels, palette } = momentReached;
      return { width, height, rgba: toBase64(new Uint8Array(sampleRgba(pixels, palette).buffer)) };
    },
    sample(index) {
      const { width, height, pixels, palette } = samples[index];
      return { width, height, rgba: toBase64(new Uint8Array(sampleRgba(pixels, palette).buffer)) };
    },
    layout() {
      const box = screen.getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: box.height,
        backingWidth: screen.width, backingHeight: screen.height,
        drawnWidth: monitorImage?.width ?? 0, drawnHeight: monitorImage?.height ?? 0 };
    },
  };

  // ---- Start ----

  // What the address may hold; anything else is named in a note on the panel.
  const kParameters = ['machine', 'speed', 'seed', 'from', 'keys', 'stop-after', 'hold', 'fast',
    'autoplay', 'warned', 'touch', 'monitor', 'at', 'beside', 'side'];
  const kStored = { machine: 'lumo.machine', monitor: 'lumo.monitor' };
  const reducedMotion = window.matchMedia &&
    window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  let machines = [];
  let dropped = new Set();  // parameters whose bad values Play leaves out

  // The host's time of day in hundredths of a second: what the emulated PC's clock starts at.
  function hostTimeOfDayCs() {
    const now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
      Math.floor(now.getMilliseconds() / 10);
  }
  const seed = params.get('seed') ?? String(hostTimeOfDayCs());

  function stored(name) {
    try {
      return window.localStorage.getItem(kStored[name]);
    } catch {
      return null;  // storage refused (a private window, a sandboxed frame)
    }
  }

  function store(name, value) {
    try {
      if (value === null) window.localStorage.removeItem(kStored[name]);
      else window.localStorage.setItem(kStored[name], value);
    } catch {
      // not kept; the choice still holds for this visit
    }
  }

  // One "--name=value" a parameter, so a value that starts with "-" is never taken for an option.
  function showArguments(machine) {
    const args = ['--machine=' + machine, '--seed=' + (dropped.has('seed') ? '0' : seed),
      '--hold=' + (params.get('hold') ?? '0')];
    for (const name of ['speed', 'from', 'keys', 'stop-after', 'at']) {
      if (params.has(name) && !dropped.has(name)) args.push('--' + name + '=' + params.get(name));
    }
    if (dropped.has('hold')) args[2] = '--hold=0';
    if (params.get('fast') === '1') args.push('--fast');
    args.push('--monitor=' + currentMonitor());
    return args;
  }

  // Each parameter alone, so every bad one is named, not only the first.
  function problems(machine) {
    const found = [];
    for (const name of ['seed', 'speed', 'from', 'keys', 'stop-after', 'hold', 'monitor', 'at']) {
      if (!params.has(name)) continue;
      const text = Module.UTF8ToString(Module.ccall('LumoWebCheck', 'number', ['string'],
        ['--machine=' + machine + '\n--' + name + '=' + params.get(name)]));
      if (text !== '') found.push({ name, text: inPageWords(text) });
    }
    return found;
  }

  function currentMachine() {
    return element('machine').value || 'vga';
  }

  function currentMonitor() {
    return element('monitor').value || 'sharp';
  }

  // The address after Play: what repeats this run.
  function runAddress(extra = {}) {
    const address = new URLSearchParams();
    address.set('machine', currentMachine());
    const speed = extra.speed ?? (dropped.has('speed') ? null : params.get('speed'));
    if (speed) address.set('speed', speed);
    address.set('seed', dropped.has('seed') ? '0' : seed);
    if (params.has('from') && !dropped.has('from')) address.set('from', params.get('from'));
    if (currentMonitor() !== 'sharp') address.set('monitor', currentMonitor());
    return address;
  }

  function rememberRun(extra = {}) {
    const address = runAddress(extra);
    try {
      window.history.replaceState(null, '', '?' + address.toString());
    } catch {
      // a page opened from a file: the address stays as it was
    }
    return address;
  }

  async function copyText(text, what) {
    window.lumoCopied = text;
    try {
      await navigator.clipboard.writeText(text);
      say(what + ' copied');
    } catch {
      say(what + ': ' + text);
    }
  }

  function linkTo(address) {
    return window.location.origin + window.location.pathname + '?' + address.toString();
  }

  function start() {
    const machine = currentMachine();
    store('machine', machine);
    monitor = currentMonitor();
    store('monitor', monitor);
    element('panel').hidden = true;
    element('toolbar').hidden = false;
    element('touch').hidden = !touchControls;
    document.body.classList.remove('bare');
    showGraphics(false);
    focusStage();
    window.lumoStarted = true;
    running = true;
    rememberRun();
    const args = showArguments(machine);
    // Only a machine without a coprocessor can be asked; the costs come from playing the show.
    if (!machines.find((m) => m.name === machine)?.coprocessor) {
      plotCosts = JSON.parse(Module.UTF8ToString(Module.ccall('LumoWebPlotCosts', 'number',
        ['string'], [args.join('\n')])));
      window.lumoPlotCosts = plotCosts;
    }
    Module.callMain(args);
  }

  function offerMachines() {
    const select = element('machine');
    machines = JSON.parse(Module.UTF8ToString(Module._LumoWebMachines()));
    const asked = params.get('machine');
    const wanted = (asked ?? stored('machine') ?? 'vga').toLowerCase();
    const known = machines.some((machine) => machine.name === wanted);
    for (const machine of machines) {
      const option = document.createElement('option');
      option.value = machine.name;
      option.textContent = machine.name + ' (' + machine.description + ')';
      option.selected = known ? machine.name === wanted : machine.name === 'vga';
      select.appendChild(option);
    }
    return known || asked === null ? null : asked;
  }

  // The address's monitor, else the one chosen last time, else sharp; a bad name in the address
  // is named on the panel like any bad value.
  function offerMonitor() {
    const select = element('monitor');
    const names = [...select.options].map((option) => option.value);
    const wanted = [params.get('monitor'), stored('monitor')].find((name) => names.includes(name));
    select.value = wanted ?? 'sharp';
  }

  function notes() {
    const seen = new Map();
    for (const name of params.keys()) seen.set(name, (seen.get(name) ?? 0) + 1);
    const unknown = [...seen.keys()].filter((name) => !kParameters.includes(name));
    const twice = [...seen.entries()].filter(([name, count]) => count > 1 &&
      kParameters.includes(name)).map(([name]) => name);
    const parts = [];
    const cut = (name) => (name.length > 24 ? name.slice(0, 24) + '…' : name);
    if (unknown.length) parts.push('Not used: ' + unknown.map(cut).join(', ') + '.');
    if (twice.length) parts.push('Given twice, the first is used: ' + twice.join(', ') + '.');
    return parts.join(' ');
  }

  function showPanel() {
    element('message').hidden = true;
    element('panel').hidden = false;
    element('toolbar').hidden = true;
    element('touch').hidden = true;
    document.body.classList.add('bare');
    element('play').focus();
  }

  function offerItems() {
    menu = window.LumoMenu.create({
      element: element('items'),
      list: element('items-list'),
      close: element('items-close'),
      items: JSON.parse(Module.UTF8ToString(Module._LumoWebItems())),
      // The show waits while the visitor chooses, unless it was paused already.
      onOpen: () => {
        menuPaused = running && !Module._LumoWebPaused();
        if (menuPaused) Module._LumoWebSetPaused(1);
      },
      onClose: () => {
        if (menuPaused && running) Module._LumoWebSetPaused(0);
        menuPaused = false;
        focusStage();
      },
      onChoose: (step) => {
        menuPaused = false;
        if (running) Module._LumoWebChoose(step);
        focusStage();
      },
    });
  }

  function ready() {
    element('loading').hidden = true;
    offerItems();
    const unknownMachine = offerMachines();
    offerMonitor();
    const found = problems(currentMachine());
    const lines = [];
    if (unknownMachine !== null) {
      lines.push('There is no machine "' + inPageWords('"' + unknownMachine + '"').slice(1, -1) +
        '" here; choose one below.');
    }
    for (const problem of found) lines.push(problem.text + '.');
    if (found.length) {
      lines.push('Play starts without ' + found.map((p) => p.name + '=').join(', ') + '.');
    }
    dropped = new Set(found.map((p) => p.name));
    element('problem').textContent = lines.join(' ');
    element('problem').hidden = lines.length === 0;
    const note = notes();
    element('notes').textContent = note;
    element('notes').hidden = note === '';
    element('seed-value').textContent = dropped.has('seed') ? '0' : seed;
    if (params.has('from') && !dropped.has('from')) {
      element('from-value').textContent = '· from ' + inPageWords('"' + params.get('from') + '"');
      element('from-value').hidden = false;
    }
    if (reducedMotion) element('warning').classList.add('stands-out');
    // Only a page that has shown the warning itself (tests, an embedding page) may skip it.
    const autoplay = params.get('autoplay') === '1' && params.get('warned') === '1';
    if (autoplay && !reducedMotion && lines.length === 0) {
      start();
      return;
    }
    showPanel();
  }

  // Large controls on touch screens, and on request anywhere.
  let touchControls = params.get('touch') === '1' ||
    (window.matchMedia && window.matchMedia('(pointer: coarse)').matches);
  function setTouchControls(on) {
    touchControls = on;
    element('touch-toggle').setAttribute('aria-pressed', String(on));
    if (running) element('touch').hidden = !on;
    render();
  }

  function key(name) {
    if (running) Module.ccall('LumoWebKey', null, ['string'], [name]);
    focusStage();
  }

  // The picture takes the focus back after a control, so keys go on reaching the show. Its ring
  // is for keyboard users: after a tap or a click the focus moves without one, as a click on the
  // picture itself would give it.
  let keyboardUsed = false;
  window.addEventListener('keydown', () => { keyboardUsed = true; }, true);
  window.addEventListener('pointerdown', () => { keyboardUsed = false; }, true);
  function focusStage() {
    stage.focus({ focusVisible: keyboardUsed });
  }

  element('play').addEventListener('click', start);
  element('again').addEventListener('click', () => {
    // Not rememberRun: a same-document change of address just before the navigation would let a
    // watcher of the address take it for the new page.
    const again = runAddress();
    again.set('autoplay', '1');
    again.set('warned', '1');
    window.location.search = again.toString();
  });
  element('back').addEventListener('click', () => {
    const back = new URLSearchParams(params);
    for (const name of ['keys', 'stop-after', 'fast', 'autoplay', 'warned']) back.delete(name);
    window.location.search = back.toString();
  });
  element('forget').addEventListener('click', () => {
    store('machine', null);
    store('monitor', null);
    element('machine').value = 'vga';
    element('monitor').value = 'sharp';
    say('Choices forgotten');
    element('problem').hidden = false;
    element('problem').textContent = 'Your machine and monitor choices are forgotten.';
  });
  element('pause').addEventListener('click', () => { Module._LumoWebTogglePause(); focusStage(); });
  element('picture').addEventListener('click', () => { savePicture(); focusStage(); });
  element('record').addEventListener('click', () => { toggleRecording(); focusStage(); });
  element('fullscreen').addEventListener('click', () => { toggleFullscreen(); focusStage(); });
  for (const id of ['items-open', 'touch-items']) {
    element(id).addEventListener('click', () => { if (running) menu?.open(); });
  }
  // Ctrl+F6 opens the menu from the page's buttons too; on the picture the module hands it over,
  // and in the menu the menu closes itself.
  window.addEventListener('keydown', (event) => {
    if (!(event.key === 'F6' && event.ctrlKey) || !running) return;
    if (stage.contains(event.target) || element('items').contains(event.target)) return;
    event.preventDefault();
    menu?.toggle();
  });
  element('copy-link').addEventListener('click', () => copyText(linkTo(rememberRun()), 'Link'));
  element('copy-item').addEventListener('click', () => {
    const address = rememberRun();
    if (currentItem) address.set('from', currentItem.name);
    copyText(linkTo(address), 'Link to this item');
  });
  // The moment on screen: the show replayed unseen with the keys pressed so far, to this retrace.
  element('copy-moment').addEventListener('click', () => {
    if (!running) return;
    const moment = JSON.parse(Module.UTF8ToString(Module._LumoWebMomentLink()));
    if (moment.error) {
      say('No link to this moment: ' + moment.error);
      return;
    }
    const address = rememberRun();
    if (params.has('hold') && !dropped.has('hold')) address.set('hold', params.get('hold'));
    if (moment.speed) address.set('speed', moment.speed);
    if (moment.from) address.set('from', moment.from);
    else address.delete('from');
    if (moment.keys) address.set('keys', moment.keys);
    address.set('at', moment.at);
    window.lumoMomentCopied = { at: moment.at, frame: window.lumo.frame() };
    copyText(linkTo(address), 'Link to this moment');
  });
  element('touch-toggle').addEventListener('click', () => setTouchControls(!touchControls));
  element('menu').addEventListener('click', () => {
    const open = element('toolbar').classList.toggle('open');
    element('menu').setAttribute('aria-expanded', String(open));
  });
  element('tools').addEventListener('click', () => {
    element('toolbar').classList.remove('open');
    element('menu').setAttribute('aria-expanded', 'false');
  });
  element('touch-next').addEventListener('click', () => key(' '));
  element('touch-quit').addEventListener('click', () => key('Escape'));
  element('touch-yes').addEventListener('click', () => key('y'));
  element('touch-no').addEventListener('click', () => key('n'));
  element('touch-pause').addEventListener('click', () => {
    if (running) Module._LumoWebTogglePause();
    focusStage();
  });
  // A tap (or a click) on the picture, or on the black beside it, is Space.
  stage.addEventListener('click', (event) => {
    if (running && (event.target === screen || event.target === stage)) key(' ');
  });
  // A hidden tab's show pauses, and goes on when the tab is seen again, unless the visitor
  // had paused it before.
  document.addEventListener('visibilitychange', () => {
    if (!running) return;
    if (document.hidden && !Module._LumoWebPaused()) {
      hiddenPause = true;
      Module._LumoWebSetPaused(1);
    } else if (!document.hidden && hiddenPause) {
      hiddenPause = false;
      Module._LumoWebSetPaused(0);
    }
  });
  // The stage changes size with the window and on entering or leaving full screen; a still
  // picture has no next frame to bring the new layout, so the page lays it out again itself.
  new ResizeObserver(() => render()).observe(stage);
  document.body.classList.add('bare');
  setTouchControls(touchControls);

  // The service worker keeps the site for visits without a network (not for a page opened from a
  // file, where there is none to keep it).
  if ('serviceWorker' in navigator && window.location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('lumo_sw.js').catch((error) =>
      console.warn('lumo: the page will not play offline:', error));
  }

  window.Module = {
    print,
    printErr: (line) => console.warn(line),
    onRuntimeInitialized: ready,
  };
})();
