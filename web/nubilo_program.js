// The program's side of the page: the calls the device makes (Module.nubilo), its file system,
// its canvas and how the frames get there. It runs in a worker on the canvas's OffscreenCanvas
// (nubilo_worker.js), or where the browser has none on the page itself (nubilo_page.js); either
// way it hears of the page only through `host`, and the page of it only through the object
// start() returns, so both give the same frames.
//
// host: { settings (the address's values), area: { width, height, dpr, coarse }, hidden,
//         placed(placement), frame(steps), dialog(caption, text) -> Promise, outputs(files, download),
//         ended(exitCode, error, report), encodePng(rgba, width, height) -> Promise<bytes>, log(text) }
'use strict';

self.NubiloProgram = (function () {
  const build = self.NubiloBuild;
  const Screen = self.NubiloScreen;

  // Where the program's files live in its file system: the executable's folder holds the
  // configuration file; the current folder gets the report and the captures.
  const programFolder = '/nubilo';
  const inputFolder = '/nubilo-input';

  // The last part of a path, for the file the fetched script becomes.
  function fileNameOf(address) {
    const path = address.split(/[?#]/)[0];
    const name = path.substring(path.lastIndexOf('/') + 1);
    return name.length > 0 && name !== '.' && name !== '..' ? name : 'input.txt';
  }

  // canvas: the display's (HTMLCanvasElement or OffscreenCanvas); wasm: the compiled module;
  // files: { config: bytes or null, input: bytes or null }, fetched by the page.
  function start(host, canvas, wasm, files) {
    const settings = host.settings;
    const events = [];
    let fs = null;
    let inputPath = null;
    let display = null;        // { width, height, scale: device pixels a cell asked for (0: fit) }
    let presenter = null;
    let defaultScale = 0;      // the scale defaultScreen chose, for the display it chose
    let area = host.area;
    let hidden = host.hidden;  // no passes while hidden (or scrolled out of view)
    let shown = null;          // resumes a pass that waits for the page to be shown

    function setting(name) {
      if (name === 'input') return settings.input !== undefined ? inputPath : null;
      if (name === 'input_address') return settings.input !== undefined ? settings.input : null;
      return settings[name] !== undefined ? settings[name] : null;
    }

    function defaultScreen(zoom) {
      const chosen = Screen.defaultScreen(area, area.dpr, area.coarse, zoom);
      defaultScale = chosen.scale;
      return chosen;
    }

    // Only RGB565 displays are shown (the device draws no other). renderer=2d asks for the 2D
    // canvas, renderer=webgl for WebGL even where the browser draws it in software.
    function setUpCanvas(width, height, zoom) {
      const wanted = zoom > 0 ? Screen.scaleForZoom(zoom, area.dpr) : defaultScale;
      display = { width, height, scale: wanted };
      if (presenter === null) {
        const renderer = settings.renderer;
        presenter = Screen.createPresenter(canvas, renderer === '2d' ? 'no' : renderer === 'webgl' ? 'webgl' : 'auto');
        if (presenter === null) {
          host.log('nubilo: the display cannot be shown');
          return true;
        }
      }
      fit();
      return presenter.kind === '2d';
    }

    // The display at the scale asked for, or the largest that fits; again at the largest that
    // fits whenever the area changes.
    function fit() {
      if (display === null || presenter === null) return;
      const l = Screen.layout(area, area.dpr, display.width, display.height, display.scale);
      presenter.size(display.width, display.height, l.backWidth, l.backHeight, l.scale);
      host.placed({ width: display.width, height: display.height, renderer: presenter.kind, ...l });
    }

    function showFrame(buffer, pointer, width, height, pitch, steps) {
      if (presenter === null) return;
      presenter.show(buffer, pointer, pitch);
      host.frame(steps);
    }

    function takeEvent() { return events.length > 0 ? events.shift() : null; }

    // The event loop back to the page: on the real clock until the next animation frame, on the
    // virtual clock for one turn. A hidden page gets no passes until it is shown again: it is
    // inactive, and the frame loop then sees one long gap, which it makes up only in part,
    // rather than a string of short ones that would each leave steps to catch up in a burst.
    // Becoming hidden ends the wait for a frame, so the program hears of it at once.
    const channel = new MessageChannel();
    let turnWaiting = null;
    channel.port1.onmessage = () => { const resume = turnWaiting; turnWaiting = null; if (resume) resume(); };
    const nextFrame = self.requestAnimationFrame ? (f) => self.requestAnimationFrame(f) : (f) => setTimeout(f, 16);
    function yieldToPage(untilAnimationFrame) {
      if (!untilAnimationFrame) {
        return new Promise((resume) => { turnWaiting = resume; channel.port2.postMessage(0); });
      }
      return new Promise((resume) => {
        let done = false;
        const finish = () => { if (!done) { done = true; shown = null; resume(); } };
        shown = finish;
        if (!hidden) nextFrame(finish);
      });
    }

    // The files a run wrote, each once per modification, as { name, bytes }.
    const published = new Map();
    function newOutputs() {
      const fresh = [];
      for (const name of fs.readdir('.')) {
        if (name === '.' || name === '..' || name === 'RunInfo.txt') continue;
        let stat;
        try { stat = fs.stat(name); } catch (_) { continue; }
        if (!fs.isFile(stat.mode)) continue;
        const time = stat.mtime.getTime();
        if (published.get(name) === time) continue;
        published.set(name, time);
        fresh.push({ name, bytes: fs.readFile(name) });
      }
      return fresh;
    }
    function publishOutputs(download) { if (fs !== null) host.outputs(newOutputs(), download); }

    function endRun(exitCode, error) {
      let report = null;
      if (fs !== null) {
        try { report = fs.readFile('RunInfo.txt'); } catch (_) { /* the run ended before it began */ }
        host.outputs(newOutputs(), false);
      }
      display = null;
      host.ended(exitCode, error, report);
    }

    // The PNG of opaque RGB rows, from the page's encoder; the pixels are copied out first.
    function encodePng(rgb, width, height) {
      const rgba = new Uint8ClampedArray(width * height * 4);
      for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
        rgba[i] = rgb[j];
        rgba[i + 1] = rgb[j + 1];
        rgba[i + 2] = rgb[j + 2];
        rgba[i + 3] = 255;
      }
      return host.encodePng(rgba, width, height);
    }

    function setUpFiles(files) {
      fs.mkdir(programFolder);
      fs.writeFile(programFolder + '/nubilo', '');
      // The program looks for its configuration beside its executable.
      fs.symlink(programFolder + '/nubilo', '/proc/self/exe');
      if (files.config !== null) fs.writeFile(programFolder + '/Nubilo_Config.txt', files.config);
      if (files.input !== null) {
        fs.mkdir(inputFolder);
        inputPath = inputFolder + '/' + fileNameOf(settings.input);
        fs.writeFile(inputPath, files.input);
      }
    }

    const Module = {
      nubilo: { takeEvent, setting, defaultScreen, setUpCanvas, showFrame, yieldToPage, showDialog: host.dialog,
                publishOutputs, endRun, encodePng },
      print: (text) => host.log(text),
      printErr: (text) => host.log(text),
      instantiateWasm(imports, ready) {
        WebAssembly.instantiate(wasm, imports).then((instance) => ready(instance, wasm),
                                                    (e) => host.ended(2, 'the program cannot start: ' + (e.message || e), null));
        return {};
      },
      preRun: [() => {
        fs = Module.FS;
        setUpFiles(files);
      }],
    };
    self.Module = Module;

    return {
      push(event) { events.push(event); },
      setArea(next) {
        const changed = next.width !== area.width || next.height !== area.height || next.dpr !== area.dpr;
        area = next;
        if (!changed || display === null) return;
        display.scale = 0;
        fit();
      },
      // Shown again, a waiting pass goes on; hidden, it ends at once, so the program hears of it.
      setHidden(now) {
        if (now === hidden) return;
        hidden = now;
        if (shown !== null) shown();
      },
      // Another run in this page, with the same settings (a display the page chose is the one the
      // area now holds); never from inside the run that is ending, which may be what asked.
      again() {
        events.length = 0;  // the ended run's
        setTimeout(() => Module.ccall('nubilo_run_again', 'number', [], [], { async: true }), 0);
      },
    };
  }

  return { start };
})();
