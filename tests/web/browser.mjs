// browser.mjs -- what the browser tests and the browser benchmark share:
// build/web served on 127.0.0.1, Debian's chromium started headless with a
// fresh profile, and the page's scripted runs.
import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { gzipSync } from 'node:zlib';

import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.QUARVEL_CHROMIUM || '/usr/bin/chromium';

const TYPES = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.webmanifest': 'application/manifest+json', '.png': 'image/png',
};

// A static server of `root` on 127.0.0.1 only, gzip-compressing as a
// production server would; counts the compressed bytes it sent.
export async function serve(root) {
  const served = { bytes: 0 };
  const server = createServer((request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname)).replace(/^\/+/, '');
    const file = join(root, path === '' ? 'index.html' : path);
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    const body = gzipSync(readFileSync(file), { level: 9 });
    served.bytes += body.length;
    response.writeHead(200, {
      'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
      'Content-Encoding': 'gzip',
      'Cache-Control': 'no-store',
    });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  served.url = `http://127.0.0.1:${server.address().port}/`;
  served.close = () => new Promise((resolve) => {
    server.close(resolve);
    server.closeAllConnections();
  });
  return served;
}

// Headless chromium with a profile of its own, removed on close.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'quarvel-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`];
  // More flags for a measurement (say --js-flags=--no-liftoff), space-separated.
  if (process.env.QUARVEL_CHROMIUM_FLAGS)
    args.push(...process.env.QUARVEL_CHROMIUM_FLAGS.split(' '));
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0)
    args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: false, args });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return browser;
}

// The address of a scripted run.
export function scriptedUrl(base, clock, keys) {
  return `${base}index.html?clock=${clock}&keys=${Buffer.from(keys).toString('hex')}`;
}

// Run a script in `page`; the result lines once the title says done.
export async function scriptedRun(page, base, clock, keys, timeout = 120000) {
  await page.goto(scriptedUrl(base, clock, keys));
  await page.waitForFunction(() => document.title === 'quarvel: done', { timeout, polling: 20 });
  return page.$eval('#quarvel-result', (element) => element.textContent.trimEnd().split('\n'));
}

// The reference scenes of the shared folder: name, clock, keys and the
// expected status and picture sums; null when the folder is absent.
export function referenceScenes(folder) {
  if (!folder || !existsSync(join(folder, 'clocks.txt')))
    return null;
  const expected = readFileSync(join(folder, 'expected.txt'), 'utf8').trim().split('\n').map((line) => line.split(/\s+/));
  return readFileSync(join(folder, 'clocks.txt'), 'utf8').trim().split('\n').map((line) => {
    const [name, clock] = line.trim().split(/\s+/);
    const mine = expected.filter((fields) => fields[0] === name);
    return {
      name,
      clock,
      keys: readFileSync(join(folder, `${name}.keys`)),
      status: Number(mine.find((fields) => fields[1] === 'status')[2]),
      pictures: mine.filter((fields) => fields[1] !== 'status' && fields[2] !== 'map.bin')
        .map((fields) => `${fields[2]} ${fields[1]}`).sort(),
    };
  });
}

// The native quarvel-headless's status, screen sum and pictures (lines
// `NAME.RAW <sha256>`, sorted by name, as the page reports them) for the
// same run.
export function nativeScreenSum(headless, clock, keys) {
  const directory = mkdtempSync(join(tmpdir(), 'quarvel-native-'));
  try {
    mkdirSync(join(directory, 'pictures'));
    const run = spawnSync(headless, ['--clock', clock, '--dump-screen', '../screen.bin'],
      { cwd: join(directory, 'pictures'), input: keys });
    const screen = readFileSync(join(directory, 'screen.bin')).subarray(0, 64000);
    const pictures = readdirSync(join(directory, 'pictures')).sort()
      .map((name) => `${name} ${createHashHex(readFileSync(join(directory, 'pictures', name)))}`);
    return { status: run.status, sum: createHashHex(screen), pictures };
  } finally {
    rmSync(directory, { recursive: true, force: true });
  }
}

export function createHashHex(bytes) {
  return createHash('sha256').update(bytes).digest('hex');
}
