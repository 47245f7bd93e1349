// The page's service worker (scripts/finish-web.mjs writes sw.js from this, with the build's name
// and files): the network first, so a new build is seen at once; this build's files, cached
// under the build's name, when the network is not there. A new build brings a new worker, which
// caches its own files and drops every other build's.
'use strict';

const build = '@BUILD@';
const files = @FILES@;
const cacheName = 'nubilo-' + build;

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(cacheName)
    .then((cache) => cache.addAll(files.map((f) => new Request(f, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('nubilo-') && k !== cacheName).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request).catch(async (failure) => {
    const cache = await caches.open(cacheName);
    const cached = await cache.match(request, { ignoreSearch: true, ignoreVary: true }) ||
      (request.mode === 'navigate' ? await cache.match('./') : undefined);
    if (cached) return cached;
    throw failure;
  }));
});
