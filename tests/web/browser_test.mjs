// The web build in headless Chromium: node tests/web/browser_test.mjs GROUP
//   same-frame     the browser's run of a script gives the native headless run's frame and report
//   pointer        mouse and touch on the canvas, the exit button, the about dialog, keys
//   configuration  the configuration file served beside the page, and a missing one
//   run            the end of a run and Run again, the stats line, a page blurred or hidden
//   layout         resizing and rotation, exact cells at device-pixel ratios 1, 1.5 and 3
//   install        compressed transfer, an offline reload, the PNG of a capture
//   embed          the page as another page's background (embed=1)
// Settings: NUBILO_WEB_DIR (the page's files), NUBILO_EXECUTABLE (the native program),
// NUBILO_SCRATCH (a private folder), NUBILO_HOMEPAGE, NUBILO_CHROMIUM (else chromium on PATH).
// Exits 77 (skipped) where Chromium is not installed; under CI a missing web build fails.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { tmpdir } from 'node:os';
import { deflateRawSync } from 'node:zlib';
import { Browser, findChromium } from './chromium.mjs';
import { readPng } from './png.mjs';
import { serveFolder } from '../../scripts/web-server.mjs';

const group = process.argv[2];
const webDir = resolve(process.env.NUBILO_WEB_DIR || 'build/web');
const executable = process.env.NUBILO_EXECUTABLE || '';
const homepage = process.env.NUBILO_HOMEPAGE || '';
const pageFiles = ['index.html', 'nubilo_page.js', 'nubilo_screen.js', 'nubilo_constants.js', 'nubilo.js', 'nubilo.wasm'];
const exampleConfig = join(webDir, 'Nubilo_Config.txt');

const chromium = findChromium();
if (!chromium) {
  console.log('SKIP: chromium is not installed (scripts/install-deps web installs it)');
  process.exit(77);
}
if (!pageFiles.every((f) => existsSync(join(webDir, f)))) {
  const message = `the web build is missing in ${webDir}: run make web`;
  if (process.env.CI) {
    console.error('FAIL: ' + message);
    process.exit(1);
  }
  console.log('SKIP: ' + message);
  process.exit(77);
}

// A bound on the whole group, below ctest's, so that the browsers are ended by this process.
setTimeout(() => {
  console.error(`FAIL: the ${group} group did not finish in 240 s`);
  process.exit(1);
}, 240000).unref();

const scratchRoot = process.env.NUBILO_SCRATCH || tmpdir();
mkdirSync(scratchRoot, { recursive: true });
const scratch = mkdtempSync(join(scratchRoot, `browser-${group}-`));

// A folder served as the page's: the build's files, and the configuration file given (none: null).
function pageFolder(name, config) {
  const dir = join(scratch, name);
  mkdirSync(dir, { recursive: true });
  for (const f of readdirSync(webDir)) {
    if (f !== 'Nubilo_Config.txt' && !f.startsWith('Nubilo_Config.txt.')) copyFileSync(join(webDir, f), join(dir, f));
  }
  if (config !== null) writeFileSync(join(dir, 'Nubilo_Config.txt'), config);
  return dir;
}

let browser = null;
let server = null;
let base = '';
async function startBrowser(folder, size) {
  server = await serveFolder(folder);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await Browser.launch(chromium, { scratch, ...size });
}
async function stopBrowser() {
  if (browser) await browser.close();
  if (server) await new Promise((done) => server.close(done));
  browser = null;
  server = null;
}

const ended = "document.title === 'Nubilo: ended'";
const outputsOf = `Object.fromEntries(Array.from(document.querySelectorAll('#outputs a')).map((a) => [a.getAttribute('download'), a.href]))`;
// The bytes behind a download link of the page.
async function download(href) {
  const text = await browser.evaluate(`fetch(${JSON.stringify(href)}).then((r) => r.arrayBuffer()).then((b) => {
    const bytes = new Uint8Array(b); let s = ''; for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s); })`);
  return Buffer.from(text, 'base64');
}
const displayIs = (w, h) => `document.getElementById('screen').dataset.display === '${w}x${h}'`;

// The display as the screen shows it, read from a screenshot: the canvas's box, its scale (device
// pixels a cell) and the device pixels, as { width, height, rgb }.
async function screenShot() {
  const box = await browser.evaluate(`(() => { const c = document.getElementById('screen'); const r = c.getBoundingClientRect();
    return { left: r.left, top: r.top, width: r.width, height: r.height, scale: Number(c.dataset.scale), display: c.dataset.display }; })()`);
  const { data } = await browser.send('Page.captureScreenshot',
                                      { format: 'png', clip: { x: box.left, y: box.top, width: box.width, height: box.height, scale: 1 } });
  return { box, image: readPng(Buffer.from(data, 'base64')) };
}
// The colour of display cell (x, y) in a screenshot, as "r,g,b", read at the cell's centre.
function cellColour({ box, image }, x, y) {
  const [w, h] = box.display.split('x').map(Number);
  const px = Math.min(image.width - 1, Math.floor((x + 0.5) * image.width / w));
  const py = Math.min(image.height - 1, Math.floor((y + 0.5) * image.height / h));
  const i = (py * image.width + px) * 3;
  return `${image.rgb[i]},${image.rgb[i + 1]},${image.rgb[i + 2]}`;
}

// The native program, headless, in its own folder beside a copy of the configuration file.
function runNative(dir, environment) {
  mkdirSync(dir, { recursive: true });
  const copy = join(dir, 'nubilo');
  copyFileSync(executable, copy);
  spawnSync('chmod', ['755', copy]);
  copyFileSync(exampleConfig, join(dir, 'Nubilo_Config.txt'));
  const runtime = join(dir, 'runtime');
  mkdirSync(runtime, { mode: 0o700 });
  const result = spawnSync(copy, [], {
    cwd: dir, timeout: 120000, encoding: 'utf8',
    env: { PATH: process.env.PATH, XDG_RUNTIME_DIR: runtime, NUBILO_DEVICE: 'headless', ...environment },
  });
  assert.equal(result.status, 0, `native run failed: ${result.stderr}`);
  return result;
}

// Pen strokes, a screenshot and a capture, then a tap on the exit button. Where the display is
// hardly wider than the button, the strokes keep to the columns left of it.
function strokeScript(width, height) {
  const free = width > 32 ? width - 1 : Math.max(0, width - 17);
  const at = (fx, fy) => `${Math.floor(free * fx)} ${Math.floor((height - 1) * fy)}`;
  const lines = ['wait 12', `down ${at(0.2, 0.5)}`];
  for (let i = 1; i <= 8; ++i) lines.push('wait 2', `move ${at(0.2 + 0.07 * i, 0.5 + 0.04 * i)}`);
  lines.push(`up ${at(0.76, 0.82)}`, 'wait 15', `down ${at(0.5, 0.25)}`, 'wait 20', `up ${at(0.5, 0.25)}`, 'wait 25',
             'screenshot shot.png', 'capture shot.tga', `down ${width > 8 ? width - 8 : width - 1} ${height > 8 ? 8 : height - 1}`);
  return lines.join('\n') + '\n';
}

if (group === 'same-frame') {
  test('the browser run of a script gives the native run\'s frame and report, in the worker and on the page', async (t) => {
    const folder = pageFolder('page', readFileSync(exampleConfig));
    await startBrowser(folder);
    t.after(stopBrowser);
    // Where the program runs: a worker where the browser has one and OffscreenCanvas, else the
    // page (a browser without them is played by taking them away before the page's scripts run).
    const without = (names) => names.map((n) => `delete ${n};`).join(' ');
    const cases = [
      [240, 320, '', null, 'worker'], [17, 5, '', null, 'worker'], [640, 480, '', null, 'worker'],
      [240, 320, '&worker=0', null, 'page'],
      [240, 320, '', without(['HTMLCanvasElement.prototype.transferControlToOffscreen', 'self.OffscreenCanvas']), 'page'],
      [17, 5, '', without(['self.Worker']), 'page'],
    ];
    for (const [width, height, asked, takenAway, thread] of cases) {
      const name = `strokes-${width}x${height}.txt`;
      const nativeDir = join(scratch, `native-${width}x${height}`);
      if (!existsSync(nativeDir)) {
        writeFileSync(join(folder, name), strokeScript(width, height));
        mkdirSync(nativeDir, { recursive: true });
        copyFileSync(join(folder, name), join(nativeDir, name));
        runNative(nativeDir, { NUBILO_SCREEN: `${width}x${height}`, NUBILO_INPUT: name });
      }

      const script = takenAway === null ? null
        : (await browser.send('Page.addScriptToEvaluateOnNewDocument', { source: takenAway })).identifier;
      await browser.open(`${base}?screen=${width}x${height}&clock=virtual&input=${name}${asked}`);
      await browser.waitFor(ended, 60000);
      if (script !== null) await browser.send('Page.removeScriptToEvaluateOnNewDocument', { identifier: script });
      const page = await browser.evaluate(`({ code: document.body.dataset.exitCode, report: document.getElementById('run-info').textContent,
                                              outputs: ${outputsOf}, thread: document.getElementById('screen').dataset.thread })`);
      const label = `${width}x${height}${asked}${takenAway ? ' ' + takenAway : ''}`;
      assert.equal(page.thread, thread, label);
      assert.equal(page.code, '0', label);
      assert.ok(page.outputs['shot.png'] && page.outputs['shot.tga'], `${label}: outputs ${Object.keys(page.outputs)}`);
      const webShot = readPng(await download(page.outputs['shot.png']));
      const nativeShot = readPng(readFileSync(join(nativeDir, 'shot.png')));
      assert.deepEqual([webShot.width, webShot.height], [width, height], label);
      assert.ok(webShot.rgb.equals(nativeShot.rgb), `${label}: the browser's frame differs from the native one`);
      assert.ok((await download(page.outputs['shot.tga'])).equals(readFileSync(join(nativeDir, 'shot.tga'))), `${label}: capture`);
      // The virtual clock makes even the measured times the same.
      assert.equal(page.report, readFileSync(join(nativeDir, 'RunInfo.txt'), 'utf8'), `${label}: RunInfo.txt`);
    }
  });
}

// The colours of the 5x5 display pixels around (x, y) on the screen, as "r,g,b" texts.
async function blockAt(x, y) {
  const shot = await screenShot();
  const out = [];
  for (let dy = -2; dy <= 2; ++dy) for (let dx = -2; dx <= 2; ++dx) out.push(cellColour(shot, x + dx, y + dy));
  return out;
}
// Heat far above a particle's under the pen shows as one colour over the whole block, not black.
const penColour = (block) => (block.every((c) => c === block[12]) && block[12] !== '0,0,0' ? block[12] : null);

// Polls check until it gives a truthy value; a busy machine runs fewer steps in a given time.
async function eventually(check, timeoutMs, what) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    assert.ok(Date.now() < until, what);
    await new Promise((r) => setTimeout(r, 50));
  }
}

if (group === 'pointer') {
  test('mouse and touch draw heat, F12 and the button save a PNG and a TGA, the exit button ends the run', async (t) => {
    await startBrowser(pageFolder('page', readFileSync(exampleConfig)), { width: 800, height: 900 });
    t.after(stopBrowser);
    await browser.open(`${base}?screen=240x320&zoom=2`);
    await browser.waitFor(displayIs(240, 320), 30000);
    const box = await browser.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                                  return { left: r.left, top: r.top, width: r.width }; })()`);
    assert.equal(box.width, 480, 'zoom 2: twice the display in CSS pixels');
    const client = (x, y) => [box.left + x * 2 + 1, box.top + y * 2 + 1];
    const settle = (ms) => new Promise((r) => setTimeout(r, ms));

    // A mouse stroke: heat under the pen, held long enough for some steps.
    await browser.mouse('mousePressed', ...client(40, 200));
    for (let x = 40; x <= 60; x += 4) {
      await browser.mouse('mouseMoved', ...client(x, 200));
      await settle(30);
    }
    const hot = await eventually(async () => penColour(await blockAt(60, 200)), 10000, 'hot under the held mouse');
    await browser.mouse('mouseReleased', ...client(60, 200));

    // The first touch is the pen; a second finger at the same time draws nothing.
    await browser.touch('touchStart', [client(180, 120)]);
    await browser.touch('touchMove', [client(180, 120), client(120, 60)]);
    await eventually(async () => penColour(await blockAt(180, 120)) === hot, 10000, 'hot under the first touch');
    assert.notEqual(penColour(await blockAt(120, 60)), hot, 'not under the second touch');
    await browser.touch('touchEnd', []);
    assert.equal(await browser.evaluate('window.scrollY'), 0, 'touch does not scroll the page');

    // F12 saves a capture: the TGA and a PNG of the same frame, offered as downloads.
    await browser.key('rawKeyDown', 'F12', 'F12', 0, 123);
    await browser.key('keyUp', 'F12', 'F12', 0, 123);
    await browser.waitFor(`(${outputsOf})['Nubilo_0000.png'] !== undefined`, 10000);
    let links = await browser.evaluate(outputsOf);
    const tga = await download(links['Nubilo_0000.tga']);
    const png = readPng(await download(links['Nubilo_0000.png']));
    assert.deepEqual([png.width, png.height], [240, 320]);
    // The TGA's bottom-up rows of blue, green, red against the PNG's: the same picture.
    let worst = 0;
    for (let y = 0; y < 320; ++y) {
      for (let x = 0; x < 240; ++x) {
        const t0 = 18 + ((319 - y) * 240 + x) * 3, p0 = (y * 240 + x) * 3;
        for (let c = 0; c < 3; ++c) worst = Math.max(worst, Math.abs(tga[t0 + 2 - c] - png.rgb[p0 + c]));
      }
    }
    assert.equal(worst, 0, `the PNG is not the captured frame (a channel differs by ${worst})`);
    // Compressed: far below the 3 bytes a pixel of the TGA.
    assert.ok((await download(links['Nubilo_0000.png'])).length < tga.length / 4, 'PNG not compressed');
    // So does the page's button, under the next free name.
    const button = await browser.evaluate(`(() => { const r = document.getElementById('capture').getBoundingClientRect();
                                                     return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await browser.mouse('mousePressed', ...button);
    await browser.mouse('mouseReleased', ...button);
    await browser.waitFor(`(${outputsOf})['Nubilo_0001.png'] !== undefined && (${outputsOf})['Nubilo_0001.tga'] !== undefined`, 10000);

    // A tap on the exit button: the about dialog, then after OK the report.
    await browser.mouse('mousePressed', ...client(232, 8));
    await browser.mouse('mouseReleased', ...client(232, 8));
    await browser.waitFor("document.getElementById('message').open", 10000);
    const about = await browser.evaluate(`[document.getElementById('message-caption').textContent,
                                           document.getElementById('message-text').textContent]`);
    assert.match(about[0], /^Nubilo ver \d+, \d+, \d+, \d+$/);
    assert.ok(about[1].includes(homepage), `about text: ${about[1]}`);
    assert.equal(await browser.evaluate("document.getElementById('report').hidden"), true, 'no report before OK');
    const ok = await browser.evaluate(`(() => { const r = document.getElementById('message-ok').getBoundingClientRect();
                                                 return [r.left + r.width / 2, r.top + r.height / 2, r.width, r.height]; })()`);
    assert.ok(ok[2] >= 44 && ok[3] >= 44, `OK is ${ok[2]}x${ok[3]} CSS pixels`);
    await browser.mouse('mousePressed', ok[0], ok[1]);
    await browser.mouse('mouseReleased', ok[0], ok[1]);
    await browser.waitFor(ended, 10000);
    const report = await browser.evaluate("document.getElementById('run-info').textContent");
    assert.match(report, /== Run info ==[\s\S]*Width {6}: 240\r?\nHeight {5}: 320/);
    assert.equal((await download(await browser.evaluate("document.getElementById('run-info-link').href"))).toString(), report);
  });
}

if (group === 'tap') {
  test('a tap on the exit button of any length ends the run; keypad Enter is Return', async (t) => {
    await startBrowser(pageFolder('page', readFileSync(exampleConfig)), { width: 800, height: 900 });
    t.after(stopBrowser);
    for (const hold of [0, 10, 100]) {
      await browser.open(`${base}?screen=240x320&zoom=2`);
      await browser.waitFor(displayIs(240, 320), 30000);
      const box = await browser.evaluate(`(() => { const r = document.getElementById('screen').getBoundingClientRect();
                                                    return { left: r.left, top: r.top }; })()`);
      const at = [box.left + 232 * 2 + 1, box.top + 8 * 2 + 1];
      await browser.mouse('mousePressed', ...at);
      if (hold > 0) await new Promise((r) => setTimeout(r, hold));
      await browser.mouse('mouseReleased', ...at);
      await browser.waitFor("document.getElementById('message').open", 10000);
    }
    const keys = await browser.evaluate('[NubiloBuild.keyCodes.NumpadEnter, NubiloBuild.keyCodes.Enter, NubiloBuild.keyCodes.Numpad7]');
    assert.deepEqual(keys, [13, 13, 55], 'keypad Enter is Return and the keypad digits are the digits');
  });
}

if (group === 'run') {
  const stepsRun = "Number(document.getElementById('stats').dataset.steps)";
  const settle = (ms) => new Promise((r) => setTimeout(r, ms));

  test('the end of a run shows the report over the last frame, and Run again runs and ends the same way', async (t) => {
    await startBrowser(pageFolder('page-again', readFileSync(exampleConfig)), { width: 800, height: 900 });
    t.after(stopBrowser);
    await browser.open(`${base}?screen=120x90&zoom=2&stats=1`);
    await browser.waitFor(displayIs(120, 90), 30000);
    assert.equal(await browser.evaluate("document.getElementById('screen').getAttribute('aria-label')"), 'Nubilo');
    for (const round of [1, 2]) {
      await browser.waitFor(`${stepsRun} > 10`, 20000);
      assert.equal(await browser.evaluate("document.getElementById('capture').disabled"), false, `round ${round}: capture`);
      const { box } = await screenShot();
      const [x, y] = [box.left + (120 - 8) * 2 + 1, box.top + 8 * 2 + 1];
      await browser.mouse('mousePressed', x, y);
      await browser.mouse('mouseReleased', x, y);
      await browser.waitFor("document.getElementById('message').open", 10000);
      await browser.evaluate("document.getElementById('message-ok').click()");
      await browser.waitFor(ended, 10000);
      const page = await browser.evaluate(`(() => { const r = document.getElementById('report'); const b = r.getBoundingClientRect();
        return { report: document.getElementById('run-info').textContent, capture: document.getElementById('capture').disabled,
                 again: document.getElementById('run-again').disabled, inView: b.top >= 0 && b.bottom <= innerHeight && b.width > 0,
                 scrolled: document.scrollingElement.scrollTop, code: document.body.dataset.exitCode }; })()`);
      assert.match(page.report, /Num Frames : \d+[\s\S]*Width {6}: 120/, `round ${round}`);
      assert.ok(page.inView, `round ${round}: the report is in view`);
      assert.deepEqual([page.capture, page.again, page.scrolled, page.code], [true, false, 0, '0'], `round ${round}`);
      if (round === 1) {
        await browser.evaluate("document.getElementById('run-again').click()");
        await browser.waitFor("document.title === 'Nubilo' && document.getElementById('report').hidden", 10000);
      }
    }
  });

  test('stats=1 shows steps and frames a second and counts the steps', async (t) => {
    await startBrowser(pageFolder('page-stats', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    await browser.open(base);
    assert.equal(await browser.evaluate("document.getElementById('stats').hidden"), true, 'no stats unless asked');
    await browser.open(`${base}?screen=64x48&stats=1`);
    await browser.waitFor(`${stepsRun} > 0`, 30000);
    const first = await browser.evaluate(stepsRun);
    await browser.waitFor(`${stepsRun} > ${first + 5}`, 10000);
    // A reading taken over a second before the first step says 0: wait for one over a second of steps.
    const text = await browser.waitFor("/^[1-9]\\d* steps\\/s · [1-9]\\d* frames\\/s$/.test(document.getElementById('stats').textContent) && document.getElementById('stats').textContent", 10000);
    const [steps, frames] = text.match(/\d+/g).map(Number);
    assert.ok(steps > 0 && frames > 0, text);
  });

  test('a page blurred but visible keeps animating; hidden it stops, and shown again it does not catch up in a burst', async (t) => {
    await startBrowser(pageFolder('page-focus', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    await browser.open(`${base}?screen=64x48&stats=1`);
    await browser.waitFor(`${stepsRun} > 5`, 30000);
    // Out of focus (another window in front), still on screen.
    await browser.send('Emulation.setFocusEmulationEnabled', { enabled: false });
    await browser.evaluate("window.dispatchEvent(new Event('blur'))");
    const picture = async () => (await screenShot()).image.rgb.toString('base64');
    const before = [await browser.evaluate(stepsRun), await picture()];
    await eventually(async () => await browser.evaluate(stepsRun) > before[0] + 3, 5000, 'steps go on while blurred');
    await eventually(async () => (await picture()) !== before[1], 5000, 'the picture changes while blurred');

    // Another tab in front hides the page: no steps while hidden.
    const { targetInfos } = await browser.send('Target.getTargets', {}, null);
    const page = targetInfos.find((info) => info.type === 'page').targetId;
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' }, null);
    await browser.send('Target.activateTarget', { targetId }, null);
    await browser.waitFor("document.visibilityState === 'hidden'", 10000);
    await settle(300);
    const hidden = await browser.evaluate(stepsRun);
    await settle(8000);
    // Shown again: the steps from then on keep to about 30 a second (the effect's pace) plus at
    // most one second's catch-up, however long the page was hidden. The bound leaves a loaded
    // machine two seconds of lag besides; a burst would make up all eight hidden seconds.
    await browser.send('Target.closeTarget', { targetId }, null);
    await browser.send('Target.activateTarget', { targetId: page }, null);
    const shown = await browser.evaluate(`new Promise((done) => { const look = () => document.visibilityState === 'visible'
      ? done({ steps: ${stepsRun}, at: performance.now() }) : setTimeout(look, 5); look(); })`);
    // (About a hundred at the effect's pace; the deactivation itself may come a pass or two late.)
    assert.ok(shown.steps - hidden <= 10, `${shown.steps - hidden} steps while hidden`);
    await settle(2000);
    const after = await browser.evaluate(`({ steps: ${stepsRun}, at: performance.now() })`);
    const seconds = (after.at - shown.at) / 1000;
    const ran = after.steps - shown.steps;
    assert.ok(ran > 10, `drawing resumes when shown (${ran} steps)`);
    assert.ok(ran <= 30 * (seconds + 3) + 10, `${ran} steps in ${seconds.toFixed(2)} s after showing: a burst`);

    // Ctrl+Q closes, through the about box.
    await browser.key('rawKeyDown', 'ControlLeft', 'Control', 2, 17);
    await browser.key('rawKeyDown', 'KeyQ', 'q', 2, 81);
    await browser.key('keyUp', 'KeyQ', 'q', 2, 81);
    await browser.key('keyUp', 'ControlLeft', 'Control', 0, 17);
    await browser.waitFor("document.getElementById('message').open", 10000);
    await browser.evaluate("document.getElementById('message').close()");
    await browser.waitFor(ended, 10000);
  });
}

if (group === 'layout') {
  const stepsRun = "Number(document.getElementById('stats').dataset.steps)";
  const settle = (ms) => new Promise((r) => setTimeout(r, ms));
  const layout = `(() => { const c = document.getElementById('screen'); const r = c.getBoundingClientRect();
    const s = document.getElementById('stage').getBoundingClientRect();
    const [backWidth, backHeight] = c.dataset.back.split('x').map(Number);  // a worker's canvas keeps its own size
    return { display: c.dataset.display, scale: Number(c.dataset.scale), backWidth, backHeight,
             left: r.left - s.left, top: r.top - s.top, cssWidth: r.width, cssHeight: r.height, stageWidth: s.width,
             stageHeight: s.height, dpr: window.devicePixelRatio, scroll: document.scrollingElement.scrollHeight - innerHeight }; })()`;
  const metrics = (width, height, deviceScaleFactor, mobile = false) =>
    browser.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor, mobile });
  // Centred, inside the stage, at whole device pixels.
  const assertPlaced = (l, what) => {
    assert.ok(l.left >= 0 && l.top >= 0 && l.left + l.cssWidth <= l.stageWidth + 0.01 && l.top + l.cssHeight <= l.stageHeight + 0.01,
              `${what}: ${JSON.stringify(l)}`);
    assert.ok(Math.abs((l.stageWidth - l.cssWidth) / 2 - l.left) <= 1 && Math.abs((l.stageHeight - l.cssHeight) / 2 - l.top) <= 1,
              `${what}: not centred ${JSON.stringify(l)}`);
    assert.equal(l.scroll, 0, `${what}: the page scrolls`);
  };

  test('a display the page chose follows the viewport once a resize settles, in whole cells', async (t) => {
    await startBrowser(pageFolder('page-fit', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    // A phone upright: the default display at two CSS pixels a cell.
    await metrics(390, 812, 3, true);
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await browser.open(`${base}?stats=1`);
    await browser.waitFor("document.getElementById('screen').dataset.display", 30000);
    let l = await browser.evaluate(layout);
    assert.equal(l.display, `${Math.floor(390 * 3 / 6)}x${Math.floor(l.stageHeight * 3 / 6)}`);
    assert.equal(l.scale, 6);
    assertPlaced(l, 'upright');
    // Turned, then a small window, then a large one: each time, once settled, a new run at the
    // display the area holds, filling it in whole cells.
    for (const [width, height, dpr, mobile, cssPerCell] of [[844, 390, 3, true, 2], [300, 200, 1, false, 1], [1000, 700, 1, false, 1]]) {
      await metrics(width, height, dpr, mobile);
      await browser.send('Emulation.setTouchEmulationEnabled', { enabled: mobile, maxTouchPoints: 5 });
      const what = `${width}x${height} at ${dpr}`;
      await browser.waitFor(`(() => { const s = document.getElementById('stage'); const c = document.getElementById('screen');
        const px = Math.round(${cssPerCell} * devicePixelRatio);
        return c.dataset.display === Math.floor(s.clientWidth * devicePixelRatio / px) + 'x' + Math.floor(s.clientHeight * devicePixelRatio / px); })()`, 15000)
        .catch((e) => { throw new Error(`${what}: ${e.message}`); });
      l = await browser.evaluate(layout);
      assert.equal(l.scale, Math.round(cssPerCell * dpr), what);
      assert.deepEqual([l.backWidth, l.backHeight], l.display.split('x').map((n) => Number(n) * l.scale), what);
      assertPlaced(l, what);
      await browser.waitFor(`${stepsRun} > 3`, 15000);
    }
    assert.equal(await browser.evaluate("document.getElementById('report').hidden"), true, 'no report for a restart');
    // A 4K screen: a zoom that keeps the display within the cell bound.
    await metrics(3840, 2160, 1);
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: false });
    await browser.open(base);
    await browser.waitFor("document.getElementById('screen').dataset.display", 30000);
    l = await browser.evaluate(layout);
    assert.equal(l.display, `1920x${Math.floor(l.stageHeight / 2)}`);
    assert.equal(l.scale, 2);
  });

  test('a display given by screen= keeps its size on resize and rotation: whole cells, centred', async (t) => {
    await startBrowser(pageFolder('page-keep', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    const [w, h] = [160, 120];
    await metrics(390, 812, 3, true);
    await browser.open(`${base}?screen=${w}x${h}&stats=1`);
    await browser.waitFor(displayIs(w, h), 30000);
    let l = await browser.evaluate(layout);
    assert.equal(l.scale, Math.floor(390 * 3 / w));
    assertPlaced(l, 'upright');
    // Turned: the largest whole scale that fits, centred.
    await metrics(844, 390, 3, true);
    const fits = `Math.floor(Math.min(844 * 3 / ${w}, Math.floor(document.getElementById('stage').clientHeight * 3) / ${h}))`;
    await browser.waitFor(`Number(document.getElementById('screen').dataset.scale) === ${fits}`, 5000);
    l = await browser.evaluate(layout);
    assert.deepEqual([l.display, l.backWidth, l.backHeight], [`${w}x${h}`, w * l.scale, h * l.scale]);
    assertPlaced(l, 'turned');
    // A window smaller than the display: one device pixel a cell, centred, its edges out of view,
    // and still the same run after the resize has settled.
    await metrics(120, 100, 1);
    await browser.waitFor(`document.getElementById('screen').dataset.scale === '1'`, 5000);
    const before = await browser.evaluate(stepsRun);
    await settle(1500);
    l = await browser.evaluate(layout);
    assert.deepEqual([l.display, l.backWidth, l.backHeight, l.cssWidth, l.cssHeight], [`${w}x${h}`, w, h, w, h]);
    assert.ok(Math.abs((l.stageWidth - w) / 2 - l.left) <= 1 && Math.abs((l.stageHeight - h) / 2 - l.top) <= 1, JSON.stringify(l));
    assert.equal(l.scroll, 0, 'the page scrolls');
    assert.ok(await browser.evaluate(stepsRun) > before, 'the run went on');
  });

  test('cells are whole device pixels at device-pixel ratios 1, 1.5 and 3', async (t) => {
    const folder = pageFolder('page-dpr', readFileSync(exampleConfig));
    writeFileSync(join(folder, 'strokes.txt'), strokeScript(60, 40));
    await startBrowser(folder);
    t.after(stopBrowser);
    for (const [dpr, zoom, renderer] of [[1, 3, '2d'], [1.5, 3, '2d'], [3, 1, '2d'], [1, 3, 'webgl'], [1.5, 3, 'webgl'], [3, 1, 'webgl']]) {
      await metrics(700, 500, dpr);
      await browser.open(`${base}?screen=60x40&zoom=${zoom}&clock=virtual&input=strokes.txt&screenshot=end.png&renderer=${renderer}`);
      await browser.waitFor(ended, 30000);
      // The report aside, the screen as the last frame left it.
      await browser.evaluate("document.getElementById('report').hidden = true");
      const frame = readPng(await download((await browser.evaluate(outputsOf))['end.png']));
      const l = await browser.evaluate(layout);
      const scale = Math.max(1, Math.round(zoom * dpr));
      assert.equal(l.scale, scale, `ratio ${dpr}, ${renderer}`);
      assertPlaced(l, `ratio ${dpr}, ${renderer}`);
      const { image } = await screenShot();
      assert.deepEqual([image.width, image.height], [60 * scale, 40 * scale], `ratio ${dpr}, ${renderer}: device pixels`);
      // Every device pixel of a cell has the cell's colour in the last frame.
      let wrong = 0;
      for (let y = 0; y < image.height; ++y) {
        for (let x = 0; x < image.width; ++x) {
          const i = (y * image.width + x) * 3, j = (Math.floor(y / scale) * 60 + Math.floor(x / scale)) * 3;
          if (image.rgb[i] !== frame.rgb[j] || image.rgb[i + 1] !== frame.rgb[j + 1] || image.rgb[i + 2] !== frame.rgb[j + 2]) ++wrong;
        }
      }
      assert.equal(wrong, 0, `ratio ${dpr}, ${renderer}: ${wrong} device pixels off their cell's colour`);
    }
  });
}

if (group === 'install') {
  const settle = (ms) => new Promise((r) => setTimeout(r, ms));
  const finishWeb = resolve(dirname(fileURLToPath(import.meta.url)), '../../scripts/finish-web.mjs');
  const workerTemplate = resolve(dirname(fileURLToPath(import.meta.url)), '../../web/service_worker.js');

  test('the build\'s files go out precompressed to a browser that takes them', async (t) => {
    const folder = pageFolder('page-packed', readFileSync(exampleConfig));
    await startBrowser(folder);
    t.after(stopBrowser);
    const responses = new Map();
    const sizes = new Map();
    browser.listeners.push((m) => {
      if (m.method === 'Network.responseReceived') responses.set(m.params.requestId, m.params.response);
      if (m.method === 'Network.loadingFinished') sizes.set(m.params.requestId, m.params.encodedDataLength);
    });
    await browser.send('Network.enable');
    await browser.send('Network.setCacheDisabled', { cacheDisabled: true });
    await browser.open(`${base}?screen=64x48`);
    await browser.waitFor(displayIs(64, 48), 30000);
    await settle(300);
    for (const name of ['index.html', 'nubilo.wasm', 'nubilo_page.js', 'nubilo_program.js']) {
      const entry = [...responses.entries()].find(([, r]) => new URL(r.url).pathname === (name === 'index.html' ? '/' : '/' + name));
      assert.ok(entry, `${name} was not fetched`);
      const [id, response] = entry;
      const headers = Object.fromEntries(Object.entries(response.headers).map(([k, v]) => [k.toLowerCase(), v]));
      assert.equal(headers['content-encoding'], 'br', name);
      assert.ok(sizes.get(id) < statSync(join(folder, name)).size * 0.6, `${name}: ${sizes.get(id)} bytes on the wire`);
    }
    // What the worker loads (its requests are not the page's) goes out the same way.
    const port = server.address().port;
    for (const name of ['nubilo_worker.js', 'nubilo.js']) {
      const packed = await fetch(`http://127.0.0.1:${port}/${name}`, { headers: { 'Accept-Encoding': 'br' } });
      assert.equal(packed.headers.get('content-encoding'), 'br', name);
    }
    // A browser that takes no encoding gets the file itself; a stale copy is never sent.
    const plain = await fetch(`http://127.0.0.1:${port}/nubilo.wasm`, { headers: { 'Accept-Encoding': 'identity' } });
    assert.equal(plain.headers.get('content-encoding'), null);
    assert.equal((await plain.arrayBuffer()).byteLength, statSync(join(folder, 'nubilo.wasm')).size);
    writeFileSync(join(folder, 'index.html'), readFileSync(join(folder, 'index.html')));
    const fresh = await fetch(`http://127.0.0.1:${port}/index.html`, { headers: { 'Accept-Encoding': 'br, gzip' } });
    assert.equal(fresh.headers.get('content-encoding'), null, 'a copy older than its file');
  });

  test('a reload without network starts and runs from the service worker; a new build replaces the cached one', async (t) => {
    const folder = pageFolder('page-offline', readFileSync(exampleConfig));
    await startBrowser(folder);
    t.after(stopBrowser);
    const port = server.address().port;
    const url = `${base}?screen=64x48&stats=1`;
    await browser.open(url);
    await browser.waitFor('navigator.serviceWorker.controller !== null', 30000);
    const firstCaches = await browser.evaluate('caches.keys()');
    assert.equal(firstCaches.length, 1, String(firstCaches));
    await new Promise((done) => server.close(done));
    server = null;
    await browser.open(url);
    await browser.waitFor("Number(document.getElementById('stats').dataset.steps) > 10", 30000);
    assert.equal(await browser.evaluate("document.getElementById('screen').dataset.display"), '64x48');

    // make web again, with a changed page: the next visit installs it and drops the old cache.
    writeFileSync(join(folder, 'nubilo_page.js'), readFileSync(join(folder, 'nubilo_page.js'), 'utf8') + '\n// changed\n');
    const finished = spawnSync(process.execPath, [finishWeb, folder, workerTemplate], { encoding: 'utf8', timeout: 60000 });
    assert.equal(finished.status, 0, finished.stderr);
    server = await serveFolder(folder, port);
    await browser.open(url);
    await browser.waitFor(`caches.keys().then((k) => k.length === 1 && k[0] !== ${JSON.stringify(firstCaches[0])})`, 60000)
      .catch(async (e) => {
        const state = await browser.evaluate(`Promise.all([caches.keys(), navigator.serviceWorker.getRegistration()
          .then((r) => r && [r.active && r.active.state, r.installing && r.installing.state, r.waiting && r.waiting.state])])`);
        throw new Error(`${e.message}\nworker: ${JSON.stringify(state)}`);
      });
    await browser.waitFor("Number(document.getElementById('stats').dataset.steps) > 5", 30000);
  });

  // The service worker's state as the page sees it: its caches' names and the files in each.
  const cachedFiles = `caches.keys().then((keys) => Promise.all(keys.map((k) => caches.open(k).then((c) => c.keys())
    .then((requests) => [k, requests.map((r) => new URL(r.url).pathname).sort()]))))`;

  test('without the optional configuration file the worker still installs, and offline the page runs', async (t) => {
    await startBrowser(pageFolder('page-no-config', null));
    t.after(stopBrowser);
    const url = `${base}?screen=64x48&stats=1`;
    await browser.open(url);
    await browser.waitFor('navigator.serviceWorker.controller !== null', 30000);
    const cached = await browser.evaluate(cachedFiles);
    assert.equal(cached.length, 1, JSON.stringify(cached));
    for (const name of ['/', '/nubilo.wasm', '/nubilo.js', '/nubilo_page.js', '/Nubilo_Config.txt']) {
      assert.ok(cached[0][1].includes(name), `${name} not cached: ${cached[0][1]}`);
    }
    await new Promise((done) => server.close(done));
    server = null;
    await browser.open(url);
    await browser.waitFor("Number(document.getElementById('stats').dataset.steps) > 10", 30000);
    // Offline, the configuration file is missing as it was when the worker cached the page.
    assert.equal(await browser.evaluate("fetch('Nubilo_Config.txt').then((r) => r.status)"), 404);
  });

  test('a file that is not the build\'s fails the install: nothing is cached and the page says so', async (t) => {
    const folder = pageFolder('page-mismatch', readFileSync(exampleConfig));
    writeFileSync(join(folder, 'nubilo_screen.js'), readFileSync(join(folder, 'nubilo_screen.js'), 'utf8') + '\n// another build\n');
    for (const suffix of ['.br', '.gz']) rmSync(join(folder, 'nubilo_screen.js' + suffix), { force: true });
    await startBrowser(folder);
    t.after(stopBrowser);
    await browser.open(`${base}?screen=64x48&stats=1`);
    const said = await browser.waitFor("!document.getElementById('offline').hidden && document.getElementById('offline').textContent", 30000);
    assert.match(said, /^Offline use is not ready: nubilo_screen\.js is not this build's/);
    assert.deepEqual(await browser.evaluate('caches.keys()'), []);
    assert.equal(await browser.evaluate('navigator.serviceWorker.controller'), null);
    // The page itself runs.
    await browser.waitFor("Number(document.getElementById('stats').dataset.steps) > 5", 30000);
  });

  test('a new build whose script request is dropped is never run with the cached build\'s script', async (t) => {
    const folder = pageFolder('page-builds', readFileSync(exampleConfig));
    // Each build's screen script says which build it is.
    const mark = (which) => {
      writeFileSync(join(folder, 'nubilo_screen.js'), readFileSync(join(webDir, 'nubilo_screen.js'), 'utf8') +
                    `\nself.nubiloTestBuild = '${which}';\n`);
      writeFileSync(join(folder, 'index.html'), readFileSync(join(webDir, 'index.html'), 'utf8')
        .replace('<title>', `<meta name="test-build" content="${which}"><title>`));
      // Copies written within a millisecond of their file would pass for fresh: finish-web writes new ones.
      for (const f of ['nubilo_screen.js', 'index.html']) for (const x of ['.br', '.gz']) rmSync(join(folder, f + x), { force: true });
      const finished = spawnSync(process.execPath, [finishWeb, folder, workerTemplate], { encoding: 'utf8', timeout: 60000 });
      assert.equal(finished.status, 0, finished.stderr);
    };
    mark('A');
    await startBrowser(folder);
    t.after(stopBrowser);
    const url = `${base}?screen=64x48`;
    await browser.open(url);
    await browser.waitFor('navigator.serviceWorker.controller !== null', 30000);
    assert.equal(await browser.evaluate('window.nubiloTestBuild'), 'A');
    // Build B is served, and every request for its screen script is cut off.
    mark('B');
    let dropped = 0;
    server.prependListener('request', (request) => {
      if (new URL(request.url, base).pathname === '/nubilo_screen.js') {
        ++dropped;
        request.socket.destroy();
      }
    });
    await browser.open(url);
    await settle(1000);
    assert.ok(dropped > 0, 'the screen script was asked for');
    assert.equal(await browser.evaluate("document.querySelector('meta[name=test-build]').content"), 'B');
    assert.equal(await browser.evaluate('window.nubiloTestBuild'), undefined, 'build B\'s page ran build A\'s script');
  });

  test('with scripting off the page says it needs JavaScript, and shows no loading or bar', async (t) => {
    await startBrowser(pageFolder('page-noscript', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    await browser.send('Emulation.setScriptExecutionDisabled', { value: true });
    await browser.open(base);
    const { root } = await browser.send('DOM.getDocument', { depth: -1 });
    const shown = async (selector) => {
      const { nodeId } = await browser.send('DOM.querySelector', { nodeId: root.nodeId, selector });
      if (!nodeId) return null;
      try {
        const { model } = await browser.send('DOM.getBoxModel', { nodeId });
        return model.width > 0 && model.height > 0;
      } catch { return false; }  // no box: not displayed
    };
    assert.equal(await shown('#noscript'), true, 'the message is shown');
    assert.equal(await shown('#loading'), false, 'no loading message for ever');
    assert.equal(await shown('#bar'), false, 'no buttons that would do nothing');
    const { nodeId } = await browser.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#noscript' });
    const { outerHTML } = await browser.send('DOM.getOuterHTML', { nodeId });
    assert.match(outerHTML, /JavaScript/);
  });

  test('F12 downloads a PNG of the frame', async (t) => {
    await startBrowser(pageFolder('page-download', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    const downloads = mkdtempSync(join(scratch, 'downloads-'));
    await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads }, null);
    await browser.open(`${base}?screen=80x60&stats=1`);
    await browser.waitFor("Number(document.getElementById('stats').dataset.steps) > 5", 30000);
    await browser.key('rawKeyDown', 'F12', 'F12', 0, 123);
    await browser.key('keyUp', 'F12', 'F12', 0, 123);
    const file = join(downloads, 'Nubilo_0000.png');
    await eventually(() => existsSync(file), 10000, 'Nubilo_0000.png downloaded');
    const png = await eventually(() => { try { return readPng(readFileSync(file)); } catch { return null; } }, 10000, 'a whole PNG');
    assert.deepEqual([png.width, png.height], [80, 60]);
  });
}

if (group === 'configuration') {
  // The exit button's top-left cell is lit in the button's colour.
  const buttonColour = async (width, height) => {
    await browser.waitFor(ended, 60000);
    const shot = readPng(await download((await browser.evaluate(outputsOf))['shot.png']));
    const i = (width - 16) * 3;
    return [shot.rgb[i], shot.rgb[i + 1], shot.rgb[i + 2]];
  };
  const script = 'wait 3\nscreenshot shot.png\n';

  test('a configuration file beside the page sets the exit button\'s colour', async (t) => {
    const folder = pageFolder('page-red', '<nubilo><exit_button r="1" g="0" b="0"/></nubilo>\n');
    writeFileSync(join(folder, 'shot.txt'), script);
    await startBrowser(folder);
    t.after(stopBrowser);
    await browser.open(`${base}?screen=100x80&clock=virtual&input=shot.txt&screenshot=end.png`);
    assert.deepEqual(await buttonColour(100, 80), [255, 0, 0]);
    assert.ok(!browser.console.some((l) => l.includes('File not found')), browser.console.join('\n'));
    const end = readPng(await download((await browser.evaluate(outputsOf))['end.png']));
    assert.deepEqual([end.width, end.height], [100, 80], 'screenshot= is offered too');
    // The screen shows the last frame in the screenshot's colours: as the page chose (headless
    // Chromium has WebGL only in software, where the page takes the 2D canvas), on WebGL, on 2D.
    for (const [renderer, asked] of [[null, ''], ['webgl2', '&renderer=webgl'], ['2d', '&renderer=2d']]) {
      if (asked !== '') {
        await browser.open(`${base}?screen=100x80&clock=virtual&input=shot.txt&screenshot=end.png${asked}`);
        await browser.waitFor(ended, 60000);
      }
      if (renderer !== null) assert.equal(await browser.evaluate("document.getElementById('screen').dataset.renderer"), renderer, asked);
      await browser.evaluate("document.getElementById('report').hidden = true");
      const shot = await screenShot();
      let wrong = 0;
      for (let y = 0; y < 80; ++y) {
        for (let x = 0; x < 100; ++x) {
          const i = (y * 100 + x) * 3;
          if (cellColour(shot, x, y) !== `${end.rgb[i]},${end.rgb[i + 1]},${end.rgb[i + 2]}`) ++wrong;
        }
      }
      assert.equal(wrong, 0, `${renderer}: ${wrong} cells differ from the last frame`);
    }
  });

  test('config= in the address stands for the file, and Copy link puts the settings and the configuration\'s bytes there', async (t) => {
    const folder = pageFolder('page-link', '<!-- the button in red -->\n<nubilo>\n  <exit_button r="1" g="0" b="0"/>\n</nubilo>\n');
    writeFileSync(join(folder, 'shot.txt'), script);
    await startBrowser(folder);
    t.after(stopBrowser);
    await browser.open(`${base}?clock=virtual&input=shot.txt`);
    await browser.waitFor(ended, 60000);
    const display = await browser.evaluate("document.getElementById('screen').dataset.display");
    await browser.evaluate("document.getElementById('copy-link').click()");
    const link = new URL(await browser.waitFor("location.search.includes('configz=') && location.href", 5000));
    assert.equal(link.searchParams.get('screen'), display);
    assert.deepEqual([link.searchParams.get('clock'), link.searchParams.get('input')], ['virtual', 'shot.txt']);
    // The link alone gives the same run, though the file beside the page now says green.
    writeFileSync(join(folder, 'Nubilo_Config.txt'), '<nubilo><exit_button r="0" g="1" b="0"/></nubilo>\n');
    await browser.open(link.href);
    const [w, h] = display.split('x').map(Number);
    assert.deepEqual(await buttonColour(w, h), [255, 0, 0]);
    // config= as typed, then its link.
    await browser.open(`${base}?screen=100x80&clock=virtual&input=shot.txt&config=${encodeURIComponent('<a><exit_button r="0" g="0" b="1"/></a>')}`);
    assert.deepEqual(await buttonColour(100, 80), [0, 0, 255]);
    await browser.evaluate("document.getElementById('copy-link').click()");
    const typed = new URL(await browser.waitFor("location.search.includes('configz=') && location.href", 5000));
    assert.equal(typed.searchParams.get('config'), null);
    await browser.open(typed.href);
    assert.deepEqual(await buttonColour(100, 80), [0, 0, 255]);
  });

  test('a run from Copy link gives the same frame for every fixture configuration, whatever its encoding', async (t) => {
    const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
    const fixtures = [join(root, 'Nubilo_Config.txt')];
    for (const dir of ['fuzz/corpus/config_loader', 'tests/config/data']) {
      for (const name of readdirSync(join(root, dir)).sort()) fixtures.push(join(root, dir, name));
    }
    const utf16 = '<?xml version="1.0" encoding="UTF-16"?>\n<c><particle r="0.2" g="1" b="0.4"/><exit_button r="0" g="1" b="0"/></c>\n';
    const littleEndian = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(utf16, 'utf16le')]);
    const bigEndian = Buffer.from(littleEndian).swap16();
    const configs = [
      ...fixtures.map((path) => [path.slice(root.length + 1), readFileSync(path)]),
      ['UTF-16LE', littleEndian], ['UTF-16BE', bigEndian],
      // A processing instruction holding the start of a comment, a comment after it.
      ['instruction', Buffer.from('<?note <!-- ?>\n<c><particle r="0.3" g="0.9" b="1"/><!-- x --><exit_button r="1" g="0" b="1"/></c>\n')],
    ];
    const folder = pageFolder('page-fixtures', null);
    writeFileSync(join(folder, 'shot.txt'), 'wait 40\nscreenshot shot.png\n');
    await startBrowser(folder);
    t.after(stopBrowser);
    const frame = async (url) => {
      await browser.open(url);
      await browser.waitFor(ended, 60000);
      return readPng(await download((await browser.evaluate(outputsOf))['shot.png'])).rgb;
    };
    const address = `${base}?screen=64x48&clock=virtual&input=shot.txt`;
    const defaults = await frame(address);
    for (const [name, bytes] of configs) {
      writeFileSync(join(folder, 'Nubilo_Config.txt'), bytes);
      const served = await frame(address);
      await browser.evaluate("document.getElementById('copy-link').click()");
      const link = await browser.waitFor("location.search.includes('configz=') && location.href", 5000);
      // The link alone: the file beside the page now holds something else.
      writeFileSync(join(folder, 'Nubilo_Config.txt'), '<c><exit_button r="1" g="1" b="0"/></c>\n');
      assert.ok((await frame(link)).equals(served), `${name}: the run from the link differs`);
      if (name.startsWith('UTF-16')) assert.ok(!served.equals(defaults), `${name}: read as the defaults`);
    }

    // Too long for a link: the bar says so, the link leaves it out, and the file is offered.
    const filler = Array.from({ length: 3000 }, (_, i) => ((i * 2654435761) >>> 0).toString(36)).join(' ');
    const long = Buffer.from(`<c><!-- ${filler} --><exit_button r="0" g="1" b="1"/></c>\n`);
    writeFileSync(join(folder, 'Nubilo_Config.txt'), long);
    await frame(address);
    await browser.evaluate("document.getElementById('copy-link').click()");
    await browser.waitFor("document.getElementById('config-file') !== null", 5000);
    assert.match(await browser.evaluate("document.getElementById('status').textContent"), /too long for a link/);
    const url = await browser.evaluate('location.href');
    assert.ok(!url.includes('configz=') && url.length <= 8000, url.slice(0, 200));
    assert.ok((await download(await browser.evaluate("document.getElementById('config-file').href"))).equals(long));
    // make serve answers the longest link Copy link makes.
    const longest = await browser.evaluate(`fetch('${base}?pad=' + 'a'.repeat(8000 - '${base}?pad='.length)).then((r) => r.status)`);
    assert.equal(longest, 200);
  });

  test('without one the defaults hold and the debug output says so', async (t) => {
    const folder = pageFolder('page-none', null);
    writeFileSync(join(folder, 'shot.txt'), script);
    await startBrowser(folder);
    t.after(stopBrowser);
    await browser.open(`${base}?screen=100x80&clock=virtual&input=shot.txt`);
    assert.deepEqual(await buttonColour(100, 80), [0, 28, 255]);  // RGB565 0x00FF
    assert.ok(browser.console.some((l) => l.trim() === 'File not found Nubilo_Config.txt'), browser.console.join('\n'));
  });

  test('a bad setting in the address stops the start with the desktop\'s message, and nothing else', async (t) => {
    const folder = pageFolder('page-bad', null);
    writeFileSync(join(folder, 'bad.txt'), 'wait 1\njump 3 4\n');
    await startBrowser(folder);
    t.after(stopBrowser);
    for (const [query, message] of [
      ['screen=0x0', 'nubilo: screen=0x0: each side must be 1 to 8192 pixels'],
      ['clock=fast', 'nubilo: clock=fast: must be virtual or real'],
      ['input=missing.txt', 'nubilo: input=missing.txt: cannot read the file: HTTP 404 Not Found'],
      // Only a path of this site: a link must not make a visitor's browser fetch elsewhere.
      ['input=http://other.example/run.txt', 'nubilo: input=http://other.example/run.txt: cannot read the file: only a file of this site is read (a path such as scripts/run.txt)'],
      ['input=//other.example/run.txt', 'nubilo: input=//other.example/run.txt: cannot read the file: only a file of this site is read (a path such as scripts/run.txt)'],
      ['input=data:text/plain,wait%201', 'nubilo: input=data:text/plain,wait 1: cannot read the file: only a file of this site is read (a path such as scripts/run.txt)'],
      ['input=bad.txt', 'nubilo: input: bad.txt:2: unknown command "jump" (wait, down, move, up, key, activate, close, screenshot, capture)'],
      ['screen=240x320%00junk', 'nubilo: screen=240x320\\x00junk: a value may not hold a NUL character'],
      ['screenshot=../../x.png', 'nubilo: screenshot=../../x.png: a file name without folders (no / or \\), e.g. end.png'],
      ['screenshot=a%5Cb.png', 'nubilo: screenshot=a\\b.png: a file name without folders (no / or \\), e.g. end.png'],
      ['configz=not*base64', 'nubilo: configz: not a configuration from Copy link (not base64url)'],
    ]) {
      await browser.open(`${base}?${query}`);
      await browser.waitFor(ended, 30000);
      // Its one message, no report it does not have, and no Run again, which would fail the same way.
      const page = `(() => { const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
        return { error: document.getElementById('error').textContent, title: document.getElementById('report-title').textContent,
                 dialog: document.getElementById('message').open, report: shown('run-info'), link: shown('run-info-link'),
                 outputs: document.querySelectorAll('#outputs a').length, again: document.getElementById('run-again').disabled,
                 code: document.body.dataset.exitCode, pageTitle: document.title }; })()`;
      const expected = { error: message, title: 'Nubilo could not start', dialog: false, report: false, link: false, outputs: 0,
                         again: true, code: '2', pageTitle: 'Nubilo: ended' };
      assert.deepEqual(await browser.evaluate(page), expected, query);
      await browser.evaluate("document.getElementById('run-again').click()");
      await new Promise((r) => setTimeout(r, 300));
      assert.deepEqual(await browser.evaluate(page), expected, `${query}: after Run again`);
    }
  });

  test('configz= is let go as it inflates past its bound, so a link cannot fill the visitor\'s memory', async (t) => {
    await startBrowser(pageFolder('page-inflate', null));
    t.after(stopBrowser);
    await browser.open(`${base}?screen=64x48`);
    // Such a link is too long for make serve, which takes a 16 KiB header: the page's decoder is
    // asked directly, as a server that takes longer addresses would have it asked.
    const decoded = (bytes) => browser.evaluate(`NubiloLink.decode('${deflateRawSync(bytes).toString('base64url')}')
      .then((b) => 'inflated ' + b.length, (e) => e.message)`);
    assert.equal(await decoded(Buffer.alloc(17 << 20, 0x20)), 'it inflates to more than 16 MiB');
    assert.equal(await decoded(Buffer.alloc(16 << 20, 0x20)), `inflated ${16 << 20}`);
  });

  test('an input script without end is cut off at the size limit as it streams, with the program\'s message', async (t) => {
    await startBrowser(pageFolder('page-endless', null));
    t.after(stopBrowser);
    // The server's own answers, but for one address that streams script lines until the reader goes.
    const [serve] = server.listeners('request');
    server.removeAllListeners('request');
    let sent = 0;
    let closed = false;
    const line = Buffer.from('wait 1\n'.repeat(1 << 14));
    server.on('request', (request, response) => {
      if (new URL(request.url, base).pathname !== '/endless.txt') return serve(request, response);
      response.writeHead(200, { 'Content-Type': 'text/plain' });
      response.on('close', () => { closed = true; });
      const more = () => {
        while (!closed && sent < (1 << 30)) {
          sent += line.length;
          if (!response.write(line)) return void response.once('drain', more);
        }
        response.end();
      };
      more();
    });
    await browser.open(`${base}?screen=64x48&input=endless.txt`);
    await browser.waitFor(ended, 60000);
    assert.equal(await browser.evaluate("document.getElementById('error').textContent"),
                 'nubilo: input=endless.txt: the file is larger than 64 MiB');
    await eventually(() => closed, 10000, 'the page let the stream go');
    assert.ok(sent < 256 * 1024 * 1024, `${sent} bytes were sent before the page stopped reading`);
  });

  test('a display the program cannot drive gets its message as a dialog, then the report', async (t) => {
    await startBrowser(pageFolder('page-rgb888', null));
    t.after(stopBrowser);
    await browser.open(`${base}?screen=64x48&pixel_format=rgb888`);
    await browser.waitFor("document.getElementById('message').open", 30000);
    assert.equal(await browser.evaluate("document.getElementById('message-caption').textContent"), 'Doh!');
    await browser.evaluate("document.getElementById('message-ok').click()");
    await browser.waitFor(ended, 10000);
    assert.match(await browser.evaluate("document.getElementById('run-info').textContent"), /Bit depth {2}: 24/);
  });
}

if (group === 'embed') {
  const settle = (ms) => new Promise((r) => setTimeout(r, ms));
  // A page with the field behind its content, as docs/browser.md shows it; the frame is placed in
  // the flow (absolute, not fixed) so that scrolling takes it out of view.
  const host = `<!doctype html><meta charset="utf-8"><title>host</title>
<style>
  html, body { margin: 0; background: #fff; }
  .background { position: absolute; left: 0; top: 0; width: 100%; height: 100vh; border: 0; z-index: 0; }
  main { position: relative; z-index: 1; pointer-events: none; padding: 2em; height: 3000px; color: #fff; }
  main a, main button { pointer-events: auto; }
</style>
<iframe class="background" src="index.html?embed=1" tabindex="-1" aria-hidden="true" title="Nubilo"></iframe>
<main><h1>A page</h1><p>Its text over the field.</p></main>`;
  // An expression evaluated in the frame's own window.
  const inFrame = (expression) => browser.evaluate(`window.frames[0].eval(${JSON.stringify(expression)})`);
  const steps = () => inFrame("Number(document.getElementById('stats').dataset.steps || 0)");
  const frameState = `(() => { const stage = document.getElementById('stage'); const c = document.getElementById('screen');
    return { display: c.dataset.display, scale: Number(c.dataset.scale), width: stage.clientWidth, height: stage.clientHeight }; })()`;
  // Whole cells filling the frame: the display is the frame's size in cells, rounded down.
  const fills = (f) => f.display === `${Math.floor(f.width / f.scale)}x${Math.floor(f.height / f.scale)}`;
  async function stillFor(ms) {
    const before = await steps();
    await settle(ms);
    return (await steps()) === before;
  }
  function hostFolder(name) {
    const folder = pageFolder(name, readFileSync(exampleConfig));
    writeFileSync(join(folder, 'host.html'), host);
    return folder;
  }

  test('behind a page: it fills the frame in whole cells and follows its size, shows no controls, and the pen follows the pointer', async (t) => {
    await startBrowser(hostFolder('page-embed'), { width: 800, height: 600 });
    t.after(stopBrowser);
    await browser.open(`${base}host.html`);
    await browser.waitFor(`window.frames[0] && window.frames[0].eval("Number(document.getElementById('stats').dataset.steps || 0) > 5")`, 30000);
    const first = await inFrame(frameState);
    assert.equal(first.scale, 1, JSON.stringify(first));
    assert.ok(fills(first), JSON.stringify(first));
    const viewport = await browser.evaluate('[window.innerWidth, window.innerHeight]');
    assert.deepEqual([first.width, first.height], viewport, 'the frame is the size of the page\'s view');
    // No bar, no buttons or links, no dialog, no report, no loading message: nothing with a box.
    assert.deepEqual(await inFrame(`Array.from(document.querySelectorAll('#bar, button, a, dialog, .overlay, #report'))
      .filter((e) => e.getClientRects().length > 0).map((e) => e.id || e.tagName)`), []);
    assert.equal(await inFrame('document.activeElement === document.body'), true, 'the background took no focus');

    // The pen follows the pointer with no button down: heat under it.
    const at = [300, 420];
    for (let i = 0; i < 20; ++i) {
      await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: at[0] + (i % 2), y: at[1], buttons: 0 });
      await settle(30);
    }
    // The 5x5 cells around a point, as one colour where they are all alike (else null).
    const blockColour = async ([x, y]) => {
      const { data } = await browser.send('Page.captureScreenshot', { format: 'png', clip: { x: x - 2, y: y - 2, width: 5, height: 5, scale: 1 } });
      const block = readPng(Buffer.from(data, 'base64'));
      const colours = new Set();
      for (let i = 0; i < block.rgb.length; i += 3) colours.add(`${block.rgb[i]},${block.rgb[i + 1]},${block.rgb[i + 2]}`);
      return colours.size === 1 ? [...colours][0] : null;
    };
    const pen = await blockColour(at);
    const away = await blockColour([600, 150]);
    assert.ok(pen !== null && pen !== '0,0,0' && pen !== away, `no heat under the pointer: ${pen}, away from it ${away}`);
    // Over the exit button's corner the pen lifts: the run goes on, with no box and no end.
    for (let i = 0; i < 20; ++i) {
      await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: first.width - 4 - (i % 2), y: 4, buttons: 0 });
      await settle(30);
    }
    await settle(500);
    assert.equal(await inFrame('document.body.dataset.exitCode'), undefined, 'the pen pressed the exit button');
    assert.equal(await stillFor(500), false, 'the run goes on');
    await browser.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: 5, y: 700, buttons: 0 });

    // A touch draws while it is down, away from where the mouse was: the mouse pen's heat under it.
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    const touchAt = [200, 250];
    await browser.touch('touchStart', [touchAt]);
    await eventually(async () => {
      await browser.touch('touchMove', [[touchAt[0] + 1, touchAt[1]]]);
      await browser.touch('touchMove', [touchAt]);
      return (await blockColour(touchAt)) === pen;
    }, 10000, 'no heat under a held touch');
    await browser.touch('touchEnd', []);
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: false });

    // The frame made smaller: once the resize settles the field is the new size, in whole cells.
    await browser.evaluate("document.querySelector('iframe').style.height = '333px'");
    await browser.waitFor(`window.frames[0].eval(${JSON.stringify(`(() => { const f = ${frameState}; return f.height === 333 && f.display === Math.floor(f.width / f.scale) + 'x' + Math.floor(333 / f.scale); })()`)})`, 30000);
  });

  test('it pauses while scrolled out of view or hidden, and goes on when seen again', async (t) => {
    await startBrowser(hostFolder('page-embed-hidden'), { width: 800, height: 600 });
    t.after(stopBrowser);
    await browser.open(`${base}host.html`);
    await browser.waitFor(`window.frames[0] && window.frames[0].eval("Number(document.getElementById('stats').dataset.steps || 0) > 5")`, 30000);
    assert.equal(await stillFor(600), false, 'it runs in view');
    await browser.evaluate('window.scrollTo(0, 2000)');
    await settle(500);
    assert.equal(await stillFor(1500), true, 'steps while scrolled out of view');
    await browser.evaluate('window.scrollTo(0, 0)');
    await settle(500);
    assert.equal(await stillFor(600), false, 'it runs again in view');
    // Another tab in front hides the page, and the frame with it.
    const { targetInfos } = await browser.send('Target.getTargets', {}, null);
    const page = targetInfos.find((info) => info.type === 'page').targetId;
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' }, null);
    await browser.send('Target.activateTarget', { targetId }, null);
    await browser.waitFor("document.visibilityState === 'hidden'", 10000);
    await settle(500);
    assert.equal(await stillFor(1500), true, 'steps while hidden');
    await browser.send('Target.closeTarget', { targetId }, null);
    await browser.send('Target.activateTarget', { targetId: page }, null);
    await browser.waitFor("document.visibilityState === 'visible'", 10000);
    await settle(300);
    assert.equal(await stillFor(600), false, 'it runs again when shown');
  });

  test('under reduced motion it shows one still frame', async (t) => {
    await startBrowser(hostFolder('page-embed-still'), { width: 640, height: 480 });
    t.after(stopBrowser);
    await browser.send('Emulation.setEmulatedMedia', { features: [{ name: 'prefers-reduced-motion', value: 'reduce' }] });
    await browser.open(`${base}host.html`);
    await browser.waitFor(`window.frames[0] && window.frames[0].eval("Number(document.getElementById('stats').dataset.steps || 0) > 0")`, 30000);
    await settle(500);
    const shot = async () => (await browser.send('Page.captureScreenshot', { format: 'png', clip: { x: 0, y: 0, width: 640, height: 480, scale: 1 } })).data;
    const before = [await steps(), await shot()];
    assert.ok(fills(await inFrame(frameState)), 'the still frame fills the frame too');
    assert.equal(await inFrame("document.getElementById('start').getClientRects().length"), 0, 'no Start button');
    await settle(1500);
    assert.deepEqual([await steps(), await shot()], before, 'the frame moved');
  });

  test('a message box is answered by itself and the end of a run shows no report', async (t) => {
    await startBrowser(hostFolder('page-embed-ended'), { width: 640, height: 480 });
    t.after(stopBrowser);
    // A display the program cannot drive: on the page a box, then the report.
    await browser.open(`${base}index.html?embed=1&pixel_format=rgb888`);
    await browser.waitFor('document.body.dataset.exitCode !== undefined', 30000);
    assert.ok(browser.console.some((l) => l.startsWith('nubilo: Doh!')), browser.console.join('\n'));
    assert.deepEqual(await browser.evaluate(`Array.from(document.querySelectorAll('dialog, #report, #run-info, #run-again, button, a'))
      .filter((e) => e.getClientRects().length > 0).map((e) => e.id || e.tagName)`), []);
    assert.equal(await browser.evaluate("document.getElementById('message').open"), false);
  });

  test('offline it starts from the same cache as the page', async (t) => {
    await startBrowser(hostFolder('page-embed-offline'));
    t.after(stopBrowser);
    const url = `${base}index.html?embed=1`;
    await browser.open(url);
    await browser.waitFor('navigator.serviceWorker.controller !== null', 30000);
    await new Promise((done) => server.close(done));
    server = null;
    await browser.open(url);
    await browser.waitFor("Number(document.getElementById('stats').dataset.steps || 0) > 10", 30000);
  });
}

process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
