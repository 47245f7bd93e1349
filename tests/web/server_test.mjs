// make serve's server (scripts/web-server.mjs): what it serves and what it refuses, a FIFO that
// must not hang it, Host, links, Accept-Encoding weights, and the command line's bad ports and
// folders. Needs node only.   node tests/web/server_test.mjs   (NUBILO_SCRATCH: a private folder)
import test from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync, brotliCompressSync } from 'node:zlib';
import { serveFolder } from '../../scripts/web-server.mjs';

const serverScript = resolve(dirname(fileURLToPath(import.meta.url)), '../../scripts/web-server.mjs');
const scratchRoot = process.env.NUBILO_SCRATCH || tmpdir();
mkdirSync(scratchRoot, { recursive: true });
const scratch = mkdtempSync(join(scratchRoot, 'web-server-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

// The served folder: a page, a script with both copies, one with only a .gz, a folder outside
// with a secret, and links into and out of the folder.
const root = join(scratch, 'site');
const outside = join(scratch, 'outside');
mkdirSync(join(root, 'sub'), { recursive: true });
mkdirSync(outside);
const page = '<!doctype html><title>t</title>\n'.repeat(40);
const script = 'console.log(1);\n'.repeat(200);
writeFileSync(join(root, 'index.html'), page);
writeFileSync(join(root, 'sub', 'index.html'), 'sub page\n');
writeFileSync(join(root, 'app.js'), script);
writeFileSync(join(root, 'app.js.br'), brotliCompressSync(script));
writeFileSync(join(root, 'app.js.gz'), gzipSync(script));
writeFileSync(join(root, 'only-gz.txt'), script);
writeFileSync(join(root, 'only-gz.txt.gz'), gzipSync(script));
for (const name of ['app.js', 'app.js.br', 'app.js.gz', 'only-gz.txt', 'only-gz.txt.gz']) {
  utimesSync(join(root, name), 1700000000, 1700000000);
}
writeFileSync(join(outside, 'secret.txt'), 'secret\n');
symlinkSync(join(outside, 'secret.txt'), join(root, 'out.txt'));
symlinkSync(outside, join(root, 'out-folder'));
symlinkSync('app.js', join(root, 'in.js'));
const fifo = spawnSync('mkfifo', [join(root, 'fifo.txt')]);
assert.equal(fifo.status, 0, 'mkfifo');

let server;
let port;
test.before(async () => {
  server = await serveFolder(root);
  port = server.address().port;
});
test.after(() => new Promise((done) => server.close(done)));

// One request, bounded: { status, headers, body }.
function fetchRaw(path, { method = 'GET', headers = {} } = {}) {
  return new Promise((done, fail) => {
    const r = request({ host: '127.0.0.1', port, path, method, headers: { Host: `127.0.0.1:${port}`, ...headers },
                        timeout: 5000 }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    r.on('timeout', () => r.destroy(new Error(`${method} ${path}: no answer in 5 s`)));
    r.on('error', fail);
    r.end();
  });
}

test('GET and HEAD serve files, a folder its index.html, and every other method is 405 with Allow', async () => {
  const got = await fetchRaw('/');
  assert.equal(got.status, 200);
  assert.equal(got.body.toString(), page);
  assert.equal(got.headers['content-type'], 'text/html; charset=utf-8');
  assert.equal((await fetchRaw('/sub/')).body.toString(), 'sub page\n');
  assert.equal((await fetchRaw('/app.js?x=1#y')).body.toString(), script);
  const head = await fetchRaw('/app.js', { method: 'HEAD' });
  assert.deepEqual([head.status, head.headers['content-length'], head.body.length], [200, String(script.length), 0]);
  for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS', 'TRACE', 'PATCH']) {
    const r = await fetchRaw('/app.js', { method });
    assert.deepEqual([r.status, r.headers.allow], [405, 'GET, HEAD'], method);
    assert.ok(!r.body.toString().includes('console.log'), `${method} got the file`);
  }
});

test('only the listening address or localhost, with the port, is answered', async () => {
  for (const [host, status] of [
    [`127.0.0.1:${port}`, 200], [`localhost:${port}`, 200], [`LocalHost:${port}`, 200],
    ['evil.example', 421], [`evil.example:${port}`, 421], ['127.0.0.1', 421], [`127.0.0.1:${port + 1}`, 421],
    [`localhost.evil.example:${port}`, 421], [`127.0.0.1:${port}@evil.example`, 421],
  ]) {
    const r = await fetchRaw('/index.html', { headers: { Host: host } });
    assert.equal(r.status, status, host);
    if (status !== 200) assert.ok(!r.body.toString().includes('<title>'), host);
  }
});

test('nothing outside the folder, by a link or by the path, and no file that is not regular', async () => {
  for (const path of ['/out.txt', '/out-folder/secret.txt', '/../outside/secret.txt', '/%2e%2e/outside/secret.txt',
                      '/sub/..%2f..%2foutside%2fsecret.txt', '/missing.txt', '/fifo.txt', '/app.js%00.txt']) {
    const r = await fetchRaw(path);
    assert.ok(r.status === 404 || r.status === 400, `${path}: ${r.status}`);
    assert.ok(!r.body.toString().includes('secret'), path);
  }
  assert.equal((await fetchRaw('/in.js')).body.toString(), script, 'a link inside the folder is served');
});

test('a FIFO holds no thread: many requests for it at once, and the server still answers', async () => {
  // Node has four file threads; a blocking open of a FIFO would hold one each for ever.
  const answers = await Promise.all(Array.from({ length: 12 }, () => fetchRaw('/fifo.txt')));
  assert.deepEqual([...new Set(answers.map((a) => a.status))], [404]);
  assert.equal((await fetchRaw('/app.js', { headers: { 'Accept-Encoding': 'identity' } })).body.toString(), script);
});

test('Accept-Encoding weights choose the copy: the highest q among the copies there are, none with q=0', async () => {
  for (const [path, accept, expected] of [
    ['/app.js', 'br, gzip', 'br'],
    ['/app.js', 'gzip;q=1.0, br;q=0.1', 'gzip'],
    ['/app.js', 'gzip; q=0.8, br; q=0.9', 'br'],
    ['/app.js', 'br;q=0.5, gzip;q=0.5', 'br'],
    ['/app.js', 'br;q=0, gzip', 'gzip'],
    ['/app.js', 'br;q=0, gzip;q=0', undefined],
    ['/app.js', 'gzip;q=0.000, br;q=0.001', 'br'],
    ['/app.js', 'GZIP', 'gzip'],
    ['/app.js', '*', 'br'],
    ['/app.js', 'br;q=0, *;q=0.5', 'gzip'],
    ['/app.js', 'gzip;q=2, br;q=x', undefined],
    ['/app.js', 'identity', undefined],
    ['/app.js', 'br;q=0.5, identity', undefined],
    ['/app.js', 'br;q=0.5, identity;q=0.4', 'br'],
    ['/app.js', '', undefined],
    ['/only-gz.txt', 'br, gzip;q=0.2', 'gzip'],
    ['/only-gz.txt', 'br', undefined],
  ]) {
    const r = await fetchRaw(path, { headers: { 'Accept-Encoding': accept } });
    const label = `${path} "${accept}"`;
    assert.equal(r.headers['content-encoding'], expected, label);
    assert.equal(r.headers.vary, 'Accept-Encoding', label);
    const body = expected === 'br' ? (await import('node:zlib')).brotliDecompressSync(r.body)
      : expected === 'gzip' ? (await import('node:zlib')).gunzipSync(r.body) : r.body;
    assert.equal(body.toString(), script, label);
  }
  // A copy older than its file is never sent.
  writeFileSync(join(root, 'app.js'), script);
  assert.equal((await fetchRaw('/app.js', { headers: { 'Accept-Encoding': 'br, gzip' } })).headers['content-encoding'], undefined);
});

// The command line, run as make serve runs it: { status, stdout, stderr }, ended by its pid after 10 s.
function runServer(args) {
  return new Promise((done) => {
    const child = spawn(process.execPath, [serverScript, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (d) => { stdout += d; });
    child.stderr.on('data', (d) => { stderr += d; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
    child.on('exit', (status) => {
      clearTimeout(timer);
      done({ status, stdout, stderr });
    });
  });
}

test('a bad port or folder is one line and exit status 2', async () => {
  const taken = createServer();
  await new Promise((done) => taken.listen(0, '127.0.0.1', done));
  const busy = String(taken.address().port);
  try {
    for (const [args, pattern] of [
      [[root, 'abc'], /^web-server: port "abc": a port is a whole number from 0 to 65535$/],
      [[root, '99999'], /^web-server: port "99999": /],
      [[root, '-1'], /^web-server: port "-1": /],
      [[root, '80.5'], /^web-server: port "80.5": /],
      [[root, ''], /^web-server: port "": /],
      [[root, busy], new RegExp(`^web-server: port ${busy} is in use`)],
      [[join(scratch, 'no-such-folder'), '0'], /^web-server: .*no-such-folder: no such folder/],
      [[join(root, 'app.js'), '0'], /^web-server: .*app\.js: not a folder$/],
    ]) {
      const r = await runServer(args);
      const label = args.join(' ');
      assert.equal(r.status, 2, `${label}: ${r.stderr}`);
      assert.equal(r.stdout, '', label);
      const lines = r.stderr.split('\n').filter((l) => l !== '');
      assert.equal(lines.length, 1, `${label}: ${r.stderr}`);
      assert.match(lines[0], pattern, label);
    }
  } finally {
    taken.close();
  }
});

test('a good folder and port: it says where it listens and serves there', async () => {
  const child = spawn(process.execPath, [serverScript, root, '0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const timer = setTimeout(() => child.kill('SIGKILL'), 10000);
  try {
    const line = await new Promise((done, fail) => {
      let out = '';
      child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) done(out); });
      child.on('exit', () => fail(new Error('the server ended')));
    });
    const m = /^serving http:\/\/127\.0\.0\.1:(\d+)\/ /.exec(line);
    assert.ok(m, line);
    const answer = await new Promise((done, fail) => {
      request({ host: '127.0.0.1', port: Number(m[1]), path: '/', timeout: 5000 }, (r) => done(r.statusCode)).on('error', fail).end();
    });
    assert.equal(answer, 200);
  } finally {
    clearTimeout(timer);
    child.kill('SIGTERM');
  }
});
