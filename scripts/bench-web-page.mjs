// The page against the plain page (bench/web/plain.html, a same-size buffer shown 30 times a
// second) in one headless Chromium run, and the page's step rate on a 4K viewport:
//   node scripts/bench-web-page.mjs WEB_DIR [--seconds N]
// Main-thread time is the renderer's task time (DevTools Performance.getMetrics); whole-browser
// CPU is the user and system time of Chromium and every process under it (/proc), both over the
// same measured seconds after a warm-up. Prints the ratios against the targets and the CPU model.
import { readFileSync, readdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser, findChromium } from '../tests/web/chromium.mjs';
import { serveFolder } from './web-server.mjs';

const args = process.argv.slice(2);
const webDir = args[0];
const secondsAt = args.indexOf('--seconds');
const seconds = secondsAt >= 0 ? Number(args[secondsAt + 1]) : 6;
// --page A=B&C=D: more settings for the page's address (renderer=2d, ...).
const extraAt = args.indexOf('--page');
const extra = extraAt >= 0 ? '&' + args[extraAt + 1] : '';
const warmUp = 2;
const settle = (ms) => new Promise((r) => setTimeout(r, ms));

const chromium = findChromium();
if (!chromium || !webDir) {
  console.error(chromium ? 'usage: bench-web-page.mjs WEB_DIR [--seconds N]' : 'bench-web: chromium is not installed (scripts/install-deps web)');
  process.exit(1);
}
const cpuModel = (readFileSync('/proc/cpuinfo', 'utf8').match(/^model name\s*:\s*(.*)$/m) || [, 'unknown'])[1];
const ticksPerSecond = 100;  // USER_HZ on Linux

// CPU seconds of a process and everything under it.
function treeCpuSeconds(root) {
  const parent = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone meanwhile */ }
  }
  let total = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) ?? 0) {
      if (p === root) { total += t; break; }
    }
  }
  return total / ticksPerSecond;
}

const scratch = mkdtempSync(join(tmpdir(), 'nubilo-bench-web-page-'));
const server = await serveFolder(webDir);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch(chromium, { scratch, width: 3840, height: 2400 });
const metric = async (name) => (await browser.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;

// Main-thread seconds and whole-browser CPU seconds per second of a page, and what it counted.
async function measure(url, counter) {
  await browser.open(url);
  await browser.send('Performance.enable');
  await browser.waitFor(`${counter} > 0`, 30000);
  await settle(warmUp * 1000);
  const start = { task: await metric('TaskDuration'), cpu: treeCpuSeconds(browser.child.pid), count: await browser.evaluate(counter),
                  at: performance.now() };
  await settle(seconds * 1000);
  const end = { task: await metric('TaskDuration'), cpu: treeCpuSeconds(browser.child.pid), count: await browser.evaluate(counter),
                at: performance.now() };
  const elapsed = (end.at - start.at) / 1000;
  await browser.send('Performance.disable');
  return { main: (end.task - start.task) / elapsed, cpu: (end.cpu - start.cpu) / elapsed, rate: (end.count - start.count) / elapsed };
}

let plain, plainWorker, page, pageHere, large, pageFrames, thread;
try {
  // 1920x1080 cells at one CSS pixel each, below the pages' 48-pixel bars.
  await browser.send('Emulation.setDeviceMetricsOverride', { width: 1920, height: 1128, deviceScaleFactor: 1, mobile: false });
  plain = await measure(`${base}plain.html?screen=1920x1080&zoom=1`, "Number(document.body.dataset.frames || 0)");
  plainWorker = await measure(`${base}plain.html?screen=1920x1080&zoom=1&worker=1`, "Number(document.body.dataset.frames || 0)");
  page = await measure(`${base}?screen=1920x1080&zoom=1&stats=1${extra}`, "Number(document.getElementById('stats').dataset.steps)");
  pageFrames = await browser.evaluate("document.getElementById('stats').textContent");
  thread = await browser.evaluate("document.getElementById('screen').dataset.thread");
  // The fallback where a browser has no OffscreenCanvas: the program on the main thread.
  pageHere = await measure(`${base}?screen=1920x1080&zoom=1&stats=1&worker=0${extra}`, "Number(document.getElementById('stats').dataset.steps)");
  // A 4K viewport, the page's own choice of display.
  await browser.send('Emulation.setDeviceMetricsOverride', { width: 3840, height: 2160, deviceScaleFactor: 1, mobile: false });
  large = await measure(`${base}?stats=1${extra}`, "Number(document.getElementById('stats').dataset.steps)");
  large.display = await browser.evaluate("document.getElementById('screen').dataset.display + ' at ' + document.getElementById('screen').dataset.scale + ' device pixels a cell, ' + document.getElementById('screen').dataset.renderer");
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

const pct = (x) => `${(100 * x).toFixed(1)} %`;
const verdict = (ok) => (ok ? 'met' : 'NOT met');
console.log(`CPU: ${cpuModel}; ${seconds} s measured after ${warmUp} s`);
console.log('| page | main thread | whole browser CPU | rate |');
console.log('|---|---:|---:|---:|');
console.log(`| plain page, 1920x1080 | ${pct(plain.main)} | ${pct(plain.cpu)} | ${plain.rate.toFixed(1)} frames/s |`);
console.log(`| plain page from a worker (OffscreenCanvas) | ${pct(plainWorker.main)} | ${pct(plainWorker.cpu)} | ${plainWorker.rate.toFixed(1)} frames/s |`);
console.log(`| Nubilo, screen=1920x1080&zoom=1 (program in the ${thread}) | ${pct(page.main)} | ${pct(page.cpu)} | ${page.rate.toFixed(1)} steps/s (${pageFrames}) |`);
console.log(`| Nubilo, the same with worker=0 (the fallback) | ${pct(pageHere.main)} | ${pct(pageHere.cpu)} | ${pageHere.rate.toFixed(1)} steps/s |`);
console.log(`| Nubilo, 3840x2160 viewport, defaults | ${pct(large.main)} | ${pct(large.cpu)} | ${large.rate.toFixed(1)} steps/s |`);
const mainRatio = page.main / plain.main;
const cpuRatio = page.cpu / plain.cpu;
console.log(`1920x1080 main thread: ${mainRatio.toFixed(2)}x the plain page (target at most 1.5x: ${verdict(mainRatio <= 1.5)})`);
console.log(`1920x1080 whole-browser CPU: ${cpuRatio.toFixed(2)}x the plain page (target at most 1.8x: ${verdict(cpuRatio <= 1.8)})`);
console.log(`3840x2160 viewport: ${large.rate.toFixed(1)} steps/s, display ${large.display} (target at least 28: ${verdict(large.rate >= 28)})`);
