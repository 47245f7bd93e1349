// The web build in headless Chromium: node tests/web/browser_test.mjs GROUP
//   same-frame     the browser's run of a script gives the native headless run's frame and report
//   pointer        mouse and touch on the canvas, the exit button, the about dialog, keys
//   configuration  the configuration file served beside the page, and a missing one
// Settings: NUBILO_WEB_DIR (the page's files), NUBILO_EXECUTABLE (the native program),
// NUBILO_SCRATCH (a private folder), NUBILO_HOMEPAGE, NUBILO_CHROMIUM (else chromium on PATH).
// Exits 77 (skipped) where Chromium is not installed; under CI a missing web build fails.
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { Browser, findChromium } from './chromium.mjs';
import { readPng } from './png.mjs';
import { serveFolder } from '../../scripts/web-server.mjs';

const group = process.argv[2];
const webDir = resolve(process.env.NUBILO_WEB_DIR || 'build/web');
const executable = process.env.NUBILO_EXECUTABLE || '';
const homepage = process.env.NUBILO_HOMEPAGE || '';
const pageFiles = ['index.html', 'nubilo_page.js', 'nubilo.js', 'nubilo.wasm'];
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
  for (const f of pageFiles) copyFileSync(join(webDir, f), join(dir, f));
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
const fromDataUrl = (url) => Buffer.from(url.slice(url.indexOf(',') + 1), 'base64');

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
  test('the browser run of a script gives the native run\'s frame and report', async (t) => {
    const folder = pageFolder('page', readFileSync(exampleConfig));
    await startBrowser(folder);
    t.after(stopBrowser);
    for (const [width, height] of [[240, 320], [17, 5], [640, 480]]) {
      const name = `strokes-${width}x${height}.txt`;
      writeFileSync(join(folder, name), strokeScript(width, height));
      const nativeDir = join(scratch, `native-${width}x${height}`);
      mkdirSync(nativeDir, { recursive: true });
      copyFileSync(join(folder, name), join(nativeDir, name));
      runNative(nativeDir, { NUBILO_SCREEN: `${width}x${height}`, NUBILO_INPUT: name });

      await browser.open(`${base}?screen=${width}x${height}&clock=virtual&input=${name}`);
      await browser.waitFor(ended, 60000);
      const page = await browser.evaluate(`({ code: document.body.dataset.exitCode, report: document.getElementById('run-info').textContent,
                                              outputs: ${outputsOf} })`);
      const label = `${width}x${height}`;
      assert.equal(page.code, '0', label);
      assert.ok(page.outputs['shot.png'] && page.outputs['shot.tga'], `${label}: outputs ${Object.keys(page.outputs)}`);
      const webShot = readPng(fromDataUrl(page.outputs['shot.png']));
      const nativeShot = readPng(readFileSync(join(nativeDir, 'shot.png')));
      assert.deepEqual([webShot.width, webShot.height], [width, height], label);
      assert.ok(webShot.rgb.equals(nativeShot.rgb), `${label}: the browser's frame differs from the native one`);
      assert.ok(fromDataUrl(page.outputs['shot.tga']).equals(readFileSync(join(nativeDir, 'shot.tga'))), `${label}: capture`);
      // The virtual clock makes even the measured times the same.
      assert.equal(page.report, readFileSync(join(nativeDir, 'RunInfo.txt'), 'utf8'), `${label}: RunInfo.txt`);
    }
  });
}

// The colours of the 5x5 display pixels around (x, y) on the canvas, as "r,g,b" texts.
const blockAt = (x, y) => `(() => { const d = document.getElementById('screen').getContext('2d').getImageData(${x - 2}, ${y - 2}, 5, 5).data;
  const out = []; for (let i = 0; i < d.length; i += 4) out.push(d[i] + ',' + d[i + 1] + ',' + d[i + 2]); return out; })()`;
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
  test('mouse and touch draw heat, the exit button ends the run, the about dialog and the report follow', async (t) => {
    await startBrowser(pageFolder('page', readFileSync(exampleConfig)), { width: 800, height: 800 });
    t.after(stopBrowser);
    await browser.open(`${base}?screen=240x320&zoom=2`);
    await browser.waitFor("document.getElementById('screen').width === 240", 30000);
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
    const hot = await eventually(async () => penColour(await browser.evaluate(blockAt(60, 200))), 10000,
                                 'hot under the held mouse');
    await browser.mouse('mouseReleased', ...client(60, 200));

    // The first touch is the pen; a second finger at the same time draws nothing.
    await browser.touch('touchStart', [client(180, 120)]);
    await browser.touch('touchMove', [client(180, 120), client(120, 60)]);
    await eventually(async () => penColour(await browser.evaluate(blockAt(180, 120))) === hot, 10000,
                     'hot under the first touch');
    assert.notEqual(penColour(await browser.evaluate(blockAt(120, 60))), hot, 'not under the second touch');
    await browser.touch('touchEnd', []);
    const scrolled = await browser.evaluate('window.scrollY');
    assert.equal(scrolled, 0, 'touch does not scroll the page');

    // F12 saves a capture, offered as a download.
    await browser.key('rawKeyDown', 'F12', 'F12', 0, 123);
    await browser.key('keyUp', 'F12', 'F12', 0, 123);
    await browser.waitFor(`(${outputsOf})['Nubilo_0000.tga'] !== undefined`, 10000);
    // So does the page's button, under the next free name.
    const button = await browser.evaluate(`(() => { const r = document.getElementById('capture').getBoundingClientRect();
                                                     return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await browser.mouse('mousePressed', ...button);
    await browser.mouse('mouseReleased', ...button);
    await browser.waitFor(`(${outputsOf})['Nubilo_0001.tga'] !== undefined`, 10000);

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
                                                 return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    await browser.mouse('mousePressed', ...ok);
    await browser.mouse('mouseReleased', ...ok);
    await browser.waitFor(ended, 10000);
    const report = await browser.evaluate("document.getElementById('run-info').textContent");
    assert.match(report, /== Run info ==[\s\S]*Width {6}: 240\r?\nHeight {5}: 320/);
    assert.match(await browser.evaluate("document.getElementById('run-info-link').href"), /^data:text\/plain;base64,/);
  });

  test('losing focus or being hidden pauses drawing until the page comes back; Ctrl+Q closes', async (t) => {
    await startBrowser(pageFolder('page-keys', readFileSync(exampleConfig)));
    t.after(stopBrowser);
    await browser.open(`${base}?screen=64x48`);
    await browser.waitFor("document.getElementById('screen').width === 64", 30000);
    const picture = `Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 64, 48).data).join()`;
    const settle = (ms) => new Promise((r) => setTimeout(r, ms));
    // The particles keep a running field changing from frame to frame.
    const changes = async () => { const a = await browser.evaluate(picture); await settle(400); return a !== await browser.evaluate(picture); };
    await eventually(changes, 10000, 'frames follow each other while focused');
    await browser.evaluate("window.dispatchEvent(new Event('blur'))");
    await eventually(async () => !(await changes()), 10000, 'no frame drawn while the page has lost focus');
    assert.ok(!(await changes()), 'still paused');
    await browser.evaluate("window.dispatchEvent(new Event('focus'))");
    await eventually(changes, 10000, 'drawing resumes with focus');
    // Another tab in front hides the page, which pauses it the same way.
    const { targetInfos } = await browser.send('Target.getTargets', {}, null);
    const page = targetInfos.find((info) => info.type === 'page').targetId;
    const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' }, null);
    await browser.send('Target.activateTarget', { targetId }, null);
    await browser.waitFor("document.visibilityState === 'hidden'", 10000);
    await eventually(async () => !(await changes()), 10000, 'no frame drawn while the page is hidden');
    await browser.send('Target.closeTarget', { targetId }, null);
    await browser.send('Target.activateTarget', { targetId: page }, null);
    await browser.waitFor("document.visibilityState === 'visible'", 10000);
    await eventually(changes, 10000, 'drawing resumes when the page is shown');

    await browser.key('rawKeyDown', 'ControlLeft', 'Control', 2, 17);
    await browser.key('rawKeyDown', 'KeyQ', 'q', 2, 81);
    await browser.key('keyUp', 'KeyQ', 'q', 2, 81);
    await browser.key('keyUp', 'ControlLeft', 'Control', 0, 17);
    await browser.waitFor("document.getElementById('message').open", 10000);
    await browser.evaluate("document.getElementById('message').close()");
    await browser.waitFor(ended, 10000);
  });
  test('the display fits the viewport without screen=, at whole device pixels', async (t) => {
    await startBrowser(pageFolder('page-layout', readFileSync(exampleConfig)), { width: 640, height: 480 });
    t.after(stopBrowser);
    const layout = `(() => { const c = document.getElementById('screen'); const r = c.getBoundingClientRect();
      return { width: c.width, height: c.height, cssWidth: r.width, cssHeight: r.height,
               viewWidth: window.innerWidth, viewHeight: window.innerHeight - document.getElementById('bar').offsetHeight,
               dpr: window.devicePixelRatio, rendering: getComputedStyle(c).imageRendering }; })()`;
    // A desktop: one display pixel per CSS pixel, as large as the viewport below the bar.
    await browser.open(base);
    await browser.waitFor("document.getElementById('screen').width > 1", 30000);
    let l = await browser.evaluate(layout);
    assert.deepEqual([l.width, l.height], [l.viewWidth, l.viewHeight]);
    assert.deepEqual([l.cssWidth, l.cssHeight], [l.width, l.height]);
    assert.equal(l.rendering, 'pixelated');
    // A screen of 1.5 device pixels per CSS pixel: zoom 3 covers 360 x 3 x 1.5 device pixels exactly.
    await browser.send('Emulation.setDeviceMetricsOverride', { width: 1200, height: 1100, deviceScaleFactor: 1.5, mobile: false });
    await browser.open(`${base}?screen=240x320&zoom=3`);
    await browser.waitFor("document.getElementById('screen').width === 240", 30000);
    l = await browser.evaluate(layout);
    assert.equal(l.dpr, 1.5);
    assert.deepEqual([l.cssWidth * l.dpr, l.cssHeight * l.dpr], [1080, 1440]);
    // Without zoom=, the largest whole zoom that fits.
    await browser.open(`${base}?screen=100x100`);
    await browser.waitFor("document.getElementById('screen').width === 100", 30000);
    l = await browser.evaluate(layout);
    assert.equal(l.cssWidth, 100 * Math.floor(Math.min(l.viewWidth / 100, l.viewHeight / 100)));
    // A phone (a coarse pointer): two CSS pixels a cell.
    await browser.send('Emulation.setDeviceMetricsOverride', { width: 400, height: 700, deviceScaleFactor: 3, mobile: true });
    await browser.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    await browser.open(base);
    await browser.waitFor("document.getElementById('screen').width > 1", 30000);
    l = await browser.evaluate(layout);
    assert.deepEqual([l.width, l.height, l.cssWidth], [Math.floor(l.viewWidth / 2), Math.floor(l.viewHeight / 2), 2 * l.width]);
  });
}

if (group === 'configuration') {
  // The exit button's top-left cell is lit in the button's colour.
  const buttonColour = async (width, height) => {
    await browser.waitFor(ended, 60000);
    const shot = readPng(fromDataUrl((await browser.evaluate(outputsOf))['shot.png']));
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
    const end = readPng(fromDataUrl((await browser.evaluate(outputsOf))['end.png']));
    assert.deepEqual([end.width, end.height], [100, 80], 'screenshot= is offered too');
    // The canvas shows the last frame in the screenshot's colours.
    const canvas = Buffer.from(await browser.evaluate(`Array.from(document.getElementById('screen').getContext('2d')
      .getImageData(0, 0, 100, 80).data.filter((_, i) => i % 4 !== 3))`));
    assert.ok(canvas.equals(end.rgb), 'the canvas differs from the last frame');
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

  test('a bad setting in the address stops the start with the desktop\'s message', async (t) => {
    const folder = pageFolder('page-bad', null);
    writeFileSync(join(folder, 'bad.txt'), 'wait 1\njump 3 4\n');
    await startBrowser(folder);
    t.after(stopBrowser);
    for (const [query, message] of [
      ['screen=0x0', 'nubilo: screen=0x0: each side must be 1 to 8192 pixels'],
      ['clock=fast', 'nubilo: clock=fast: must be virtual or real'],
      ['input=missing.txt', 'nubilo: input=missing.txt: cannot read the file: HTTP 404 Not Found'],
      ['input=bad.txt', 'nubilo: input: bad.txt:2: unknown command "jump" (wait, down, move, up, key, activate, close, screenshot, capture)'],
      ['screen=240x320%00junk', 'nubilo: screen=240x320\\x00junk: a value may not hold a NUL character'],
      ['screenshot=../../x.png', 'nubilo: screenshot=../../x.png: a file name without folders (no / or \\), e.g. end.png'],
      ['screenshot=a%5Cb.png', 'nubilo: screenshot=a\\b.png: a file name without folders (no / or \\), e.g. end.png'],
    ]) {
      await browser.open(`${base}?${query}`);
      await browser.waitFor(ended, 30000);
      assert.equal(await browser.evaluate("document.getElementById('error').textContent"), message);
      assert.equal(await browser.evaluate('document.body.dataset.exitCode'), '2', query);
    }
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

process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));
