// Serves a folder of static files on 127.0.0.1, for `make serve` and the browser tests.
//   node scripts/web-server.mjs FOLDER [PORT]   (PORT 0 or none: a free one)
// Prints "serving http://127.0.0.1:PORT/" once it listens. A file's precompressed copy (.br or
// .gz beside it, made by the build) goes out instead, with Content-Encoding, to a browser that
// takes it, as long as the copy is as new as the file.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.css': 'text/css',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

// The encodings a request takes, by its Accept-Encoding (q=0 refuses one).
function accepted(header) {
  const taken = new Set();
  for (const part of String(header || '').split(',')) {
    const [name, ...rest] = part.trim().toLowerCase().split(';');
    const q = rest.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) taken.add(name);
  }
  return taken;
}

// The precompressed copy of file to send, if the request takes one and it is not stale.
async function precompressed(file, fileTime, header) {
  const taken = accepted(header);
  for (const [encoding, suffix] of [['br', '.br'], ['gzip', '.gz']]) {
    if (!taken.has(encoding)) continue;
    try {
      const s = await stat(file + suffix);
      if (s.isFile() && s.mtimeMs > fileTime - 1) return { path: file + suffix, encoding };
    } catch { /* no such copy */ }
  }
  return null;
}

// Answers GET and HEAD for files under root; anything outside it, or missing, is 404.
export function serveFolder(root, port = 0) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    try {
      const path = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) throw new Error('outside');
      let info = await stat(file);
      if (info.isDirectory()) {
        file = join(file, 'index.html');
        info = await stat(file);
      }
      const copy = await precompressed(file, info.mtimeMs, request.headers['accept-encoding']);
      const body = await readFile(copy ? copy.path : file);
      const headers = { 'Content-Type': types[extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-cache',
                        'Vary': 'Accept-Encoding', 'Content-Length': body.length };
      if (copy) headers['Content-Encoding'] = copy.encoding;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  const root = process.argv[2] || 'build/web';
  const server = await serveFolder(root, Number(process.argv[3] || 0));
  console.log(`serving http://127.0.0.1:${server.address().port}/ (${root}); Ctrl+C stops`);
}
