// A file a setting of the address names (input=), fetched for the program. A link is anyone's to
// make, so only a path of this site is taken: no other origin (a visitor's browser would fetch
// from a third party), no data: or blob: address. The size limit holds while the file streams
// in, so a file without end is never downloaded whole. Every failure is one message in the
// program's own form: "input=ADDRESS: cannot read the file: REASON", or its size message.
'use strict';

self.NubiloFetch = (function () {
  const mib = (bytes) => `${bytes / (1024 * 1024)} MiB`;

  // Resolves to the file's bytes; rejects with an Error whose message is the program's.
  async function sameOriginFile(name, address, limit) {
    const fail = (reason) => new Error(`${name}=${address}: cannot read the file: ${reason}`);
    const tooLarge = () => new Error(`${name}=${address}: the file is larger than ${mib(limit)}`);
    let url;
    try {
      url = new URL(address, window.location.href);
    } catch (_) {
      throw fail('not an address');
    }
    if (url.origin !== window.location.origin || !/^https?:$/.test(url.protocol)) {
      throw fail('only a file of this site is read (a path such as scripts/run.txt)');
    }
    let response;
    try {
      // same-origin mode: a redirect to another site fails too.
      response = await fetch(url, { cache: 'no-store', mode: 'same-origin', credentials: 'same-origin' });
    } catch (e) {
      throw fail(String(e.message || e));
    }
    if (!response.ok) throw fail('HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
    const declared = Number(response.headers.get('Content-Length'));
    if (Number.isFinite(declared) && declared > limit) {
      response.body?.cancel().catch(() => {});
      throw tooLarge();
    }
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    return readAtMost(response.body.getReader(), limit, tooLarge, fail);
  }

  // A stream's bytes, read a piece at a time and let go at the first byte over limit (then
  // tooLarge() is thrown); a failed read throws failed(its reason).
  async function readAtMost(reader, limit, tooLarge, failed = (reason) => new Error(reason)) {
    const chunks = [];
    let total = 0;
    for (;;) {
      let piece;
      try {
        piece = await reader.read();
      } catch (e) {
        throw failed(String(e.message || e));
      }
      if (piece.done) break;
      total += piece.value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw tooLarge();
      }
      chunks.push(piece.value);
    }
    const bytes = new Uint8Array(total);
    let at = 0;
    for (const c of chunks) {
      bytes.set(c, at);
      at += c.length;
    }
    return bytes;
  }

  return { sameOriginFile, readAtMost };
})();
