// The last step of the browser build (cmake/NubiloWeb.cmake runs it):
//   node scripts/finish-web.mjs WEB_DIR SERVICE_WORKER_TEMPLATE
// writes WEB_DIR/sw.js with this build's name (a hash of its files) and its files' hashes, so a
// browser that cached an older build installs this one, and only whole; then beside each
// compressible file its .br and .gz copies (brotli 11, gzip 9), which scripts/web-server.mjs and
// any static host can send with Content-Encoding. A copy that would not be smaller is not kept.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, rmSync, statSync, utimesSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [dir, template] = process.argv.slice(2);
if (!dir || !template) {
  console.error('usage: finish-web.mjs WEB_DIR SERVICE_WORKER_TEMPLATE');
  process.exit(2);
}

// What a start without network needs: the build's own files, each checked by the worker against
// its hash, and those a folder may lack (the configuration file is optional), cached as found.
const appFiles = ['index.html', 'nubilo_page.js', 'nubilo_offline.js', 'nubilo_screen.js', 'nubilo_program.js',
  'nubilo_worker.js', 'nubilo_link.js', 'nubilo_fetch.js', 'nubilo_constants.js', 'nubilo.js', 'nubilo.wasm',
  'manifest.webmanifest',  'nubilo-16.png', 'nubilo-32.png', 'nubilo-48.png', 'nubilo-192.png', 'nubilo-256.png', 'nubilo-512.png'];
const optionalFiles = ['Nubilo_Config.txt'];
const missing = appFiles.filter((f) => !existsSync(join(dir, f)));
if (missing.length > 0) {
  console.error(`finish-web: missing in ${dir}: ${missing.join(' ')}`);
  process.exit(1);
}
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');
const hashes = Object.fromEntries(appFiles.map((f) => [f, sha256(readFileSync(join(dir, f)))]));
const build = sha256(appFiles.map((f) => `${f}\0${hashes[f]}\n`).join('')).slice(0, 16);
// The page is asked for as the folder ('./'), so it is listed under that name.
const listed = { './': hashes['index.html'], ...hashes };
delete listed['index.html'];
const worker = readFileSync(template, 'utf8').replace('@BUILD@', build).replace('@FILES@', JSON.stringify(listed))
  .replace('@OPTIONAL@', JSON.stringify(optionalFiles));
const workerPath = join(dir, 'sw.js');
if (!existsSync(workerPath) || readFileSync(workerPath, 'utf8') !== worker) writeFileSync(workerPath, worker);

const compressible = /\.(html|js|mjs|wasm|txt|css|json|webmanifest|svg)$/;
for (const name of readdirSync(dir)) {
  const path = join(dir, name);
  if (!compressible.test(name) || !statSync(path).isFile()) continue;
  const body = readFileSync(path);
  const copies = {
    '.br': () => brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11,
                                                      [constants.BROTLI_PARAM_SIZE_HINT]: body.length } }),
    '.gz': () => gzipSync(body, { level: 9 }),
  };
  const { mtime } = statSync(path);
  for (const [suffix, compress] of Object.entries(copies)) {
    const copy = path + suffix;
    // Up to date: stamped with the file's own time, to the millisecond (the server checks the same).
    if (existsSync(copy) && Math.abs(statSync(copy).mtimeMs - mtime.getTime()) < 1) continue;
    const packed = compress();
    if (packed.length < body.length) {
      writeFileSync(copy, packed);
      utimesSync(copy, mtime, mtime);
    } else {
      rmSync(copy, { force: true });
    }
  }
}
console.log(`finish-web: build ${build} in ${dir}`);
