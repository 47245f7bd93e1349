// The page around the program: settings from the address, the files it reads fetched while the
// program loads, the pointer and keys as the device's input, dialogs, the files a run writes
// offered as downloads, the report at the end and Run again. The program's side
// (nubilo_program.js: the device's calls, its files, the canvas) runs in a worker drawing on the
// canvas's OffscreenCanvas, or, where the browser has none (or worker=0), on this page.
// Codes and limits come from nubilo_constants.js, which the build writes from the program's own.
'use strict';

(function () {
  const build = self.NubiloBuild;
  const params = new URLSearchParams(window.location.search);
  const $ = (id) => document.getElementById(id);
  const stage = $('stage');
  const dialog = $('message');
  const outputs = $('outputs');
  const errorBox = $('error');
  const status = $('status');
  const stats = $('stats');
  const captureButton = $('capture');
  const runAgainButton = $('run-again');
  const canvas = $('screen');
  const motionQuery = window.matchMedia ? window.matchMedia('(prefers-reduced-motion: reduce)') : null;
  const reducedMotion = !!(motionQuery && motionQuery.matches);
  // A page's background (embed=1, below): index.html's head has already hidden the controls.
  const embed = params.get('embed') === '1';

  let program = null;        // the program's side, once it is started (in a worker or here)
  let configBytes = null;    // the configuration in use as it was served (null: none), for Copy link
  let running = false;
  let started = false;       // a run has begun, so Run again can start another
  let failed = false;        // the start failed: the same settings would fail again
  let stopping = false;      // the run is being ended to start again at a new size
  let display = null;        // the display as last placed: { width, height, scale, ... }
  let framesShown = 0;
  let stepsRun = 0;

  // The address's values, as the program reads them.
  const settings = {};
  for (const [name, value] of params) settings[name] = value;

  // ---- the display's area -------------------------------------------------------------------

  function area() {
    return { width: Math.max(1, stage.clientWidth), height: Math.max(1, stage.clientHeight),
             dpr: window.devicePixelRatio || 1,
             coarse: !!(window.matchMedia && window.matchMedia('(pointer: coarse)').matches) };
  }

  // Where the program put the display: the canvas's place and size in CSS pixels.
  function placed(p) {
    display = p;
    canvas.style.left = p.left + 'px';
    canvas.style.top = p.top + 'px';
    if (canvas.dataset.thread === 'worker') {
      // A worker's canvas reaches the screen as a compositor layer whose size is kept in 1/64ths
      // of a CSS pixel; at a ratio such as 1.5 that rounding drops a device-pixel row. Laid out at
      // its backing size and scaled by the ratio's inverse, it covers whole device pixels.
      canvas.style.width = p.backWidth + 'px';
      canvas.style.height = p.backHeight + 'px';
      canvas.style.transformOrigin = '0 0';
      canvas.style.transform = `scale(${p.cssWidth / p.backWidth})`;
    } else {
      canvas.style.width = p.cssWidth + 'px';
      canvas.style.height = p.cssHeight + 'px';
    }
    canvas.dataset.scale = String(p.scale);
    canvas.dataset.display = `${p.width}x${p.height}`;
    canvas.dataset.back = `${p.backWidth}x${p.backHeight}`;
    canvas.dataset.renderer = p.renderer === 'webgl2' ? 'webgl2' : '2d';
  }

  let framesThisRun = 0;
  function frameShown(steps) {
    ++framesShown;
    ++framesThisRun;
    stepsRun = steps;
    if (framesShown === 1) {
      $('loading').hidden = true;
      self.NubiloOffline.update();  // under way: a newer build may replace the cached one
      if (!embed) canvas.focus({ preventScroll: true });  // a background never takes the focus
    }
    if (framesThisRun === 1 && embed) updateHidden();  // under reduced motion, this frame stays
    stats.dataset.steps = String(steps);
  }

  // Every change of the area or the ratio re-fits the display at once; once a resize has
  // settled, a display the page chose (no screen=, no input script) is started again at the size
  // the area now holds, so that it fills it in whole cells.
  let lastArea = '';
  let settleTimer = 0;
  const settleMs = 400;
  const areaKey = (a) => `${a.width}x${a.height}@${a.dpr}${a.coarse ? ' coarse' : ''}`;
  function areaChanged() {
    const a = area();
    const key = areaKey(a);
    if (key === lastArea) return;
    lastArea = key;
    if (program !== null) program.setArea(a);
    clearTimeout(settleTimer);
    settleTimer = setTimeout(settled, settleMs);
  }
  function settled() {
    if (!running || stopping || dialog.open || params.has('screen') || params.has('input') || display === null) return;
    const a = area();
    const wanted = self.NubiloScreen.defaultScreen(a, a.dpr, a.coarse, Number(params.get('zoom')) > 0 ? Number(params.get('zoom')) : 0);
    if (wanted.width === display.width && wanted.height === display.height) return;
    stopping = true;
    updateHidden();  // a still background runs until the new size's first frame
    program.push([E.stop, 0, 0, 0]);
  }
  window.addEventListener('resize', areaChanged);
  window.addEventListener('orientationchange', areaChanged);
  if (window.ResizeObserver) new ResizeObserver(areaChanged).observe(stage);
  // A touch screen's cells are larger: a tablet turned into a laptop has a new default display.
  if (window.matchMedia) window.matchMedia('(pointer: coarse)').addEventListener('change', areaChanged);

  // ---- stats: steps and frames a second, about once a second ---------------------------------

  if (params.get('stats') === '1') {
    stats.hidden = false;
    stats.dataset.steps = '0';
    let last = { time: performance.now(), steps: 0, frames: 0 };
    setInterval(() => {
      const now = performance.now();
      const seconds = (now - last.time) / 1000;
      if (seconds <= 0) return;
      const stepRate = Math.max(0, stepsRun - last.steps) / seconds;
      const frameRate = Math.max(0, framesShown - last.frames) / seconds;
      stats.textContent = `${stepRate.toFixed(0)} steps/s · ${frameRate.toFixed(0)} frames/s`;
      last = { time: now, steps: stepsRun, frames: framesShown };
    }, 1000);
  }

  // ---- input --------------------------------------------------------------------------------

  const events = [];  // queued before the program has started
  function send(event) {
    if (program !== null) program.push(event);
    else events.push(event);
  }

  function displayPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = r.width > 0 ? Math.floor((e.clientX - r.left) * display.width / r.width) : 0;
    const y = r.height > 0 ? Math.floor((e.clientY - r.top) * display.height / r.height) : 0;
    return [x, y];
  }

  // The pointer events go to the program as they come; whether the pen is down is the program's
  // to know (it drops moves and releases while it is up, and holds a quick release for a step).
  // One pen: the primary pointer, which is the mouse or the first finger down.
  const E = build.event;
  canvas.addEventListener('pointerdown', (e) => {
    if (embed || !e.isPrimary || display === null) return;
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* the pointer is already gone */ }
    send([E.penDown, ...displayPoint(e), 0]);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (embed || !e.isPrimary || e.buttons === 0 || display === null) return;  // a mouse passing over is no pen
    send([E.penMove, ...displayPoint(e), 0]);
    e.preventDefault();
  });
  const penUp = (e) => {
    if (embed || !e.isPrimary || display === null) return;
    send([E.penUp, ...displayPoint(e), 0]);
  };
  canvas.addEventListener('pointerup', penUp);
  canvas.addEventListener('pointercancel', penUp);
  // No scrolling, zooming or menus while drawing; the rest of the page pinch-zooms.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'contextmenu', 'dblclick']) {
    // A background leaves touches to the page it is behind, so it scrolls.
    canvas.addEventListener(type, (e) => { if (!embed) e.preventDefault(); }, { passive: false });
  }

  // KeyboardEvent.code to the program's virtual key, from the program's own key table.
  const virtualKey = (code) => (Object.hasOwn(build.keyCodes, code) ? build.keyCodes[code] : 0);

  function onKey(e, down) {
    if (embed || !running || dialog.open) return;  // a background takes no keys
    if (e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement) {
      if (e.code === 'Enter' || e.code === 'Space') return;  // the page's own controls keep their keys
    }
    if (e.code === 'F12') {
      if (down && !e.repeat) send([E.capture, 0, 0, 0]);
      e.preventDefault();
      return;
    }
    const key = virtualKey(e.code);
    if (key === 0) return;
    const M = build.modifier;
    const modifiers = (e.ctrlKey ? M.control : 0) | (e.shiftKey ? M.shift : 0) | (e.altKey ? M.alt : 0);
    if (e.ctrlKey && key === 0x51) e.preventDefault();  // Ctrl+Q is the program's
    send([down ? E.keyDown : E.keyUp, key, modifiers, e.repeat ? 1 : 0]);
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));

  captureButton.addEventListener('click', () => { if (running) send([E.capture, 0, 0, 0]); });

  // Only a hidden page is inactive: one that is visible but out of focus keeps animating.
  let wasHidden = false;
  const isHidden = () => document.hidden || (embed && (outOfView || still()));
  function updateHidden() {
    const now = isHidden();
    if (now === wasHidden) return;
    wasHidden = now;
    send([E.activate, now ? 0 : 1, 0, 0]);
    if (program !== null) program.setHidden(now);
  }
  document.addEventListener('visibilitychange', updateHidden);

  // ---- as a page's background (embed=1) ------------------------------------------------------
  // No bar, buttons, dialogs, report or loading message; the program's own frame fills the frame
  // in whole cells and follows its size (the display the page chose). The pen follows the
  // pointer over it with no button pressed (a touch draws while it is down), and lifts over the
  // exit button's corner, whose box nobody could answer. It pauses, as a hidden page does, while
  // the frame is scrolled out of view; under reduced motion each run shows its first frame only.
  let outOfView = false;
  function still() {
    return !!(motionQuery && motionQuery.matches) && framesThisRun > 0 && !stopping;
  }
  if (embed) {
    canvas.tabIndex = -1;
    if (window.IntersectionObserver) {
      new IntersectionObserver((entries) => {
        outOfView = !entries[entries.length - 1].isIntersecting;
        updateHidden();
      }).observe(stage);
    }
    if (motionQuery) motionQuery.addEventListener('change', updateHidden);
    // A hovering pointer is the pen, down while it is over the field and off the exit button's
    // corner. The page keeps no pen state: a press while the pen is down is a move to the
    // program, and a release while it is up is dropped, so each event says only where it is.
    const follow = (e) => {
      if (!e.isPrimary || display === null || still()) return;
      const [x, y] = displayPoint(e);
      const size = build.exitButtonSize;
      const gone = e.type === 'pointerleave' || e.type === 'pointercancel' || (e.type === 'pointerup' && e.pointerType === 'touch');
      // The program's own hit area: x > width - size and y < size.
      const wanted = !gone && x >= 0 && y >= 0 && x < display.width && y < display.height &&
        !(x > display.width - size && y < size);
      // A release takes no position in the program: it is never a press on the button.
      send([wanted ? E.penDown : E.penUp, x, y, 0]);
    };
    for (const type of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'pointerleave']) {
      canvas.addEventListener(type, follow);
    }
  }

  // ---- dialogs ------------------------------------------------------------------------------

  function showDialog(caption, text) {
    // A run being started again, or a background, shows none: OK is the only answer.
    if (stopping || embed) {
      console.log(`nubilo: ${caption}: ${text}`);
      return Promise.resolve();
    }
    $('message-caption').textContent = caption;
    $('message-text').textContent = text;
    return new Promise((resume) => {
      // OK, Escape and closing all end it: OK is the only answer.
      dialog.addEventListener('close', () => resume(), { once: true });
      dialog.showModal();
    });
  }

  // ---- files --------------------------------------------------------------------------------

  function typeOf(name) {
    const lower = name.toLowerCase();
    return lower.endsWith('.png') ? 'image/png' : lower.endsWith('.tga') ? 'image/x-tga'
      : lower.endsWith('.txt') ? 'text/plain' : 'application/octet-stream';
  }

  // A download address for a file's bytes; the one it replaces is let go.
  function offer(link, name, bytes) {
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([bytes], { type: typeOf(name) }));
  }

  // The files a run wrote (new or changed), as download links; download: a capture, whose PNG
  // downloads at once.
  function publishOutputs(files, download) {
    const fresh = [];
    for (const { name, bytes } of files) {
      let link = Array.from(outputs.querySelectorAll('a')).find((a) => a.getAttribute('download') === name);
      if (!link) {
        link = document.createElement('a');
        link.setAttribute('download', name);
        link.textContent = name;
        outputs.appendChild(link);
      }
      offer(link, name, bytes);
      fresh.push(link);
    }
    if (!download || fresh.length === 0) return;
    // A capture: the PNG, which anything opens, downloads; the bar offers both.
    const png = fresh.find((a) => a.getAttribute('download').toLowerCase().endsWith('.png')) || fresh[fresh.length - 1];
    png.click();
    status.textContent = 'Saved';
    for (const link of fresh) {
      const copy = document.createElement('a');
      copy.href = link.href;
      copy.setAttribute('download', link.getAttribute('download'));
      copy.textContent = link.getAttribute('download');
      status.appendChild(copy);
    }
  }

  // The PNG of opaque RGBA pixels, from the browser's own encoder.
  const pngCanvas = document.createElement('canvas');
  async function encodePng(rgba, width, height) {
    pngCanvas.width = width;
    pngCanvas.height = height;
    pngCanvas.getContext('2d', { alpha: false }).putImageData(new ImageData(rgba, width, height), 0, 0);
    const blob = await new Promise((done) => pngCanvas.toBlob(done, 'image/png'));
    if (blob === null) throw new Error('the canvas gave no PNG');
    return new Uint8Array(await blob.arrayBuffer());
  }

  function endRun(exitCode, error, report) {
    running = false;
    captureButton.disabled = true;
    if (dialog.open) dialog.close();
    if (stopping && !error) {
      // Stopped for a new size: the next run starts at once, its display the one the area holds.
      stopping = false;
      beginRun();
      return;
    }
    stopping = false;
    // A failed start would fail again the same way until a setting changes (a new address).
    if (error) failed = true;
    $('loading').hidden = true;
    $('start').hidden = true;
    errorBox.textContent = error ? 'nubilo: ' + error : '';
    if (error) console.error('nubilo: ' + error);
    const text = report !== null ? new TextDecoder().decode(report) : '';
    const link = $('run-info-link');
    if (report !== null) {
      offer(link, 'RunInfo.txt', report);
    } else {
      if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
      link.removeAttribute('href');
    }
    $('run-info').textContent = text;
    $('run-info').hidden = report === null;
    link.hidden = report === null;
    $('report-title').textContent = error ? 'Nubilo could not start' : exitCode === 0 ? 'Run ended' : `Run ended (exit code ${exitCode})`;
    runAgainButton.disabled = failed;
    $('report').hidden = false;
    document.body.dataset.exitCode = String(exitCode);
    document.title = 'Nubilo: ended';
    if (!failed) runAgainButton.focus({ preventScroll: true });
  }

  // A new run in this page, with the same settings and configuration.
  runAgainButton.addEventListener('click', () => {
    if (running || failed || !started) return;
    $('report').hidden = true;
    status.textContent = '';
    delete document.body.dataset.exitCode;
    document.title = 'Nubilo';
    beginRun();
  });

  // Another run; a display the page chose is the one the area now holds.
  function beginRun() {
    running = true;
    stepsRun = 0;
    framesThisRun = 0;
    updateHidden();
    if (!stats.hidden) stats.dataset.steps = '0';
    captureButton.disabled = false;
    program.again();
  }

  // ---- Copy link ----------------------------------------------------------------------------

  // The settings of this run as a link: the address's own, the display's size where the page
  // chose it, and the configuration's bytes (configz=, standing for config= and the file);
  // config: false where the configuration does not fit in a link and was left out.
  async function currentLink() {
    const next = new URLSearchParams(params);
    if (display !== null && !params.has('screen')) next.set('screen', `${display.width}x${display.height}`);
    next.delete('config');
    next.delete('configz');
    const url = new URL(window.location.href);
    url.search = next.toString();
    const without = url.toString();
    if (configBytes === null) return { link: without, config: true };
    let packed = null;
    try {
      packed = await self.NubiloLink.encode(configBytes);
    } catch (_) { /* the browser cannot deflate: the file is offered instead */ }
    if (packed !== null) {
      next.set('configz', packed);
      url.search = next.toString();
      if (url.toString().length <= self.NubiloLink.longestLink) return { link: url.toString(), config: true };
    }
    return { link: without, config: false };
  }

  $('copy-link').addEventListener('click', async () => {
    const { link, config } = await currentLink();
    window.history.replaceState(null, '', link);
    let copied = true;
    try {
      await navigator.clipboard.writeText(link);
    } catch (_) {
      copied = false;
    }
    status.textContent = copied ? 'Link copied' : 'The link is in the address bar';
    if (!config) {
      // Too long for a link every browser and server take: the link runs with the file beside
      // the page, and this one is offered to put there.
      status.textContent += `, without the configuration (too long for a link): `;
      const file = document.createElement('a');
      file.id = 'config-file';
      file.setAttribute('download', 'Nubilo_Config.txt');
      file.textContent = 'Nubilo_Config.txt';
      offer(file, 'Nubilo_Config.txt', configBytes);
      status.appendChild(file);
    }
  });

  // ---- before the program starts ------------------------------------------------------------

  // Started at once, beside the program's own download: the configuration (from configz= or
  // config= in the address, else the file beside the page) and the input script.
  const configFetch = params.has('configz')
    ? self.NubiloLink.decode(params.get('configz')).catch((e) => {
      throw new Error('configz: not a configuration from Copy link (' + (e.message || e) + ')');
    })
    : params.has('config') ? Promise.resolve(new TextEncoder().encode(params.get('config')))
      : fetch('Nubilo_Config.txt', { cache: 'no-store' })
        .then((r) => (r.ok ? r.arrayBuffer().then((b) => new Uint8Array(b)) : null)).catch(() => null);
  const inputFetch = !params.has('input') ? Promise.resolve(null)
    : self.NubiloFetch.sameOriginFile('input', params.get('input'), build.maxScriptBytes);
  inputFetch.catch(() => { /* reported when the program starts */ });

  // With reduced motion asked for, a run of the page's own input waits behind Start (a
  // background has no Start: it shows its first frame, still).
  const startGate = !params.has('input') && reducedMotion && !embed
    ? new Promise((open) => {
      const start = $('start');
      start.hidden = false;
      $('loading').hidden = true;
      $('start-button').addEventListener('click', () => { start.hidden = true; $('loading').hidden = false; open(); }, { once: true });
    })
    : Promise.resolve();

  // The program, compiled while the files come (the head preloads it).
  const wasmCompile = (async () => {
    const response = await fetch('nubilo.wasm');
    if (!response.ok) throw new Error('nubilo.wasm: HTTP ' + response.status);
    if (WebAssembly.compileStreaming) {
      try {
        return await WebAssembly.compileStreaming(response.clone());
      } catch (_) { /* served with another type: compiled from the bytes */ }
    }
    return WebAssembly.compile(await response.arrayBuffer());
  })();
  wasmCompile.catch(() => { /* reported when the program starts */ });

  // A worker drawing on the canvas's OffscreenCanvas where the browser has both (worker=0 asks
  // for the page itself).
  const inWorker = params.get('worker') !== '0' && typeof Worker === 'function' &&
    typeof canvas.transferControlToOffscreen === 'function' && typeof OffscreenCanvas === 'function';

  // The page's calls for the program's side: the same whether it runs here or in the worker.
  const host = {
    placed, frame: frameShown, dialog: showDialog, outputs: publishOutputs, ended: endRun, encodePng,
    log: (text) => console.log(text),
  };

  function startHere(wasm, files) {
    canvas.dataset.thread = 'page';
    program = self.NubiloProgram.start({ ...host, settings, area: area(), hidden: isHidden() }, canvas, wasm, files);
    const script = document.createElement('script');
    script.src = 'nubilo.js';
    document.body.appendChild(script);
  }

  function startInWorker(wasm, files) {
    canvas.dataset.thread = 'worker';
    const offscreen = canvas.transferControlToOffscreen();
    const worker = new Worker('nubilo_worker.js');
    const answer = (id, value, transfer) => worker.postMessage({ kind: 'answer', id, value }, transfer || []);
    worker.onmessage = (e) => {
      const m = e.data;
      switch (m.kind) {
        case 'placed': placed(m.placement); break;
        case 'frame': frameShown(m.steps); break;
        case 'dialog': showDialog(m.caption, m.text).then(() => answer(m.id)); break;
        case 'outputs': publishOutputs(m.files, m.download); break;
        case 'ended': endRun(m.exitCode, m.error, m.report); break;
        case 'png': encodePng(m.rgba, m.width, m.height).then((png) => answer(m.id, png, [png.buffer]),
                                                             (e) => { console.log('PNG encoder: ' + e.message); answer(m.id, null); });
          break;
        case 'log': console.log(m.text); break;
        default: break;
      }
    };
    worker.onerror = (e) => endRun(2, 'the program stopped: ' + (e.message || 'an error in its worker'), null);
    program = {
      push: (event) => worker.postMessage({ kind: 'event', event }),
      setArea: (a) => worker.postMessage({ kind: 'area', area: a }),
      setHidden: (hidden) => worker.postMessage({ kind: 'hidden', hidden }),
      again: () => worker.postMessage({ kind: 'again' }),
    };
    worker.postMessage({ kind: 'start', canvas: offscreen, wasm, files, settings, area: area(), hidden: isHidden() }, [offscreen]);
  }

  (async () => {
    let wasm, files;
    try {
      const config = await configFetch;
      configBytes = config;
      files = { config, input: await inputFetch };
      await startGate;
      wasm = await wasmCompile;
    } catch (e) {
      failed = true;
      endRun(2, e.message, null);
      return;
    }
    running = true;
    started = true;
    captureButton.disabled = false;
    wasHidden = isHidden();
    lastArea = areaKey(area());
    if (inWorker) startInWorker(wasm, files);
    else startHere(wasm, files);
    if (wasHidden) program.push([E.activate, 0, 0, 0]);
    for (const event of events.splice(0)) program.push(event);
  })();
})();
