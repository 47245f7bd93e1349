// The configuration in a link (Copy link's configz=): the file's bytes as they were served,
// deflated and in base64url, so that every encoding the program reads (UTF-16 too) and every
// byte of markup come back as they were. The page's address is the only place they travel.
'use strict';

self.NubiloLink = (function () {
  // The longest link Copy link makes: far below what every browser takes, and below the 16 KiB
  // that Node's HTTP server (make serve) allows for a request's whole header.
  const longestLink = 8000;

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

  // The bytes through a CompressionStream or DecompressionStream.
  async function through(stream, bytes) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }

  // The configuration's bytes as configz's value; throws where the browser cannot deflate.
  async function encode(bytes) {
    return toBase64Url(await through(new CompressionStream('deflate-raw'), bytes));
  }

  // configz's value back to the bytes; throws with the reason when it is not one.
  async function decode(text) {
    if (typeof DecompressionStream !== 'function') throw new Error('this browser cannot inflate it');
    return through(new DecompressionStream('deflate-raw'), fromBase64Url(text));
  }

  return { longestLink, encode, decode };
})();
