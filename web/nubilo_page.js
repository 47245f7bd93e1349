// The page around the program: settings from the address, the files it reads fetched before it
// starts, the canvas, the pointer and keys as the device's input, dialogs, and the files the run
// writes offered as downloads. The device (device/web/) calls Module.nubilo.
'use strict';

(function () {
  const params = new URLSearchParams(window.location.search);
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const dialog = document.getElementById('message');
  const outputs = document.getElementById('outputs');
  const errorBox = document.getElementById('error');
  const bar = document.getElementById('bar');

  // Where the program's files live in its file system: the executable's folder holds the
  // configuration file; the current folder gets the report and the captures.
  const programFolder = '/nubilo';
  const inputFolder = '/nubilo-input';

  const FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;
  const events = [];
  let files = null;          // the program's file system, once it runs
  let inputPath = null;      // where the fetched input script was put
  let display = { width: 1, height: 1, zoom: 1 };
  let penPointer = null;     // the pointer that is the pen while it is down
  let ended = false;

  // ---- settings and the screen --------------------------------------------------------------

  // input: the fetched script's file; input_address: the address it came from, for messages.
  function setting(name) {
    if (name === 'input') return params.has('input') ? inputPath : null;
    if (name === 'input_address') return params.get('input');
    return params.has(name) ? params.get(name) : null;
  }

  function viewport() {
    return { width: Math.max(1, Math.floor(window.innerWidth)),
             height: Math.max(1, Math.floor(window.innerHeight - bar.offsetHeight)) };
  }

  // A desktop shows one display pixel per CSS pixel; a touch screen two, so that cells stay
  // visible on a phone's dense screen.
  function defaultZoom() {
    return window.matchMedia && window.matchMedia('(pointer: coarse)').matches ? 2 : 1;
  }

  function defaultScreen(zoom) {
    const z = zoom > 0 ? zoom : defaultZoom();
    const v = viewport();
    return { width: Math.min(8192, Math.max(1, Math.floor(v.width / z))),
             height: Math.min(8192, Math.max(1, Math.floor(v.height / z))), zoom: z };
  }

  // The largest whole zoom at which the display fits the viewport, at least 1.
  function fittingZoom(width, height) {
    const v = viewport();
    return Math.max(1, Math.min(16, Math.floor(Math.min(v.width / width, v.height / height))));
  }

  function layOutCanvas() {
    const dpr = window.devicePixelRatio || 1;
    // Whole device pixels, so each display pixel covers the same number of them.
    canvas.style.width = (Math.round(display.width * display.zoom * dpr) / dpr) + 'px';
    canvas.style.height = (Math.round(display.height * display.zoom * dpr) / dpr) + 'px';
  }

  function setUpCanvas(width, height, zoom, title) {
    display = { width, height, zoom: zoom > 0 ? zoom : fittingZoom(width, height) };
    canvas.width = width;
    canvas.height = height;
    canvas.setAttribute('aria-label', title);
    canvas.dataset.zoom = String(display.zoom);
    layOutCanvas();
    canvas.focus();
  }

  let frame = null;
  function showFrame(heap, pointer, width, height) {
    if (frame === null || frame.heap !== heap || frame.pointer !== pointer || frame.image.width !== width ||
        frame.image.height !== height) {
      frame = { heap, pointer, image: new ImageData(new Uint8ClampedArray(heap, pointer, width * height * 4), width, height) };
    }
    context.putImageData(frame.image, 0, 0);
  }

  // ---- input --------------------------------------------------------------------------------

  function displayPoint(e) {
    const r = canvas.getBoundingClientRect();
    const x = r.width > 0 ? Math.floor((e.clientX - r.left) * display.width / r.width) : 0;
    const y = r.height > 0 ? Math.floor((e.clientY - r.top) * display.height / r.height) : 0;
    return [x, y];
  }

  canvas.addEventListener('pointerdown', (e) => {
    if (penPointer !== null) return;  // one pen: the first touch, the first button
    if (e.pointerType === 'mouse' && e.button !== 0) return;
    penPointer = e.pointerId;
    try { canvas.setPointerCapture(e.pointerId); } catch (_) { /* the pointer is already gone */ }
    events.push([1, ...displayPoint(e), 0]);
    e.preventDefault();
  });
  canvas.addEventListener('pointermove', (e) => {
    if (e.pointerId !== penPointer) return;
    events.push([2, ...displayPoint(e), 0]);
    e.preventDefault();
  });
  const penUp = (e) => {
    if (e.pointerId !== penPointer) return;
    penPointer = null;
    events.push([3, ...displayPoint(e), 0]);
  };
  canvas.addEventListener('pointerup', penUp);
  canvas.addEventListener('pointercancel', penUp);
  // No scrolling, zooming or menus while drawing.
  for (const type of ['touchstart', 'touchmove', 'touchend', 'contextmenu', 'dblclick']) {
    canvas.addEventListener(type, (e) => e.preventDefault(), { passive: false });
  }

  function virtualKey(code) {
    let m = /^Key([A-Z])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^Digit([0-9])$/.exec(code);
    if (m) return m[1].charCodeAt(0);
    m = /^F([0-9]{1,2})$/.exec(code);
    if (m && +m[1] >= 1 && +m[1] <= 12) return 0x6F + +m[1];
    switch (code) {
      case 'Enter': case 'NumpadEnter': return 0x0D;
      case 'Escape': return 0x1B;
      case 'Space': return 0x20;
      case 'ControlLeft': case 'ControlRight': return 0x11;
      case 'ShiftLeft': case 'ShiftRight': return 0x10;
      case 'AltLeft': case 'AltRight': return 0x12;
      default: return 0;
    }
  }

  function onKey(e, down) {
    if (ended || dialog.open) return;
    if (e.code === 'F12') {
      if (down && !e.repeat) events.push([7, 0, 0, 0]);
      e.preventDefault();
      return;
    }
    const key = virtualKey(e.code);
    if (key === 0) return;
    const modifiers = (e.ctrlKey ? FCONTROL : 0) | (e.shiftKey ? FSHIFT : 0) | (e.altKey ? FALT : 0);
    if (e.ctrlKey && key === 0x51) e.preventDefault();  // Ctrl+Q is the program's
    events.push([down ? 4 : 5, key, modifiers, e.repeat ? 1 : 0]);
  }
  window.addEventListener('keydown', (e) => onKey(e, true));
  window.addEventListener('keyup', (e) => onKey(e, false));

  document.getElementById('capture').addEventListener('click', () => { if (!ended) events.push([7, 0, 0, 0]); });

  // Hidden or out of focus: the program is deactivated and stops drawing until it comes back.
  const activate = (active) => events.push([6, active ? 1 : 0, 0, 0]);
  document.addEventListener('visibilitychange', () => activate(!document.hidden));
  window.addEventListener('blur', () => activate(false));
  window.addEventListener('focus', () => activate(!document.hidden));
  window.addEventListener('resize', layOutCanvas);

  function takeEvent() { return events.length > 0 ? events.shift() : null; }

  // ---- giving the event loop back -----------------------------------------------------------

  const channel = new MessageChannel();
  let turnWaiting = null;
  channel.port1.onmessage = () => { const resume = turnWaiting; turnWaiting = null; if (resume) resume(); };

  function yieldToPage(untilAnimationFrame) {
    if (!untilAnimationFrame) {
      return new Promise((resume) => { turnWaiting = resume; channel.port2.postMessage(0); });
    }
    // A hidden tab has no animation frames; the timer keeps its clock going, slowly.
    return new Promise((resume) => {
      let done = false;
      const finish = () => { if (!done) { done = true; resume(); } };
      window.requestAnimationFrame(finish);
      window.setTimeout(finish, 100);
    });
  }

  // ---- dialogs ------------------------------------------------------------------------------

  function showDialog(caption, text) {
    document.getElementById('message-caption').textContent = caption;
    document.getElementById('message-text').textContent = text;
    return new Promise((resume) => {
      // OK, Escape and closing all end it: OK is the only answer.
      dialog.addEventListener('close', () => resume(), { once: true });
      dialog.showModal();
    });
  }

  // ---- files --------------------------------------------------------------------------------

  function base64(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return window.btoa(text);
  }

  function dataUrl(name, bytes) {
    const lower = name.toLowerCase();
    const type = lower.endsWith('.png') ? 'image/png' : lower.endsWith('.tga') ? 'image/x-tga'
      : lower.endsWith('.txt') ? 'text/plain' : 'application/octet-stream';
    return 'data:' + type + ';base64,' + base64(bytes);
  }

  const published = new Map();  // name -> modification time offered
  function publishOutputs(download) {
    if (files === null) return;
    let newest = null;
    for (const name of files.readdir('.')) {
      if (name === '.' || name === '..' || name === 'RunInfo.txt') continue;
      const path = name;
      let stat;
      try { stat = files.stat(path); } catch (_) { continue; }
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
      link.href = dataUrl(name, files.readFile(path));
      newest = link;
    }
    if (download && newest !== null) newest.click();
  }

  function endRun(exitCode, error) {
    ended = true;
    if (error) {
      errorBox.textContent = 'nubilo: ' + error;
      console.error('nubilo: ' + error);
    }
    if (files !== null) {
      try {
        const report = files.readFile('RunInfo.txt');
        document.getElementById('run-info').textContent = new TextDecoder().decode(report);
        document.getElementById('run-info-link').href = dataUrl('RunInfo.txt', report);
        document.getElementById('report').hidden = false;
      } catch (_) { /* no report: the run ended before it began */ }
      publishOutputs(false);
    }
    document.body.dataset.exitCode = String(exitCode);
    document.title = 'Nubilo: ended';
  }

  // ---- before the program starts ------------------------------------------------------------

  // The last part of a path, for the file the fetched script becomes.
  function fileNameOf(address) {
    const path = address.split(/[?#]/)[0];
    const name = path.substring(path.lastIndexOf('/') + 1);
    return name.length > 0 && name !== '.' && name !== '..' ? name : 'input.txt';
  }

  async function fetchFiles(fs) {
    fs.mkdir(programFolder);
    fs.writeFile(programFolder + '/nubilo', '');
    // The program looks for its configuration beside its executable.
    fs.symlink(programFolder + '/nubilo', '/proc/self/exe');
    const config = await fetch('Nubilo_Config.txt', { cache: 'no-store' }).catch(() => null);
    if (config !== null && config.ok) {
      fs.writeFile(programFolder + '/Nubilo_Config.txt', new Uint8Array(await config.arrayBuffer()));
    }
    if (params.has('input')) {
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
      fs.mkdir(inputFolder);
      inputPath = inputFolder + '/' + fileNameOf(address);
      fs.writeFile(inputPath, new Uint8Array(await response.arrayBuffer()));
    }
  }

  window.Module = {
    nubilo: { takeEvent, setting, defaultScreen, setUpCanvas, showFrame, yieldToPage, showDialog, publishOutputs, endRun },
    print: (text) => console.log(text),
    printErr: (text) => console.log(text),
    preRun: [() => {
      const M = window.Module;
      files = M.FS;
      M.addRunDependency('nubilo-files');
      fetchFiles(files).then(() => M.removeRunDependency('nubilo-files'), (e) => endRun(2, e.message));
    }],
  };
})();
