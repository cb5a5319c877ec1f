// The page of the browser build: start panel, canvas, buttons, the PNG writer and the hooks the
// module calls (LumoPage.draw, .event, .status, .windowKey, .ended, .refused).
//
// The module hands over palette indices and the sixteen EGA colour numbers of each new frame; the
// page expands them (each colour channel 00, 55, AA or FF) into a 640-wide source canvas and
// scales that to the largest 4:3 rectangle of the stage the way the player does: up to the
// smallest whole multiple with no smoothing, then smoothly down to the final size, so whole
// scales stay crisp and other scales blend only at pixel edges. Tests read the events and the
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
  const upscaled = document.createElement('canvas');
  const upscaledContext = upscaled.getContext('2d');
  const screenContext = screen.getContext('2d');
  let pictureCount = 0;
  // With a monitor other than sharp the module draws the picture at the canvas's size itself
  // (the model of the window and lumo-capture, so the same pixels) and hands it over as RGBA.
  let monitor = 'sharp';
  let monitorImage = null;

  function expand() {
    const rgba = new Uint32Array(frame.image.data.buffer);
    const lookup = new Uint32Array(16);
    for (let i = 0; i < 16; i++) {
      const [r, g, b] = egaRgb(frame.palette[i]);
      lookup[i] = (0xff << 24 | b << 16 | g << 8 | r) >>> 0;  // little-endian RGBA bytes
    }
    for (let i = 0; i < frame.pixels.length; i++) rgba[i] = lookup[frame.pixels[i] & 15];
    sourceContext.putImageData(frame.image, 0, 0);
  }

  // The largest 4:3 rectangle of the stage, centred; drawn at the device's own pixels.
  function layout() {
    const width = stage.clientWidth, height = stage.clientHeight;
    const cssWidth = Math.max(1, Math.floor(Math.min(width, height * 4 / 3)));
    const cssHeight = Math.max(1, Math.floor(cssWidth * 3 / 4));
    screen.style.width = cssWidth + 'px';
    screen.style.height = cssHeight + 'px';
    screen.style.left = Math.floor((width - cssWidth) / 2) + 'px';
    screen.style.top = Math.floor((height - cssHeight) / 2) + 'px';
    const ratio = window.devicePixelRatio || 1;
    const outWidth = Math.max(1, Math.round(cssWidth * ratio));
    const outHeight = Math.max(1, Math.round(cssHeight * ratio));
    if (screen.width !== outWidth || screen.height !== outHeight) {
      screen.width = outWidth;
      screen.height = outHeight;
    }
  }

  function render() {
    if (frame.width === 0) return;
    layout();
    if (monitor !== 'sharp') {
      if (monitorImage && monitorImage.width === screen.width &&
          monitorImage.height === screen.height) {
        screenContext.putImageData(monitorImage, 0, 0);
      }
      return;
    }
    const outWidth = screen.width, outHeight = screen.height;
    const wholeX = Math.max(1, Math.ceil(outWidth / frame.width));
    const wholeY = Math.max(1, Math.ceil(outHeight / frame.height));
    if (upscaled.width !== frame.width * wholeX || upscaled.height !== frame.height * wholeY) {
      upscaled.width = frame.width * wholeX;
      upscaled.height = frame.height * wholeY;
    }
    upscaledContext.imageSmoothingEnabled = false;
    upscaledContext.drawImage(source, 0, 0, upscaled.width, upscaled.height);
    screenContext.imageSmoothingEnabled = true;
    screenContext.imageSmoothingQuality = 'low';
    screenContext.drawImage(upscaled, 0, 0, outWidth, outHeight);
  }

  function showGraphics(graphics) {
    screen.hidden = !graphics;
    terminal.hidden = graphics;
  }

  // ---- PNG: a 4-bit indexed picture with its 16-entry palette, as the player writes it ----

  const crcTable = (() => {
    const table = new Uint32Array(256);
    for (let n = 0; n < 256; n++) {
      let c = n;
      for (let k = 0; k < 8; k++) c = (c & 1) ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function chunk(type, data) {
    const out = new Uint8Array(12 + data.length);
    const view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (let i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    let crc = 0xffffffff;
    for (let i = 4; i < 8 + data.length; i++) crc = crcTable[(crc ^ out[i]) & 0xff] ^ (crc >>> 8);
    view.setUint32(8 + data.length, (crc ^ 0xffffffff) >>> 0);
    return out;
  }

  async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
  }

  async function encodePng() {
    const { width, height, pixels, palette } = frame;
    const header = new Uint8Array(13);
    const view = new DataView(header.buffer);
    view.setUint32(0, width);
    view.setUint32(4, height);
    header.set([4, 3, 0, 0, 0], 8);  // 4 bits, palette colour, deflate, no filter, no interlace
    const colours = new Uint8Array(48);
    for (let i = 0; i < 16; i++) colours.set(egaRgb(palette[i]), i * 3);
    const rowBytes = Math.ceil(width / 2);
    const raw = new Uint8Array(height * (rowBytes + 1));
    for (let y = 0; y < height; y++) {
      const row = y * (rowBytes + 1) + 1;
      for (let x = 0; x < width; x++) {
        raw[row + (x >> 1)] |= (pixels[y * width + x] & 15) << ((x & 1) ? 0 : 4);
      }
    }
    const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
      chunk('PLTE', colours), chunk('IDAT', await deflate(raw)), chunk('IEND', new Uint8Array(0))];
    return new Uint8Array(await new Blob(parts).arrayBuffer());
  }

  async function savePicture() {
    if (frame.width === 0) return;
    const bytes = await encodePng();
    pictureCount += 1;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'image/png' }));
    link.download = 'lumo' + String(pictureCount).padStart(4, '0') + '.png';
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (stage.requestFullscreen) {
      stage.requestFullscreen().catch(() => {});
    }
  }

  // ---- What the module calls ----

  window.lumoEvents = [];
  window.lumoEventTimes = [];  // when each event reached the page, for measuring the pace
  window.LumoPage = {
    draw(pixels, width, height, palette, graphics) {
      if (width !== frame.width || height !== frame.height) {
        frame.width = width;
        frame.height = height;
        frame.pixels = new Uint8Array(width * height);
        frame.image = new ImageData(width, height);
        source.width = width;
        source.height = height;
      }
      if (window.lumoFirstFrameMs === undefined) window.lumoFirstFrameMs = performance.now();
      frame.pixels.set(pixels);
      frame.palette = palette;
      frame.graphics = graphics;
      showGraphics(graphics);
      expand();
      render();
    },
    screenSize() {
      layout();
      return screen.width * 65536 + screen.height;
    },
    drawScaled(rgba, width, height) {
      monitorImage = new ImageData(new Uint8ClampedArray(rgba.buffer), width, height);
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
    },
    status(paused, speed) {
      element('pause').textContent = paused ? 'Resume' : 'Pause';
      setStatus((paused ? 'paused · ' : '') + speed);
    },
    windowKey(action) {
      if (action === 'picture') savePicture();
      if (action === 'fullscreen') toggleFullscreen();
    },
    ended(code, stopped) {
      window.lumoExit = { code, stopped };
      if (stopped) return;  // the last frame stays, to be looked at
      message('The show has ended (exit code ' + code + ').', true);
    },
    refused(text) {
      window.lumoRefused = text;
      message('Lumo cannot start with this address: ' + text.replace(/ \(see --help\)$/, '') +
        '.', false);
    },
  };

  function setStatus(text) {
    element('status').textContent = text;
  }

  function message(text, offerAgain) {
    element('message-text').textContent = text;
    element('again').hidden = !offerAgain;
    element('message').hidden = false;
    element('loading').hidden = true;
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
  window.lumo = {
    frame() {
      if (!frame.image) return null;
      let binary = '';
      const bytes = frame.image.data;
      for (let i = 0; i < bytes.length; i += 0x8000) {
        binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
      }
      return { width: frame.width, height: frame.height, rgba: btoa(binary) };
    },
    async png() {
      const bytes = await encodePng();
      let binary = '';
      for (let i = 0; i < bytes.length; i++) binary += String.fromCharCode(bytes[i]);
      return btoa(binary);
    },
    layout() {
      const box = screen.getBoundingClientRect();
      return { left: box.left, top: box.top, width: box.width, height: box.height,
        backingWidth: screen.width, backingHeight: screen.height };
    },
  };

  // ---- Start ----

  // The host's time of day in hundredths of a second: what the emulated PC's clock starts at.
  function hostTimeOfDayCs() {
    const now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
      Math.floor(now.getMilliseconds() / 10);
  }

  function showArguments(machine) {
    const args = ['--machine', machine, '--seed', params.get('seed') ?? String(hostTimeOfDayCs()),
      '--hold', params.get('hold') ?? '0'];
    for (const name of ['speed', 'keys', 'stop-after']) {
      if (params.has(name)) args.push('--' + name, params.get(name));
    }
    if (params.get('fast') === '1') args.push('--fast');
    monitor = element('monitor').value || params.get('monitor') || 'sharp';
    args.push('--monitor', monitor);
    return args;
  }

  function start() {
    element('panel').hidden = true;
    element('toolbar').hidden = false;
    document.body.classList.remove('bare');
    showGraphics(false);
    stage.focus();
    window.lumoStarted = true;
    Module.callMain(showArguments(element('machine').value || params.get('machine') || 'vga'));
  }

  function offerMachines() {
    const select = element('machine');
    const machines = JSON.parse(Module.UTF8ToString(Module._LumoWebMachines()));
    const wanted = params.get('machine') ?? 'vga';
    for (const machine of machines) {
      const option = document.createElement('option');
      option.value = machine.name;
      option.textContent = machine.name + ' (' + machine.description + ')';
      option.selected = machine.name === wanted;
      select.appendChild(option);
    }
    return machines.some((machine) => machine.name === wanted);
  }

  function ready() {
    element('loading').hidden = true;
    if (params.has('monitor')) element('monitor').value = params.get('monitor');
    const known = offerMachines();
    if (!known || params.get('autoplay') === '1' || params.has('keys')) {
      // An unknown machine goes to the module too, which refuses it with lumo-capture's words.
      if (!known) element('machine').value = '';
      start();
      return;
    }
    element('panel').hidden = false;
    element('play').focus();
  }

  element('play').addEventListener('click', start);
  element('again').addEventListener('click', () => {
    const again = new URLSearchParams(params);
    for (const name of ['keys', 'stop-after', 'fast']) again.delete(name);
    again.set('autoplay', '1');
    window.location.search = again.toString();
  });
  element('pause').addEventListener('click', () => { Module._LumoWebTogglePause(); stage.focus(); });
  element('picture').addEventListener('click', () => { savePicture(); stage.focus(); });
  element('fullscreen').addEventListener('click', () => { toggleFullscreen(); stage.focus(); });
  // The stage changes size with the window and on entering or leaving full screen; a still
  // picture has no next frame to bring the new layout, so the page lays it out again itself.
  new ResizeObserver(render).observe(stage);
  document.body.classList.add('bare');

  window.Module = {
    print,
    printErr: (line) => console.warn(line),
    onRuntimeInitialized: ready,
  };
})();
