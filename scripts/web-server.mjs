// Serves a folder of static files on 127.0.0.1, for `make serve` and the browser tests.
//   node scripts/web-server.mjs FOLDER [PORT]   (PORT 0 or none: a free one)
// Prints "serving http://127.0.0.1:PORT/" once it listens; a bad port or folder is one line on
// stderr and exit status 2. A file's precompressed copy (.br or .gz beside it, made by the build)
// goes out instead, with Content-Encoding, to a browser that weights it highest among the copies
// there are, as long as the copy is as new as the file.
//
// What it refuses, since any page the visitor opens can make the browser ask it things:
//   - methods other than GET and HEAD (405, with Allow);
//   - a Host other than the address it listens on or localhost, with its port (421), so a page
//     on a name rebound to 127.0.0.1 cannot read what it serves;
//   - anything whose real path (links followed) is outside the folder, and anything that is not
//     a regular file, such as a FIFO, whose open would hold one of Node's few file threads (404).
// Node's static-file packages in Debian do not send precompressed copies, so this is our own.
import { constants as fsConstants } from 'node:fs';
import { createServer } from 'node:http';
import { open, realpath, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm', '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.css': 'text/css',
  '.json': 'application/json', '.webmanifest': 'application/manifest+json', '.svg': 'image/svg+xml',
};

// The copies the build makes, best first where a browser weights two alike.
const copies = [['br', '.br'], ['gzip', '.gz']];

// Accept-Encoding as name -> weight; an entry whose weight is not a valid qvalue is dropped.
function weights(header) {
  const result = new Map();
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.split(';').map((p) => p.trim().toLowerCase());
    if (!name) continue;
    let q = 1;
    const qParam = params.find((p) => /^q\s*=/.test(p));
    if (qParam !== undefined) {
      const value = qParam.replace(/^q\s*=\s*/, '');
      if (!/^(0(\.\d{0,3})?|1(\.0{0,3})?)$/.test(value)) continue;
      q = Number(value);
    }
    result.set(name, q);
  }
  return result;
}

// The weight a request gives an encoding: its own entry, else "*", else 0 (not listed).
function weightOf(table, encoding) {
  if (table.has(encoding)) return table.get(encoding);
  if (table.has('*')) return table.get('*');
  return encoding === 'identity' ? 1 : 0;
}

// Opens path for reading if it is a regular file, without ever blocking on it: stat first, then
// open non-blocking (a FIFO's open would otherwise wait for a writer) and check again on the
// descriptor, since the name may have changed in between. null if it is not a regular file.
async function openRegular(path) {
  let info;
  try {
    info = await stat(path);
  } catch {
    return null;
  }
  if (!info.isFile()) return null;
  const handle = await open(path, fsConstants.O_RDONLY | fsConstants.O_NONBLOCK | fsConstants.O_NOFOLLOW);
  const held = await handle.stat();
  if (!held.isFile()) {
    await handle.close();
    return null;
  }
  return { handle, info: held };
}

// Serves GET and HEAD for the regular files under root on 127.0.0.1:port (0: a free one).
// Resolves to the listening server; rejects with the listen error (EADDRINUSE, EACCES, ...).
export async function serveFolder(root, port = 0) {
  const base = await realpath(resolve(root));
  const inside = (path) => path === base || path.startsWith(base + sep);

  // The real path of name under base if it is inside, else null.
  async function contained(name) {
    try {
      const real = await realpath(name);
      return inside(real) ? real : null;
    } catch {
      return null;
    }
  }

  // The regular file a URL path names (a folder: its index.html), opened, or null.
  async function find(urlPath) {
    let real = await contained(join(base, urlPath));
    if (real === null) return null;
    const info = await stat(real);
    if (info.isDirectory()) {
      real = await contained(join(real, 'index.html'));
      if (real === null) return null;
    }
    const opened = await openRegular(real);
    return opened && { path: real, ...opened };
  }

  // The precompressed copy to send instead of file, opened, or null for the file itself.
  async function precompressed(file, header) {
    const table = weights(header);
    let best = null;
    for (const [encoding, suffix] of copies) {
      const q = weightOf(table, encoding);
      if (q <= 0 || (best && q <= best.q)) continue;
      const real = await contained(file.path + suffix);
      const opened = real && await openRegular(real);
      if (!opened) continue;
      if (opened.info.mtimeMs < file.info.mtimeMs - 1) {
        await opened.handle.close();
        continue;
      }
      if (best) await best.handle.close();
      best = { encoding, q, ...opened };
    }
    // A browser that weights the plain file above every copy gets it.
    if (best && table.has('identity') && table.get('identity') > best.q) {
      await best.handle.close();
      best = null;
    }
    return best;
  }

  let listening = port;
  const hosts = () => new Set([`127.0.0.1:${listening}`, `localhost:${listening}`]);

  const server = createServer(async (request, response) => {
    const refuse = (status, text, headers = {}) => {
      response.writeHead(status, { 'Content-Type': 'text/plain; charset=utf-8', ...headers });
      response.end(request.method === 'HEAD' ? undefined : `${text}\n`);
    };
    if (!hosts().has(String(request.headers.host || '').toLowerCase())) {
      return refuse(421, `this server answers only for http://127.0.0.1:${listening}/ and http://localhost:${listening}/`);
    }
    if (request.method !== 'GET' && request.method !== 'HEAD') {
      return refuse(405, 'only GET and HEAD', { Allow: 'GET, HEAD' });
    }
    let urlPath;
    try {
      urlPath = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname);
    } catch {
      return refuse(400, 'bad path');
    }
    if (urlPath.includes('\0')) return refuse(400, 'bad path');
    const held = [];
    try {
      const file = await find(urlPath);
      if (!file) return refuse(404, 'not found');
      held.push(file.handle);
      const copy = await precompressed(file, request.headers['accept-encoding']);
      if (copy) held.push(copy.handle);
      const sent = copy || file;
      const body = request.method === 'HEAD' ? undefined : await sent.handle.readFile();
      const headers = { 'Content-Type': types[extname(file.path)] || 'application/octet-stream',
                        'Cache-Control': 'no-cache', 'Vary': 'Accept-Encoding',
                        'Content-Length': body ? body.length : sent.info.size };
      if (copy) headers['Content-Encoding'] = copy.encoding;
      response.writeHead(200, headers);
      response.end(body);
    } catch {
      if (!response.headersSent) refuse(404, 'not found');
      else response.destroy();
    } finally {
      for (const handle of held) await handle.close().catch(() => {});
    }
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      server.off('error', fail);
      done();
    });
  });
  listening = server.address().port;
  return server;
}

// The command line: a folder and a port, or one line on stderr and exit status 2.
async function main(args) {
  const fail = (text) => {
    process.stderr.write(`web-server: ${text}\n`);
    process.exit(2);
  };
  const root = args[0] ?? 'build/web';
  const portText = args[1] ?? '0';
  if (!/^\d{1,5}$/.test(portText) || Number(portText) > 65535) {
    fail(`port "${portText}": a port is a whole number from 0 to 65535`);
  }
  const port = Number(portText);
  let info;
  try {
    info = await stat(root);
  } catch (error) {
    fail(error.code === 'ENOENT' ? `${root}: no such folder` : `${root}: ${error.message}`);
  }
  if (!info.isDirectory()) fail(`${root}: not a folder`);
  let server;
  try {
    server = await serveFolder(root, port);
  } catch (error) {
    if (error.code === 'EADDRINUSE') fail(`port ${port} is in use`);
    if (error.code === 'EACCES') fail(`port ${port}: not allowed for this user`);
    fail(`port ${port}: ${error.message}`);
  }
  console.log(`serving http://127.0.0.1:${server.address().port}/ (${root}); Ctrl+C stops`);
}

if (process.argv[1] && import.meta.url === pathToFileURL(process.argv[1]).href) {
  await main(process.argv.slice(2));
}
