// Offline use: registers the service worker (sw.js, which keeps this build for a start without
// network) and says in #offline when offline use is not ready: the browser has no service
// worker here, the registration failed, or the worker could not cache this build whole (its
// message says why). Nothing shows while all is well. update() looks for a newer build once, for
// the page to call when its run is under way (the browser's own look at each visit may come late).
'use strict';

self.NubiloOffline = (function () {
  const note = document.getElementById('offline');
  let registration = null;
  let updateAsked = false;

  function notReady(reason) {
    console.log('nubilo: offline use is not ready: ' + reason);
    if (note === null) return;
    note.textContent = 'Offline use is not ready: ' + reason;
    note.title = note.textContent;
    note.hidden = false;
  }

  function update() {
    if (updateAsked) return;
    updateAsked = true;
    if (registration !== null) registration.update().catch(() => { /* offline: the cached build stays */ });
  }

  if (!('serviceWorker' in navigator)) {
    notReady('this browser keeps no service worker for this page');
    return { update() {} };
  }
  if (!window.isSecureContext) {
    notReady('it needs an https: address (or 127.0.0.1)');
    return { update() {} };
  }

  // A worker that goes from installing to redundant failed to cache the build; its own message,
  // which comes first, has the reason.
  function watch(worker) {
    if (!worker) return;
    worker.addEventListener('statechange', () => {
      if (worker.state === 'redundant' && (note === null || note.hidden)) notReady("this build's files could not be cached");
    });
  }

  navigator.serviceWorker.addEventListener('message', (e) => {
    if (e.data && e.data.nubilo === 'offline-not-ready') notReady(String(e.data.reason));
  });

  window.addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').then((r) => {
      registration = r;
      watch(r.installing);
      r.addEventListener('updatefound', () => watch(r.installing));
      if (updateAsked) r.update().catch(() => { /* offline: the cached build stays */ });
    }, (e) => notReady('the service worker could not be registered (' + (e.message || e) + ')'));
  });

  return { update };
})();
