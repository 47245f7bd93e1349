// The browser build's frame bench in headless Chromium beside the same bench built natively with
// the portable kernels, in one run on this machine (scripts/bench-web).
//   node scripts/bench-web.mjs WEB_DIR NATIVE_BENCH [--quick]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser, findChromium } from '../tests/web/chromium.mjs';
import { serveFolder } from './web-server.mjs';

const [webDir, nativeBench, ...rest] = process.argv.slice(2);
const quick = rest.includes('--quick');
const rows = (text) => Object.fromEntries(text.split('\n').map((l) => l.split('|').map((c) => c.trim()))
  .filter((c) => c.length >= 5 && /^\d/.test(c[3])).map((c) => [`${c[1]} ${c[2]}`, Number(c[3])]));

const chromium = findChromium();
if (!chromium) {
  console.error('bench-web: chromium is not installed (scripts/install-deps web)');
  process.exit(1);
}
// One core for the native run, as scripts/bench does.
const cores = Number(spawnSync('nproc', [], { encoding: 'utf8' }).stdout.trim() || 1);
const pin = spawnSync('sh', ['-c', 'command -v taskset'], { encoding: 'utf8' }).status === 0;
const native = spawnSync(pin ? 'taskset' : nativeBench,
                         [...(pin ? ['-c', String(cores - 1), nativeBench] : []), ...(quick ? ['--quick'] : [])],
                         { encoding: 'utf8', timeout: 600000 });
if (native.status !== 0) {
  console.error('bench-web: the native bench failed: ' + native.stderr);
  process.exit(1);
}

const scratch = mkdtempSync(join(tmpdir(), 'nubilo-bench-web-'));
const server = await serveFolder(webDir);
const browser = await Browser.launch(chromium, { scratch });
let web;
try {
  await browser.open(`http://127.0.0.1:${server.address().port}/bench.html${quick ? '?quick=1' : ''}`);
  await browser.waitFor("document.title === 'Nubilo bench: done'", 600000);
  web = await browser.evaluate("document.getElementById('bench').textContent");
} finally {
  await browser.close();
  server.close();
  rmSync(scratch, { recursive: true, force: true });
}

const a = rows(native.stdout);
const b = rows(web);
console.log('| case | size | native portable (µs) | browser (µs) | browser / native |');
console.log('|---|---|---:|---:|---:|');
for (const key of Object.keys(b)) {
  const [name, size] = key.split(' ');
  const nativeTime = a[key] !== undefined ? a[key].toFixed(1) : '';
  const ratio = a[key] !== undefined ? (b[key] / a[key]).toFixed(2) : '';
  console.log(`| ${name} | ${size} | ${nativeTime} | ${b[key].toFixed(1)} | ${ratio} |`);
}
const cpuModel = (readFileSync('/proc/cpuinfo', 'utf8').match(/^model name\s*:\s*(.*)$/m) || [, 'unknown'])[1];
const mapKey = 'Map 1920x1080';
if (a[mapKey] !== undefined && b[mapKey] !== undefined) {
  const mapRatio = b[mapKey] / a[mapKey];
  console.log(`CPU: ${cpuModel}`);
  console.log(`1920x1080 palette mapping in wasm: ${mapRatio.toFixed(2)}x the native portable code ` +
              `(target at most 1.0x: ${mapRatio <= 1.0 ? 'met' : 'NOT met'})`);
}
