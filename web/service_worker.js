// The page's service worker (scripts/finish-web.mjs writes sw.js from this, with the build's name,
// its files' SHA-256 and the optional files): the network first, so a new build is seen at once;
// this build's files, cached under the build's name, when the network is not there.
//
// One build whole or none: the cache is filled only when every file of the build arrived and is
// the build's own (its hash), and each page is served from one source. A page whose index.html
// came from the cache gets every file from the cache; one whose index.html came from the network
// and is this build's may fall back to the cache file by file; one of another build gets the
// network only, so that it never runs with this build's scripts. A file that may be missing
// (Nubilo_Config.txt) is cached as the server answered, found or not, and never fails the install.
// A new build brings a new worker, which caches its own files and drops every other build's.
'use strict';

const build = '@BUILD@';
const files = @FILES@;
const optional = @OPTIONAL@;
const cacheName = 'nubilo-' + build;

async function sha256(buffer) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', buffer));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Tells every page of this origin, controlled or not, that offline use is not ready and why.
async function tellPages(reason) {
  for (const client of await self.clients.matchAll({ includeUncontrolled: true, type: 'window' })) {
    client.postMessage({ nubilo: 'offline-not-ready', build, reason });
  }
}

async function fill() {
  const fetched = [];
  for (const [name, hash] of Object.entries(files)) {
    const request = new Request(name, { cache: 'reload' });
    const response = await fetch(request);
    if (!response.ok) throw new Error(`${name}: the server answered ${response.status}`);
    if (await sha256(await response.clone().arrayBuffer()) !== hash) {
      throw new Error(`${name} is not this build's (a newer build is being served?)`);
    }
    fetched.push([request, response]);
  }
  for (const name of optional) {
    const request = new Request(name, { cache: 'reload' });
    const response = await fetch(request);
    if (!response.ok && response.status !== 404) throw new Error(`${name}: the server answered ${response.status}`);
    fetched.push([request, response]);
  }
  const cache = await caches.open(cacheName);
  await Promise.all(fetched.map(([request, response]) => cache.put(request, response)));
}

self.addEventListener('install', (event) => {
  event.waitUntil(fill().then(() => self.skipWaiting(), async (failure) => {
    await caches.delete(cacheName);
    await tellPages(failure.message || String(failure));
    throw failure;
  }));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('nubilo-') && k !== cacheName).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

// Where each page's files come from, by its client id: 'cache', 'this' (this build, from the
// network) or 'network' (another build). A page this worker did not see load (it was claimed, or
// the worker was restarted) counts as this build from the network.
const sources = new Map();
const pagePaths = new Set([new URL('./', self.registration.scope).pathname,
                           new URL('index.html', self.registration.scope).pathname]);

async function fromCache(request) {
  const cache = await caches.open(cacheName);
  return cache.match(request, { ignoreSearch: true, ignoreVary: true });
}

async function page(event) {
  const request = event.request;
  let response;
  try {
    response = await fetch(request);
  } catch (failure) {
    const cached = await fromCache(new Request('./'));
    if (!cached) throw failure;
    sources.set(event.resultingClientId, 'cache');
    return cached;
  }
  const ours = response.ok && await sha256(await response.clone().arrayBuffer()) === files['./'];
  sources.set(event.resultingClientId, ours ? 'this' : 'network');
  return response;
}

async function file(event) {
  const request = event.request;
  const source = sources.get(event.clientId) || 'this';
  // A worker the page starts takes its files from where the page's came.
  if (event.resultingClientId) sources.set(event.resultingClientId, source);
  if (source === 'cache') return (await fromCache(request)) || fetch(request);
  if (source === 'network') return fetch(request);
  try {
    return await fetch(request);
  } catch (failure) {
    const cached = await fromCache(request);
    if (cached) return cached;
    throw failure;
  }
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (request.mode === 'navigate') {
    if (pagePaths.has(url.pathname)) event.respondWith(page(event));
    return;
  }
  event.respondWith(file(event));
});

self.addEventListener('message', (event) => {
  // A page asks whether this build is cached (it may have loaded before the worker installed).
  if (event.data && event.data.nubilo === 'offline-ready?') {
    caches.has(cacheName).then((ready) => event.source.postMessage({ nubilo: ready ? 'offline-ready' : 'offline-not-ready',
                                                                       build, reason: ready ? '' : 'not cached' }));
  }
});
