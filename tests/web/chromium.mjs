// Headless Chromium driven over its DevTools protocol on a pipe (fds 3 and 4): no driver
// package, no port. Each browser gets a new empty profile folder and is ended by its pid.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { delimiter, join } from 'node:path';

// Chromium from NUBILO_CHROMIUM, else the first of the usual names on PATH.
export function findChromium() {
  if (process.env.NUBILO_CHROMIUM) return process.env.NUBILO_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const path = join(dir, name);
      if (dir && existsSync(path)) return path;
    }
  }
  return null;
}

// Browsers still running, ended by their pids if this process ends first.
const running = new Set();
process.on('exit', () => {
  for (const pid of running) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* already gone */ }
  }
});

export class Browser {
  static async launch(executable, { width = 1280, height = 800, scratch = tmpdir() } = {}) {
    const profile = mkdtempSync(join(scratch, 'chromium-profile-'));
    const args = [
      '--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--no-default-browser-check',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--disable-extensions', '--disable-dev-shm-usage', '--mute-audio', '--hide-scrollbars',
      // Timers and frames keep their pace in a page nobody looks at.
      '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
      `--window-size=${width},${height}`, `--user-data-dir=${profile}`, '--remote-debugging-pipe', 'about:blank',
    ];
    // Chromium refuses to start as root with its sandbox on; users are not root.
    if (process.getuid?.() === 0) args.unshift('--no-sandbox');
    const child = spawn(executable, args, {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'],
      env: { ...process.env, XDG_RUNTIME_DIR: profile, XDG_CONFIG_HOME: profile, XDG_CACHE_HOME: profile,
             DBUS_SESSION_BUS_ADDRESS: 'disabled:' },
    });
    const browser = new Browser(child, profile);
    await browser.attach();
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.stderr = '';
    running.add(child.pid);
    this.exited = new Promise((done) => child.once('exit', () => { running.delete(child.pid); done(); }));
    child.stderr.on('data', (d) => { this.stderr = (this.stderr + d).slice(-20000); });
    let buffer = '';
    child.stdio[4].on('data', (chunk) => {
      buffer += chunk.toString('utf8');
      let end;
      while ((end = buffer.indexOf('\0')) >= 0) {
        const message = JSON.parse(buffer.slice(0, end));
        buffer = buffer.slice(end + 1);
        this.dispatch(message);
      }
    });
    this.exited.then(() => {
      for (const { fail } of this.pending.values()) fail(new Error('chromium exited: ' + this.stderr.slice(-2000)));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiting) return;
      if (message.error) waiting.fail(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.done(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = this.session) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((done, fail) => {
      this.pending.set(id, { done, fail, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  async attach() {
    const { targetInfos } = await this.send('Target.getTargets', {}, null);
    const page = targetInfos.find((t) => t.type === 'page');
    const { sessionId } = await this.send('Target.attachToTarget', { targetId: page.targetId, flatten: true }, null);
    this.session = sessionId;
    this.console = [];
    this.errors = [];
    this.listeners.push((m) => {
      if (m.sessionId !== this.session) return;
      if (m.method === 'Runtime.consoleAPICalled') {
        this.console.push(m.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || '')).join(' '));
      } else if (m.method === 'Runtime.exceptionThrown') {
        const d = m.params.exceptionDetails;
        this.errors.push((d.exception && d.exception.description) || d.text);
      }
    });
    await this.send('Runtime.enable');
    await this.send('Page.enable');
  }

  // Navigates and waits for the new page's load event, so nothing of the last page is read.
  async open(url, timeoutMs = 30000) {
    this.console.length = 0;
    this.errors.length = 0;
    let loaded;
    const load = new Promise((done) => { loaded = done; });
    const listener = (m) => { if (m.sessionId === this.session && m.method === 'Page.loadEventFired') loaded(); };
    this.listeners.push(listener);
    try {
      await this.send('Page.navigate', { url });
      let timer;
      const late = new Promise((_, fail) => { timer = setTimeout(() => fail(new Error(`${url} did not load`)), timeoutMs); });
      await Promise.race([load, late]).finally(() => clearTimeout(timer));
    } finally {
      this.listeners.splice(this.listeners.indexOf(listener), 1);
    }
  }

  async evaluate(expression) {
    const r = await this.send('Runtime.evaluate', { expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(`${expression}: ${r.exceptionDetails.exception?.description || r.exceptionDetails.text}`);
    return r.result.value;
  }

  // Polls expression until it is truthy; fails after timeoutMs with what the page said.
  async waitFor(expression, timeoutMs) {
    const until = Date.now() + timeoutMs;
    for (;;) {
      let value;
      try { value = await this.evaluate(expression); } catch (e) { value = undefined; }
      if (value) return value;
      if (this.errors.length > 0) throw new Error('page error: ' + this.errors.join('\n'));
      if (Date.now() > until) {
        throw new Error(`timed out waiting for ${expression}\nconsole:\n${this.console.slice(-20).join('\n')}`);
      }
      await new Promise((r) => setTimeout(r, 50));
    }
  }

  mouse(type, x, y, buttons = 1) {
    return this.send('Input.dispatchMouseEvent',
                     { type, x, y, button: 'left', buttons: type === 'mouseReleased' ? 0 : buttons, clickCount: 1 });
  }

  touch(type, points) {
    return this.send('Input.dispatchTouchEvent', { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
  }

  key(type, code, key, modifiers = 0, windowsVirtualKeyCode = 0) {
    return this.send('Input.dispatchKeyEvent', { type, code, key, modifiers, windowsVirtualKeyCode });
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close', {}, null), new Promise((r) => setTimeout(r, 3000))]);
    } catch { /* it is going anyway */ }
    const gone = await Promise.race([this.exited.then(() => true), new Promise((r) => setTimeout(() => r(false), 5000))]);
    if (!gone) {
      try { process.kill(this.child.pid, 'SIGKILL'); } catch { /* already gone */ }
      await this.exited;
    }
    rmSync(this.profile, { recursive: true, force: true });
  }
}
