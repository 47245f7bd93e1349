// make web with nothing changed does nothing: run right after the page's build (make test runs
// scripts/build-web --if-ready first), the same build again compiles, links, copies and finishes
// nothing, so no file of the page and no object of its build is written again.
//   node tests/web/build_idle_test.mjs SOURCE_DIR
import { spawnSync } from 'node:child_process';
import { existsSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';

const root = process.argv[2];
const page = join(root, 'build/web');
const build = join(root, 'build/web-build');
if (!existsSync(join(build, 'CMakeCache.txt')) || !existsSync(page)) {
  if (process.env.CI) {
    console.error('FAIL: no web build (make web)');
    process.exit(1);
  }
  console.log('SKIP: no web build (make web)');
  process.exit(77);
}

// The modification time of every file the build makes: the page's files, and the build's
// objects, libraries and outputs (its own bookkeeping aside).
const made = /\.(o|a|js|wasm|html|png|br|gz|txt|webmanifest|stamp|h)$/;
function times(dir, into = new Map()) {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) times(path, into);
    else if (entry.isFile() && made.test(entry.name) && !entry.name.endsWith('.log')) into.set(path, statSync(path).mtimeMs);
  }
  return into;
}

const before = new Map([...times(page), ...times(build)]);
const again = spawnSync(join(root, 'scripts/build-web'), ['--if-ready'], { cwd: root, encoding: 'utf8', timeout: 240000 });
if (again.status !== 0) {
  console.error(`FAIL: scripts/build-web --if-ready failed:\n${again.stdout}${again.stderr}`);
  process.exit(1);
}
const after = new Map([...times(page), ...times(build)]);
const written = [...after].filter(([path, time]) => before.get(path) !== time).map(([path]) => path.slice(root.length + 1));
if (written.length > 0) {
  console.error(`FAIL: the page's build with nothing changed wrote ${written.length} files again:\n  ${written.slice(0, 20).join('\n  ')}`);
  process.exit(1);
}
console.log(`ok: nothing written again (${after.size} files)`);
