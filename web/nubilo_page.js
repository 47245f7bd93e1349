// The page around the program: settings from the address, the files it reads fetched while the
// program loads, the display (nubilo_screen.js), the pointer and keys as the device's input,
// dialogs, the files a run writes offered as downloads, the report at the end and Run again.
// The device (device/web/) calls Module.nubilo; codes and limits come from nubilo_constants.js,
// which the build writes from the program's own.
'use strict';

(function () {
  const build = self.NubiloBuild;
  const Screen = self.NubiloScreen;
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
  let canvas = $('screen');

  // Where the program's files live in its file system: the executable's folder holds the
  // configuration file; the current folder gets the report and the captures.
  const programFolder = '/nubilo';
  const inputFolder = '/nubilo-input';

  const events = [];
  let files = null;          // the program's file system, once it runs
  let inputPath = null;      // where the fetched input script was put
  let configText = null;     // the configuration in use (null: none), for Copy link
  let running = false;
  let started = false;       // a run has begun, so Run again can start another

  // ---- settings -----------------------------------------------------------------------------

  // input: the fetched script's file; input_address: the address it came from, for messages.
  function setting(name) {
    if (name === 'input') return params.has('input') ? inputPath : null;
    if (name === 'input_address') return params.get('input');
    return params.has(name) ? params.get(name) : null;
  }

  // ---- the display --------------------------------------------------------------------------

  let display = null;        // { width, height, scale: device pixels a cell asked for (0: fit) }
  let presenter = null;
  let defaultScale = 0;      // the scale defaultScreen chose, for the display it chose
  let framesShown = 0;
  let registration = null;   // the service worker's, once registered
  let lookedForNewBuild = false;
  function lookForNewBuild() {
    if (lookedForNewBuild || registration === null || framesShown === 0) return;
    lookedForNewBuild = true;
    registration.update().catch(() => { /* offline: the cached build stays */ });
  }
  let stepsRun = 0;

  function area() {
    return { width: Math.max(1, stage.clientWidth), height: Math.max(1, stage.clientHeight) };
  }
  const ratio = () => window.devicePixelRatio || 1;

  // A desktop shows a cell as one CSS pixel; a touch screen as two, so that cells stay visible
  // on a phone's dense screen. Either grows until the display holds at most the build's cell
  // bound, so that a large screen keeps the step rate.
  function defaultScreen(zoom) {
    const dpr = ratio();
    const a = area();
    const deviceWidth = Math.floor(a.width * dpr), deviceHeight = Math.floor(a.height * dpr);
    const coarse = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
    let scale = Screen.scaleForZoom(zoom > 0 ? zoom : coarse ? 2 : 1, dpr);
    const side = (d, s) => Math.min(build.maxScreenSide, Math.max(1, Math.floor(d / s)));
    while (zoom <= 0 && side(deviceWidth, scale) * side(deviceHeight, scale) > build.defaultCellBound) ++scale;
    defaultScale = zoom > 0 ? 0 : scale;
    return { width: side(deviceWidth, scale), height: side(deviceHeight, scale), zoom: zoom > 0 ? zoom : 0 };
  }

  // A canvas can hold one kind of context: a new one where the last could not do.
  function freshCanvas() {
    const next = canvas.cloneNode(false);
    canvas.replaceWith(next);
    canvas = next;
    listenToPen(canvas);
  }

  // Only RGB565 displays are shown (the device draws no other). renderer=2d in the address asks
  // for the 2D canvas, renderer=webgl for WebGL even where the browser draws it in software.
  function setUpCanvas(width, height, zoom) {
    const wanted = zoom > 0 ? Screen.scaleForZoom(zoom, ratio()) : defaultScale;
    display = { width, height, scale: wanted };
    if (presenter === null) {
      const renderer = params.get('renderer');
      presenter = Screen.createPresenter(canvas, renderer === '2d' ? 'no' : renderer === 'webgl' ? 'webgl' : 'auto');
      if (presenter === null) {
        freshCanvas();
        presenter = Screen.createPresenter(canvas, 'no');
      }
      canvas.dataset.renderer = presenter.kind;
    }
    canvas.dataset.display = `${width}x${height}`;
    fit();
    canvas.focus({ preventScroll: true });
    return presenter.kind === '2d';
  }

  // The display at the scale asked for, or the largest that fits; again on every resize or
  // rotation, at the largest that fits the new area.
  function fit() {
    if (display === null) return;
    fittedTo = areaKey();
    const l = Screen.layout(area(), ratio(), display.width, display.height, display.scale);
    presenter.size(display.width, display.height, l.backWidth, l.backHeight, l.scale);
    canvas.style.left = l.left + 'px';
    canvas.style.top = l.top + 'px';
    canvas.style.width = l.cssWidth + 'px';
    canvas.style.height = l.cssHeight + 'px';
    canvas.dataset.scale = String(l.scale);
  }
  // Only a real change of the area or the ratio re-fits (a resize observer also reports the
  // first layout, which must not undo the zoom asked for).
  let fitQueued = false;
  let fittedTo = '';
  const areaKey = () => { const a = area(); return `${a.width}x${a.height}@${ratio()}`; };
  function refit() {
    if (fitQueued) return;
    fitQueued = true;
    window.requestAnimationFrame(() => {
      fitQueued = false;
      if (display === null || areaKey() === fittedTo) return;
      display.scale = 0;
      fit();
    });
  }
  window.addEventListener('resize', refit);
  window.addEventListener('orientationchange', refit);
  if (window.ResizeObserver) new ResizeObserver(refit).observe(stage);

  function showFrame(buffer, pointer, width, height, pitch, steps) {
    if (presenter === null) return;
    presenter.show(buffer, pointer, pitch);
    ++framesShown;
    stepsRun = steps;
    if (framesShown === 1) {
      $('loading').hidden = true;
      lookForNewBuild();
    }
    stats.dataset.steps = String(steps);
  }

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
  function listenToPen(target) {
    target.addEventListener('pointerdown', (e) => {
      if (!e.isPrimary || display === null) return;
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      try { target.setPointerCapture(e.pointerId); } catch (_) { /* the pointer is already gone */ }
      events.push([E.penDown, ...displayPoint(e), 0]);
      e.preventDefault();
    });
    target.addEventListener('pointermove', (e) => {
      if (!e.isPrimary || e.buttons === 0 || display === null) return;  // a mouse passing over is no pen
      events.push([E.penMove, ...displayPoint(e), 0]);
      e.preventDefault();
    });
    const penUp = (e) => {
      if (!e.isPrimary || display === null) return;
      events.push([E.penUp, ...displayPoint(e), 0]);
    };
    target.addEventListener('pointerup', penUp);
    target.addEventListener('pointercancel', penUp);
    // No scrolling, zooming or menus while drawing; the rest of the page pinch-zooms.
    for (const type of ['touchstart', 'touchmove', 'touchend', 'contextmenu', 'dblclick']) {
      target.addEventListener(type, (e) => e.preventDefault(), { passive: false });
    }
  }
  listenToPen(canvas);

  // KeyboardEvent.code to the program's virtual key, from the program's own key table.
  const virtualKey = (code) => (Object.hasOwn(build.keyCodes, code) ? build.keyCodes[code] : 0);

  function onKey(e, down) {
    if (!running || dialog.open) return;
    if (e.target instanceof HTMLButtonElement || e.target instanceof HTMLAnchorElement) {
      if (e.code === 'Enter' || e.code === 'Space') return;  // the page's own controls keep their keys
    }
    if (e.code === 'F12') {
      if (down && !e.repeat) events.push([E.capture, 0, 0, 0]);
      e.preventDefault();
      return;
    }
    const key = virtualKey(e.code);
    if (key === 0) return;
    const M = build.modifier;
    const modifiers = (e.ctrlKey ? M.control : 0) | (e.shiftKey ? M.shift : 0) | (e.altKey ? M.alt : 0);
    if (e.ctrlKey && key === 0x51) e.preventDefault();  // Ctrl+Q is the program's
    events.push([down ? E.keyDown : E.keyUp, key, modifiers, e.repeat ? 1 : 0]);
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));

  captureButton.addEventListener('click', () => { if (running) events.push([E.capture, 0, 0, 0]); });

  // Only a hidden page is inactive: one that is visible but out of focus keeps animating.
  document.addEventListener('visibilitychange', () => events.push([E.activate, document.hidden ? 0 : 1, 0, 0]));

  function takeEvent() { return events.length > 0 ? events.shift() : null; }

  // ---- giving the event loop back -----------------------------------------------------------

  const channel = new MessageChannel();
  let turnWaiting = null;
  channel.port1.onmessage = () => { const resume = turnWaiting; turnWaiting = null; if (resume) resume(); };

  function yieldToPage(untilAnimationFrame) {
    if (!untilAnimationFrame) {
      return new Promise((resume) => { turnWaiting = resume; channel.port2.postMessage(0); });
    }
    // A hidden page gets no passes until it is shown again: it is inactive, and the frame
    // loop then sees one long gap, which it makes up only in part, rather than a string of
    // short ones that would each leave steps to catch up in a burst. Becoming hidden ends the
    // wait for a frame, so the program hears of it at once.
    return new Promise((resume) => {
      let done = false;
      const finish = () => {
        if (done) return;
        done = true;
        document.removeEventListener('visibilitychange', changed);
        resume();
      };
      const changed = () => { if (document.hidden === wasHidden) return; finish(); };
      const wasHidden = document.hidden;
      document.addEventListener('visibilitychange', changed);
      if (!wasHidden) window.requestAnimationFrame(finish);
    });
  }

  // ---- dialogs ------------------------------------------------------------------------------

  function showDialog(caption, text) {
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

  const published = new Map();  // name -> modification time offered
  function publishOutputs(download) {
    if (files === null) return;
    const fresh = [];
    for (const name of files.readdir('.')) {
      if (name === '.' || name === '..' || name === 'RunInfo.txt') continue;
      let stat;
      try { stat = files.stat(name); } catch (_) { continue; }
      if (!files.isFile(stat.mode)) continue;
      const time = stat.mtime.getTime();
      if (published.get(name) === time) continue;
      published.set(name, time);
      let link = Array.from(outputs.querySelectorAll('a')).find((a) => a.getAttribute('download') === name);
      if (!link) {
        link = document.createElement('a');
        link.setAttribute('download', name);
        link.textContent = name;
        outputs.appendChild(link);
      }
      offer(link, name, files.readFile(name));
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

  function endRun(exitCode, error) {
    running = false;
    captureButton.disabled = true;
    $('loading').hidden = true;
    $('start').hidden = true;
    if (dialog.open) dialog.close();
    errorBox.textContent = error ? 'nubilo: ' + error : '';
    if (error) console.error('nubilo: ' + error);
    let report = '';
    if (files !== null) {
      try {
        const bytes = files.readFile('RunInfo.txt');
        report = new TextDecoder().decode(bytes);
        offer($('run-info-link'), 'RunInfo.txt', bytes);
      } catch (_) { /* no report: the run ended before it began */ }
      publishOutputs(false);
    }
    $('run-info').textContent = report;
    $('run-info').hidden = report === '';
    $('run-info-link').hidden = report === '';
    $('report-title').textContent = error ? 'Nubilo could not start' : exitCode === 0 ? 'Run ended' : `Run ended (exit code ${exitCode})`;
    // A run that never began would fail again the same way.
    runAgainButton.disabled = !started;
    $('report').hidden = false;
    document.body.dataset.exitCode = String(exitCode);
    document.title = 'Nubilo: ended';
    if (started) runAgainButton.focus({ preventScroll: true });
  }

  // A new run in this page, with the same settings and configuration.
  runAgainButton.addEventListener('click', () => {
    if (running || !started) return;
    $('report').hidden = true;
    status.textContent = '';
    events.length = 0;
    delete document.body.dataset.exitCode;
    document.title = 'Nubilo';
    beginRun(() => window.Module.ccall('nubilo_run_again', 'number', [], [], { async: true }));
  });

  function beginRun(start) {
    running = true;
    started = true;
    stepsRun = 0;
    if (!stats.hidden) stats.dataset.steps = '0';
    captureButton.disabled = false;
    if (document.hidden) events.push([E.activate, 0, 0, 0]);
    start();
  }

  // ---- Copy link ----------------------------------------------------------------------------

  // The configuration as a short text for the address: no comments, no declaration, no runs of
  // white space between elements.
  function compactConfig(text) {
    return text.replace(/<!--[\s\S]*?-->/g, '').replace(/<\?[\s\S]*?\?>/g, '').replace(/>\s+</g, '><')
      .replace(/\s+/g, ' ').trim();
  }

  function currentLink() {
    const next = new URLSearchParams(params);
    if (display !== null && !params.has('screen')) next.set('screen', `${display.width}x${display.height}`);
    if (configText !== null) next.set('config', compactConfig(configText));
    const url = new URL(window.location.href);
    url.search = next.toString();
    return url.toString();
  }

  $('copy-link').addEventListener('click', async () => {
    const link = currentLink();
    window.history.replaceState(null, '', link);
    try {
      await navigator.clipboard.writeText(link);
      status.textContent = 'Link copied';
    } catch (_) {
      status.textContent = 'The link is in the address bar';
    }
  });

  // ---- before the program starts ------------------------------------------------------------

  // The last part of a path, for the file the fetched script becomes.
  function fileNameOf(address) {
    const path = address.split(/[?#]/)[0];
    const name = path.substring(path.lastIndexOf('/') + 1);
    return name.length > 0 && name !== '.' && name !== '..' ? name : 'input.txt';
  }

  // Started at once, beside the program's own download: the configuration (from config= in the
  // address, else the file beside the page) and the input script.
  const configFetch = params.has('config') ? Promise.resolve(new TextEncoder().encode(params.get('config')))
    : fetch('Nubilo_Config.txt', { cache: 'no-store' })
      .then((r) => (r.ok ? r.arrayBuffer().then((b) => new Uint8Array(b)) : null)).catch(() => null);
  const inputFetch = !params.has('input') ? Promise.resolve(null) : (async () => {
    const address = params.get('input');
    let response = null;
    let reason = '';
    try {
      response = await fetch(new URL(address, window.location.href), { cache: 'no-store' });
      if (!response.ok) reason = 'HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : '');
    } catch (e) {
      reason = String(e.message || e);
    }
    if (reason) throw new Error('input=' + address + ': cannot read the file: ' + reason);
    return new Uint8Array(await response.arrayBuffer());
  })();
  inputFetch.catch(() => { /* reported when the program starts */ });

  // With reduced motion asked for, a run of the page's own input waits behind Start.
  const startGate = !params.has('input') && window.matchMedia && window.matchMedia('(prefers-reduced-motion: reduce)').matches
    ? new Promise((open) => {
      const start = $('start');
      start.hidden = false;
      $('loading').hidden = true;
      $('start-button').addEventListener('click', () => { start.hidden = true; $('loading').hidden = false; open(); }, { once: true });
    })
    : Promise.resolve();

  async function fetchFiles(fs) {
    fs.mkdir(programFolder);
    fs.writeFile(programFolder + '/nubilo', '');
    // The program looks for its configuration beside its executable.
    fs.symlink(programFolder + '/nubilo', '/proc/self/exe');
    const config = await configFetch;
    if (config !== null) {
      fs.writeFile(programFolder + '/Nubilo_Config.txt', config);
      configText = new TextDecoder().decode(config);
    }
    const input = await inputFetch;
    if (input !== null) {
      fs.mkdir(inputFolder);
      inputPath = inputFolder + '/' + fileNameOf(params.get('input'));
      fs.writeFile(inputPath, input);
    }
    await startGate;
  }

  window.Module = {
    nubilo: { takeEvent, setting, defaultScreen, setUpCanvas, showFrame, yieldToPage, showDialog, publishOutputs, endRun },
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
    preRun: [() => {
      const M = window.Module;
      files = M.FS;
      M.addRunDependency('nubilo-files');
      fetchFiles(files).then(() => beginRun(() => M.removeRunDependency('nubilo-files')), (e) => endRun(2, e.message));
    }],
  };

  // Installable and offline: the service worker keeps this build for a start without network.
  // Once the run is under way it looks for a newer build, which then replaces the cached one
  // (the browser's own look at each visit may come late).
  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').then((r) => { registration = r; lookForNewBuild(); },
                                                    (e) => console.log('nubilo: no offline start: ' + (e.message || e)));
    });
  }
})();
