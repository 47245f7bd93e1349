// The program in a worker, drawing on the page's canvas through its OffscreenCanvas: the page
// (nubilo_page.js) keeps the bar, the dialogs, the downloads and the PNG encoder, and sends the
// input as messages. Messages from the page: start, event, area, hidden, again, answer (a dialog
// closed or a PNG encoded). To the page: placed, frame, dialog, outputs, ended, png, log.
'use strict';

importScripts('nubilo_constants.js', 'nubilo_screen.js', 'nubilo_program.js');

let program = null;
let asked = 0;
const waiting = new Map();  // question number -> resume
function ask(kind, data, transfer) {
  const id = ++asked;
  return new Promise((resume) => {
    waiting.set(id, resume);
    postMessage({ kind, id, ...data }, transfer || []);
  });
}

self.onmessage = (e) => {
  const m = e.data;
  switch (m.kind) {
    case 'start': {
      const host = {
        settings: m.settings, area: m.area, hidden: m.hidden,
        placed: (placement) => postMessage({ kind: 'placed', placement }),
        frame: (steps) => postMessage({ kind: 'frame', steps }),
        dialog: (caption, text) => ask('dialog', { caption, text }),
        outputs: (files, download) => postMessage({ kind: 'outputs', files, download }),
        ended: (exitCode, error, report) => postMessage({ kind: 'ended', exitCode, error, report }),
        encodePng: (rgba, width, height) => ask('png', { rgba, width, height }, [rgba.buffer]),
        log: (text) => postMessage({ kind: 'log', text }),
      };
      program = self.NubiloProgram.start(host, m.canvas, m.wasm, m.files);
      importScripts('nubilo.js');
      break;
    }
    case 'answer': {
      const resume = waiting.get(m.id);
      waiting.delete(m.id);
      if (resume) resume(m.value);
      break;
    }
    case 'event': program.push(m.event); break;
    case 'area': program.setArea(m.area); break;
    case 'hidden': program.setHidden(m.hidden); break;
    case 'again': program.again(); break;
    default: break;
  }
};
