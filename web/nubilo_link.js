// The configuration in a link (Copy link's configz=): the file's bytes as they were served,
// deflated and in base64url, so that every encoding the program reads (UTF-16 too) and every
// byte of markup come back as they were. The page's address is the only place they travel.
// It reads the inflated stream with nubilo_fetch.js's limited reader, so that file comes first.
'use strict';

self.NubiloLink = (function () {
  // The longest link Copy link makes: far below what every browser takes, and below the 16 KiB
  // that Node's HTTP server (make serve) allows for a request's whole header.
  const longestLink = 8000;
  // The most a configz= value may inflate to. A link is anyone's to make, and deflate packs up to
  // about 1032 bytes in one, so a long enough link would otherwise fill the visitor's memory.
  // Copy link's own links (at most longestLink characters) inflate to under 7 MB.
  const largestInflated = 16 * 1024 * 1024;

  function toBase64Url(bytes) {
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text)) throw new Error('not base64url');
    const plain = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
    const bytes = new Uint8Array(plain.length);
    for (let i = 0; i < plain.length; ++i) bytes[i] = plain.charCodeAt(i);
    return bytes;
  }

  // The bytes through a CompressionStream.
  async function through(stream, bytes) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }

  // The configuration's bytes as configz's value; throws where the browser cannot deflate.
  async function encode(bytes) {
    return toBase64Url(await through(new CompressionStream('deflate-raw'), bytes));
  }

  // configz's value back to the bytes; throws with the reason when it is not one. Inflated a
  // piece at a time, and let go at the first byte over largestInflated.
  async function decode(text) {
    if (typeof DecompressionStream !== 'function') throw new Error('this browser cannot inflate it');
    const reader = new Blob([fromBase64Url(text)]).stream().pipeThrough(new DecompressionStream('deflate-raw')).getReader();
    return self.NubiloFetch.readAtMost(reader, largestInflated,
                                       () => new Error(`it inflates to more than ${largestInflated / (1024 * 1024)} MiB`));
  }

  return { longestLink, encode, decode };
})();
