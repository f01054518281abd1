// test_browser.mjs -- the browser build in Debian's headless chromium, driven
// over the DevTools protocol: scripted runs give the native program's bytes,
// real key events reach the program, the canvas shows screen memory, and
// pictures outlive a reload.
//
//   node --test test_browser.mjs   (with QUARVEL_WEB, QUARVEL_HEADLESS and
//                                   QUARVEL_ACCEPTANCE in the environment)
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, nativeScreenSum, referenceScenes, scriptedRun, scriptedUrl, serve } from './browser.mjs';

const WEB = process.env.QUARVEL_WEB;
const HEADLESS = process.env.QUARVEL_HEADLESS;
const ACCEPTANCE = process.env.QUARVEL_ACCEPTANCE;
const RENDER = process.env.QUARVEL_RENDER;

let server;
let browser;

before(async () => {
  assert.ok(readdirSync(WEB).includes('index.html'), `no browser build in ${WEB}: run make web`);
  server = await serve(WEB);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await server?.close();
});

// A fresh page that records every console error and uncaught exception.
async function openPage() {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 800 });
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error')
      page.errors.push(message.text());
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  return page;
}

// The program's screen memory, as bytes.
function screen(page) {
  return page.evaluate(() => Array.from(HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000)));
}

function same(a, b) {
  return a.length === b.length && a.every((value, i) => value === b[i]);
}

// Wait until screen memory differs from `before` and then holds still.
async function screenChangedFrom(page, before, timeout = 30000) {
  const start = Date.now();
  let last = null;
  for (;;) {
    const now = await screen(page);
    if (!same(now, before) && last !== null && same(now, last))
      return now;
    last = same(now, before) ? null : now;
    if (Date.now() - start >= timeout) {
      // What the page was doing, for the report.
      const state = await page.evaluate(() => `title "${document.title}", ${Module._webKeysWaiting()} keys waiting`);
      assert.fail(`the screen did not change (${state})`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The panel is up: graphics shown and something drawn.
async function panelShown(page) {
  await page.waitForFunction(() => document.getElementById('stage').classList.contains('shown') &&
    typeof Module._webScreenAddress === 'function' &&
    HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000).some((v) => v !== 0),
  { timeout: 30000, polling: 50 });
}

describe('scripted runs', () => {
  const scenes = referenceScenes(ACCEPTANCE);
  test('the reference scenes give the expected sums', { skip: scenes ? false : `no reference scenes at ${ACCEPTANCE}` }, async () => {
    const page = await openPage();
    for (const scene of scenes) {
      const lines = await scriptedRun(page, server.url, scene.clock, scene.keys);
      const pictures = lines.filter((line) => /\.RAW /i.test(line));
      assert.deepEqual(pictures, scene.pictures, `${scene.name}: the pictures`);
      assert.equal(lines.at(-1), `status ${scene.status}`, `${scene.name}: the status`);
      const native = nativeScreenSum(HEADLESS, scene.clock, scene.keys);
      assert.equal(lines.at(-2), `screen ${native.sum}`, `${scene.name}: the screen`);
      assert.equal(native.status, scene.status, `${scene.name}: the native status`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a run whose keys run out ends with status 3, its pictures sorted by name', async () => {
    const page = await openPage();
    // Create Map, a quick view, X to leave it; then the keys run out at the panel.
    const keys = Buffer.from([0, 72, 0, 72, 0, 72, 0, 72, 13, 0, 80, 13, 88]);
    const lines = await scriptedRun(page, server.url, '12:34:56.78', keys);
    const native = nativeScreenSum(HEADLESS, '12:34:56.78', keys);
    assert.equal(lines.at(-1), 'status 3');
    assert.equal(native.status, 3);
    assert.equal(lines.at(-2), `screen ${native.sum}`);
    assert.match(lines[0], /^QUARVEL\.RAW [0-9a-f]{64}$/);
    await page.close();
  });

  test('a picture whose name begins with a dot is reported as the native program writes it', async () => {
    // Filename row, Enter, Enter: the name typed is empty, the picture .RAW.
    const keys = Buffer.from('004800480048004800480048004800480d0d', 'hex');
    const page = await openPage();
    const lines = await scriptedRun(page, server.url, '16:26:29.56', keys);
    const native = nativeScreenSum(HEADLESS, '16:26:29.56', keys);
    assert.ok(native.pictures.some((line) => line.startsWith('.RAW ')), `native: ${native.pictures}`);
    assert.deepEqual(lines.filter((line) => /\.RAW /.test(line)), native.pictures);
    assert.equal(lines.at(-2), `screen ${native.sum}`);
    await page.close();
  });

  test('malformed parameters are refused with status 2 and the program does not run', async () => {
    const page = await openPage();
    await page.goto(`${server.url}index.html?clock=24:00:00.00&keys=0d`);
    await page.waitForFunction(() => document.title === 'quarvel: done', { timeout: 30000 });
    const lines = (await page.$eval('#quarvel-result', (e) => e.textContent)).trimEnd().split('\n');
    assert.match(lines[0], /^error clock wants HH:MM:SS\.CC/);
    assert.equal(lines.at(-1), 'status 2');
    await page.goto(scriptedUrl(server.url, '00:00:00.00', []).replace('keys=', 'keys=0'));
    await page.waitForFunction(() => document.title === 'quarvel: done', { timeout: 30000 });
    assert.match(await page.$eval('#quarvel-result', (e) => e.textContent), /^error keys wants/);
    await page.close();
  });
});

describe('the page with a user', () => {
  let page;
  const downloads = mkdtempSync(join(tmpdir(), 'quarvel-downloads-'));

  before(async () => {
    page = await openPage();
    // Every tone the page starts: its frequency and length in seconds.
    await page.evaluateOnNewDocument(() => {
      window.tones = [];
      const start = OscillatorNode.prototype.start;
      const stop = OscillatorNode.prototype.stop;
      OscillatorNode.prototype.start = function (when) {
        this.startedAt = this.context.currentTime;
        return start.call(this, when);
      };
      OscillatorNode.prototype.stop = function (when) {
        window.tones.push({ hertz: this.frequency.value, seconds: when - this.startedAt });
        return stop.call(this, when);
      };
    });
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(`${server.url}index.html`);
    await panelShown(page);
  });

  after(async () => {
    await page?.close();
    rmSync(downloads, { recursive: true, force: true });
  });

  test('loads with the console phase on the page and no console errors', async () => {
    const text = await page.$eval('#console', (e) => e.textContent);
    assert.match(text, /^Quarvel v\d+\.\d+\nLoading\.\.\.\n/);
    // The title names the version from the start, as during and after a flight.
    assert.match(await page.title(), /^Quarvel v\d+\.\d+$/);
    assert.deepEqual(page.errors, []);
  });

  test('the canvas shows screen memory under the loaded palette', async () => {
    const mismatches = await page.evaluate(() => {
      const screen = HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000);
      const palette = HEAPU8.subarray(Module._webPaletteAddress(), Module._webPaletteAddress() + 768);
      const shown = quarvelPage.screenCanvas.getContext('2d').getImageData(0, 0, 320, 200).data;
      const widen = (v) => Math.floor((Math.min(v, 63) * 255 + 31) / 63);
      let wrong = 0;
      for (let i = 0; i < 64000; ++i) {
        for (let c = 0; c < 3; ++c)
          wrong += shown[i * 4 + c] !== widen(palette[screen[i] * 3 + c]) ? 1 : 0;
      }
      return wrong;
    });
    assert.equal(mismatches, 0);
  });

  test('a failed load beeps 500 Hz for half a second, then the panel is back; its notice stays 2 s', async () => {
    // No picture is stored yet: L fails and beeps.
    await page.keyboard.press('l');
    await page.waitForFunction(() => window.tones.length > 0, { timeout: 5000, polling: 10 });
    const shownAt = Date.now();
    assert.deepEqual(await page.evaluate(() => window.tones), [{ hertz: 500, seconds: 0.5 }]);
    // The panel is drawn again once the beep is over.
    await screenChangedFrom(page, await screen(page));
    assert.match(await page.$eval('#notice', (e) => e.textContent), /no picture QUARVEL\.RAW/);
    await page.waitForFunction(() => document.getElementById('notice').textContent === '', { timeout: 10000, polling: 50 });
    assert.ok(Date.now() - shownAt >= 1500, 'the notice stays as long as the desktop\'s banner');
  });

  test('F11 takes the page to fullscreen and back, and the program sees no key', async () => {
    const before = await screen(page);
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 10000 });
    await page.keyboard.press('F11');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 10000 });
    assert.ok(same(await screen(page), before));
  });

  test('arrow keys move the panel cursor', async () => {
    const before = await screen(page);
    await page.keyboard.press('ArrowUp');
    await screenChangedFrom(page, before);
  });

  test('Create Map grows the thumbnail, and a render draws and is saved', async () => {
    // From the row above Quit, three more up to Create Map.
    for (let i = 0; i < 3; ++i)
      await page.keyboard.press('ArrowUp');
    let before = await screen(page);
    await page.keyboard.press('Enter');
    const map = await screenChangedFrom(page, before);
    before = map;
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => FS.readdir('/pictures').includes('QUARVEL.RAW'), { timeout: 60000 });
    const picture = await page.evaluate(() => Array.from(FS.readFile('/pictures/QUARVEL.RAW')));
    assert.ok(same(await screen(page), picture), 'the screen holds the saved picture');
    assert.ok(picture.some((v) => v !== 0));
    await page.keyboard.press('x');
    await screenChangedFrom(page, picture);
  });

  test('Shift+F11 shows the quarvel-render command that makes the picture again', async () => {
    await page.keyboard.down('Shift');
    await page.keyboard.press('F11');
    await page.keyboard.up('Shift');
    await page.waitForFunction(() => document.getElementById('notice').textContent.startsWith('quarvel-render '),
      { timeout: 10000 });
    const words = (await page.$eval('#notice', (e) => e.textContent)).split(' ');
    assert.deepEqual(words.slice(-2), ['-o', 'QUARVEL.png']);
    // The same render as the picture file, to compare byte for byte.
    const folder = mkdtempSync(join(tmpdir(), 'quarvel-remake-'));
    try {
      execFileSync(RENDER, [...words.slice(1, -2), '-q', '-o', 'remade.raw'], { cwd: folder });
      const stored = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/pictures/QUARVEL.RAW'))));
      assert.ok(readFileSync(join(folder, 'remade.raw')).equals(stored));
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
    await page.evaluate(() => quarvelPage.notice(''));
  });

  test('a flight from the picture moves and turns with the arrow keys and Esc gives the picture back', async () => {
    // The picture saved by this render, not the last one: that may be less
    // than seconds old on a busy machine, and a key typed while this render
    // still draws would stop it.
    const saved = await page.evaluate(() => FS.stat('/pictures/QUARVEL.RAW').mtime.getTime());
    await page.keyboard.press('Enter');  // the cursor is on Render LandScape
    await page.waitForFunction((was) => FS.stat('/pictures/QUARVEL.RAW').mtime.getTime() > was, { timeout: 60000 },
      saved);
    const picture = await screenChangedFrom(page, []);
    await page.keyboard.press('f');
    await page.waitForFunction(() => / - flying/.test(document.title), { timeout: 10000 });
    await page.keyboard.press('ArrowUp');
    const moved = await screenChangedFrom(page, picture);
    await page.keyboard.press('ArrowRight');  // a turn of 5 degrees
    await screenChangedFrom(page, moved);
    assert.match(await page.title(), /^Quarvel v\d+\.\d+ - flying: .*, heading 5$/);
    await page.keyboard.press('Escape');
    await page.waitForFunction((bytes) => {
      const now = HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000);
      return now.every((v, i) => v === bytes[i]);
    }, { timeout: 10000, polling: 50 }, picture);
    await page.keyboard.press('x');
    await screenChangedFrom(page, picture);
  });

  test('the download buttons give the picture as 320 x 200 and 1600 x 1200 PNG and as .RAW', async () => {
    for (const id of ['png', 'png43', 'raw'])
      await page.click(`#${id}`);
    const expected = { 'QUARVEL.png': [320, 200], 'QUARVEL-4x3.png': [1600, 1200] };
    for (let waited = 0; readdirSync(downloads).filter((n) => !n.endsWith('.crdownload')).length < 3; waited += 100) {
      assert.ok(waited < 20000, `downloads: ${readdirSync(downloads)}`);
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
    for (const [name, [width, height]] of Object.entries(expected)) {
      const png = readFileSync(join(downloads, name));
      assert.equal(png.toString('latin1', 1, 4), 'PNG');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [width, height], name);
    }
    const raw = readFileSync(join(downloads, 'QUARVEL.RAW'));
    const stored = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/pictures/QUARVEL.RAW'))));
    assert.ok(raw.equals(stored));
  });

  test('opening a file too short to be a picture changes nothing', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quarvel-open-'));
    const short = join(folder, 'SHORT.RAW');
    writeFileSync(short, Buffer.alloc(63999, 7));
    const before = await screen(page);
    // A long notice at 800 pixels wide leaves the picture where it was.
    await page.setViewport({ width: 800, height: 600 });
    const canvasBox = () => page.$eval('#screen', (e) => JSON.stringify(e.getBoundingClientRect()));
    const box = await canvasBox();
    const input = await page.$('#open');
    await input.uploadFile(short);
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '', { timeout: 10000 });
    assert.match(await page.$eval('#notice', (e) => e.textContent), /63999 bytes.*Nothing was changed/);
    assert.equal(await canvasBox(), box, 'the notice moves the picture');
    await page.setViewport({ width: 1024, height: 800 });
    assert.ok(!(await page.evaluate(() => FS.readdir('/pictures'))).includes('SHORT.RAW'));
    assert.ok(same(await screen(page), before));
    rmSync(folder, { recursive: true, force: true });
  });

  test('a .RAW dropped on the page opens as the Open button does; a short one is refused', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quarvel-drop-'));
    const session = await page.createCDPSession();
    const cases = [
      { file: 'DROPPED.raw', bytes: Buffer.alloc(64000).map((_, i) => (i * 13) & 255), stored: 'DROPPED.RAW' },
      { file: 'TINY.RAW', bytes: Buffer.alloc(100, 9), notice: /TINY\.RAW is not a picture: it has 100 bytes.*Nothing was changed/ },
    ];
    for (const drop of cases) {
      const path = join(folder, drop.file);
      writeFileSync(path, drop.bytes);
      const before = await screen(page);
      // A real drag of a file from the desktop, over the canvas.
      const data = { items: [], files: [path], dragOperationsMask: 1 };
      for (const type of ['dragEnter', 'dragOver', 'drop'])
        await session.send('Input.dispatchDragEvent', { type, x: 300, y: 200, data });
      if (drop.stored) {
        await page.waitForFunction((expected) => {
          const now = HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000);
          return now.every((v, i) => v === expected[i]);
        }, { timeout: 10000, polling: 50 }, Array.from(drop.bytes));
        assert.ok((await page.evaluate(() => FS.readdir('/pictures'))).includes(drop.stored));
        await page.keyboard.press('x');
        await screenChangedFrom(page, Array.from(drop.bytes));
      } else {
        await page.waitForFunction(() => document.getElementById('notice').textContent !== '', { timeout: 10000 });
        assert.match(await page.$eval('#notice', (e) => e.textContent), drop.notice);
        assert.ok(same(await screen(page), before));
      }
    }
    await session.detach();
    rmSync(folder, { recursive: true, force: true });
  });

  test('a saved picture survives a reload and L shows it', async () => {
    const picture = await page.evaluate(() => Array.from(FS.readFile('/pictures/QUARVEL.RAW')));
    await page.reload();
    await panelShown(page);
    assert.ok((await page.evaluate(() => FS.readdir('/pictures'))).includes('QUARVEL.RAW'));
    await page.keyboard.press('l');
    await page.waitForFunction((bytes) => {
      const screen = HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000);
      return screen.every((v, i) => v === bytes[i]);
    }, { timeout: 10000, polling: 50 }, picture);
    await page.keyboard.press('x');
  });

  test('an opened .RAW is kept under its name and shown as L shows it', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'quarvel-open-'));
    const file = join(folder, 'opened.raw');
    const bytes = Buffer.alloc(64000);
    for (let i = 0; i < bytes.length; ++i)
      bytes[i] = (i * 7) & 255;
    writeFileSync(file, bytes);
    await (await page.$('#open')).uploadFile(file);
    await page.waitForFunction((expected) => {
      const screen = HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000);
      return screen.every((v, i) => v === expected[i]);
    }, { timeout: 10000, polling: 50 }, Array.from(bytes));
    assert.ok((await page.evaluate(() => FS.readdir('/pictures'))).includes('opened.RAW'));
    await page.keyboard.press('x');
    rmSync(folder, { recursive: true, force: true });
  });

  test('a failed save shows why in the notice line until Esc gives it up', async () => {
    // Esc jumps to Quit; seven rows up is the Filename row. A name with '/'
    // is no picture name: the save fails and waits for a key.
    await page.keyboard.press('Escape');
    for (let i = 0; i < 7; ++i)
      await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await page.keyboard.type('a/b');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => /cannot save a\/b\.RAW/.test(document.getElementById('notice').textContent),
      { timeout: 10000, polling: 50 });
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('notice').textContent === '', { timeout: 10000, polling: 50 });
  });

  test('Quit ends the program, says so and offers to start again', async () => {
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => document.getElementById('ended').classList.contains('shown'), { timeout: 10000 });
    assert.match(await page.$eval('#console', (e) => e.textContent), /Thanks for using QUARVEL/);
    // Only "Start again" is left, a button like the others were.
    assert.equal(await page.$eval('#bar', (e) => e.getBoundingClientRect().height), 0);
    assert.equal(await page.$eval('#again', (e) => getComputedStyle(e).backgroundColor), 'rgb(34, 34, 34)');
    assert.deepEqual(page.errors, []);
  });
});

// IndexedDB that never answers until the test lets it: its requests are held
// (window.answerStorage() sends them on); with `never`, they are dropped.
function holdStorage(never) {
  const real = window.indexedDB;
  const held = [];
  let answered = false;
  const open = (name, version) => {
    if (answered)
      return real.open(name, version);
    const request = {};
    held.push({ name, version, request });
    return request;
  };
  Object.defineProperty(window, 'indexedDB', { value: { open }, configurable: true });
  window.answerStorage = () => {
    if (never)
      return;
    answered = true;
    for (const { name, version, request } of held) {
      const sent = real.open(name, version);
      sent.onupgradeneeded = (event) => request.onupgradeneeded?.(event);
      sent.onsuccess = (event) => {
        request.result = sent.result;
        request.onsuccess?.(event);
      };
      sent.onerror = (event) => request.onerror?.(event);
    }
  };
}

describe('storage that does not answer', () => {
  // Each test in a browser context of its own: its own IndexedDB.
  const folder = mkdtempSync(join(tmpdir(), 'quarvel-storage-'));
  after(() => rmSync(folder, { recursive: true, force: true }));

  async function pageIn(context, never) {
    const page = await context.newPage();
    await page.setViewport({ width: 1024, height: 800 });
    if (never !== undefined)
      await page.evaluateOnNewDocument(holdStorage, never);
    await page.goto(`${server.url}index.html`);
    await panelShown(page);
    return page;
  }

  async function open(page, name, bytes) {
    const path = join(folder, name);
    writeFileSync(path, bytes);
    await (await page.$('#open')).uploadFile(path);
    await page.waitForFunction((file) => FS.readdir('/pictures').includes(file), { timeout: 10000 },
      name.replace(/\.raw$/i, '.RAW'));
  }

  const picture = (value) => Buffer.alloc(64000, value);
  // A page opened in `context` once its storage holds these pictures (name:
  // the value of their bytes); the writing through takes a moment.
  async function storedInDatabase(context, pictures) {
    for (let waited = 0; ; waited += 100) {
      const page = await pageIn(context);
      const found = await page.evaluate((names) => names.map((name) =>
        FS.readdir('/pictures').includes(name) ? FS.readFile(`/pictures/${name}`)[0] : null), Object.keys(pictures));
      if (found.every((value, i) => value === Object.values(pictures)[i]))
        return page;
      assert.ok(waited < 10000, `stored: ${found}`);
      await page.close();
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  }
  const stored = (page, name) => page.evaluate((file) => Array.from(FS.readFile(`/pictures/${file}`).subarray(0, 4)), name);

  test('the panel comes without it, with a notice that pictures last only until the page closes', async (t) => {
    const context = await browser.createBrowserContext();
    const page = await pageIn(context, true);
    t.diagnostic(`time to the panel: ${(await page.evaluate(() => quarvelPage.shownAt)).toFixed(0)} ms`);
    assert.match(await page.$eval('#notice', (e) => e.textContent), /storage does not answer: pictures are kept only until the page is closed/);
    await open(page, 'HELD.raw', picture(5));
    assert.deepEqual(await stored(page, 'HELD.RAW'), [5, 5, 5, 5]);
    await context.close();
  });

  test('storage that answers late is taken up, keeping the pictures saved meanwhile', async () => {
    const context = await browser.createBrowserContext();
    // Stored before: OLD and SAME.
    let page = await pageIn(context);
    await open(page, 'OLD.raw', picture(1));
    await open(page, 'SAME.raw', picture(2));
    await page.close();
    await (await storedInDatabase(context, { 'OLD.RAW': 1, 'SAME.RAW': 2 })).close();
    page = await pageIn(context, false);
    assert.match(await page.$eval('#notice', (e) => e.textContent), /storage does not answer/);
    // Saved meanwhile: SAME again and NEW.
    await open(page, 'SAME.raw', picture(3));
    await open(page, 'NEW.raw', picture(4));
    await page.evaluate(() => window.answerStorage());
    await page.waitForFunction(() => /storage answered/.test(document.getElementById('notice').textContent), { timeout: 10000 });
    const expected = { 'OLD.RAW': 1, 'SAME.RAW': 3, 'NEW.RAW': 4 };
    for (const [name, value] of Object.entries(expected))
      assert.deepEqual(await stored(page, name), [value, value, value, value], name);
    // ... and written through: a page opened afterwards finds them.
    await storedInDatabase(context, expected);
    await context.close();
  });
});

describe('offline', () => {
  test('installable: the manifest names its icons and a service worker controls the page', async () => {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`${server.url}index.html`);
    await panelShown(page);
    const manifest = await page.evaluate(async () =>
      (await fetch(document.querySelector('link[rel=manifest]').href)).json());
    assert.equal(manifest.display, 'standalone');
    for (const icon of manifest.icons) {
      const size = await page.evaluate(async (src) => {
        const image = await createImageBitmap(await (await fetch(src)).blob());
        return `${image.width}x${image.height}`;
      }, icon.src);
      assert.equal(size, icon.sizes, icon.src);
    }
    assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'));
    await context.close();
  });

  test('a second load with the server stopped still reaches the panel', async () => {
    const context = await browser.createBrowserContext();
    const own = await serve(WEB);
    const page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(String(error)));
    await page.goto(`${own.url}index.html`);
    await panelShown(page);
    // The worker has its files once it is active.
    await page.waitForFunction(async () => (await navigator.serviceWorker.getRegistration())?.active?.state === 'activated',
      { timeout: 30000, polling: 100 });
    await own.close();
    await page.reload();
    await panelShown(page);
    assert.match(await page.$eval('#console', (e) => e.textContent), /^Quarvel v\d+\.\d+\nLoading\.\.\.\n/);
    assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
    assert.deepEqual(page.errors, []);
    await context.close();
  });
});

// A digest of screen memory (FNV-1a), cheaper to fetch than its bytes.
const screenDigest = (page) => page.evaluate(() => {
  const bytes = HEAPU8.subarray(Module._webScreenAddress(), Module._webScreenAddress() + 64000);
  let digest = 2166136261;
  for (const byte of bytes)
    digest = Math.imul(digest ^ byte, 16777619);
  return digest >>> 0;
});

// The screen's digest once it has held still for a while.
async function settled(page, timeout = 60000) {
  const start = Date.now();
  let last = await screenDigest(page);
  for (let still = 0; still < 4; ++still) {
    await new Promise((resolve) => setTimeout(resolve, 50));
    const now = await screenDigest(page);
    if (now !== last)
      still = -1;
    last = now;
    assert.ok(Date.now() - start < timeout, 'the screen did not hold still');
  }
  return last;
}

describe('touch controls', () => {
  // A page of its own context with this viewport, its clock held still so
  // that two pages make the same map.
  async function touchPage(width, height, touch) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setViewport({ width, height, hasTouch: touch, isMobile: touch });
    await page.evaluateOnNewDocument(() => {
      const now = Date.UTC(2026, 5, 1, 12, 34, 56, 780);
      Date.now = () => now;
    });
    await page.goto(`${server.url}index.html`);
    await panelShown(page);
    return page;
  }

  test('each control gives the screens its key gives: map, render, every flight step, Esc, L', async () => {
    const keys = await touchPage(844, 390, true);
    const touch = await touchPage(844, 390, true);
    assert.ok(await touch.evaluate(() => document.body.classList.contains('touching')), 'shown on a touch screen');
    // [key, the control typing it, whether the screen changes]
    const steps = [
      ['ArrowUp', '#pad .up', true], ['ArrowUp', '#pad .up', true], ['ArrowUp', '#pad .up', true],
      ['ArrowUp', '#pad .up', true], ['Enter', '[data-code=Enter]', true], ['p', '[data-code=KeyP]', false],
      ['ArrowDown', '#pad .down', true], ['Enter', '[data-code=Enter]', true], ['f', '[data-code=KeyF]', false],
      ['ArrowUp', '#pad .up', true], ['ArrowDown', '#pad .down', true], ['ArrowLeft', '#pad .left', true],
      ['ArrowRight', '#pad .right', true], ['PageUp', '[data-code=PageUp]', true],
      ['PageDown', '[data-code=PageDown]', true], ['ArrowLeft', '#keys [data-code=ArrowLeft]', true],
      ['ArrowRight', '#keys [data-code=ArrowRight]', true], ['Escape', '[data-code=Escape]', false],
      ['Enter', '[data-code=Enter]', true], ['l', '[data-code=KeyL]', true], ['Escape', '[data-code=Escape]', true],
    ];
    let before = await settled(keys);
    for (const [key, control, changes] of steps) {
      await keys.keyboard.press(key);
      const box = await (await touch.$(control)).boundingBox();
      await touch.touchscreen.tap(box.x + box.width / 2, box.y + box.height / 2);
      const [byKey, byTouch] = await Promise.all([settled(keys), settled(touch)]);
      if (changes)
        assert.notEqual(byKey, before, `${key}: the screen changes`);
      assert.equal(byTouch, byKey, `${control} gives what ${key} gives`);
      before = byKey;
    }
    await keys.browserContext().close();
    await touch.browserContext().close();
  });

  test('at 390 x 844, 844 x 390 and 1280 x 960 the whole picture shows at 4:3, no control over it', async () => {
    for (const [width, height, touch] of [[390, 844, true], [844, 390, true], [1280, 960, false]]) {
      const size = `${width} x ${height}`;
      const page = await touchPage(width, height, touch);
      // Without a touch screen the controls come on request.
      if (!touch)
        await page.click('#touch');
      await settled(page);
      const layout = await page.evaluate(() => {
        const box = (element) => {
          const r = element.getBoundingClientRect();
          return { x: r.left, y: r.top, w: r.width, h: r.height };
        };
        return {
          canvas: box(document.getElementById('screen')),
          controls: Array.from(document.querySelectorAll('.touch button'), box),
          backing: [document.getElementById('screen').width, document.getElementById('screen').height],
        };
      });
      const { canvas } = layout;
      const scale = Math.min(canvas.w / 4, canvas.h / 3);
      const picture = { x: canvas.x + (canvas.w - 4 * scale) / 2, y: canvas.y + (canvas.h - 3 * scale) / 2, w: 4 * scale, h: 3 * scale };
      const inside = (r) => r.x >= -0.5 && r.y >= -0.5 && r.x + r.w <= width + 0.5 && r.y + r.h <= height + 0.5;
      const overlap = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
      assert.ok(inside(canvas), `${size}: the canvas in view`);
      assert.ok(picture.w >= Math.min(width, 320), `${size}: the picture ${picture.w} wide`);
      assert.equal(layout.controls.length, 13);
      for (const control of layout.controls) {
        assert.ok(inside(control) && control.w > 0, `${size}: a control in view`);
        assert.ok(!overlap(control, canvas), `${size}: a control over the picture`);
      }
      assert.deepEqual(layout.backing, [Math.round(canvas.w), Math.round(canvas.h)], `${size}: the canvas sharp`);
      // The screenshot shows the canvas as drawn: nothing covers it.
      const shot = await page.screenshot({ encoding: 'base64' });
      const wrong = await page.evaluate(async (png, r) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${png}`)).blob());
        const copy = new OffscreenCanvas(image.width, image.height).getContext('2d');
        copy.drawImage(image, 0, 0);
        const seen = copy.getImageData(Math.round(r.x), Math.round(r.y), Math.round(r.w), Math.round(r.h)).data;
        const drawn = document.getElementById('screen').getContext('2d').getImageData(0, 0, Math.round(r.w), Math.round(r.h)).data;
        let count = 0;
        for (let i = 0; i < drawn.length; i += 4) {
          if (Math.abs(seen[i] - drawn[i]) + Math.abs(seen[i + 1] - drawn[i + 1]) + Math.abs(seen[i + 2] - drawn[i + 2]) > 24)
            ++count;
        }
        return count / (drawn.length / 4);
      }, shot, canvas);
      assert.ok(wrong < 0.001, `${size}: ${(wrong * 100).toFixed(2)} % of the canvas differs on the screen`);
      await page.browserContext().close();
    }
  });

  test('a held control repeats until it is let go', async () => {
    const page = await touchPage(844, 390, true);
    // Create Map, a quick view, a flight.
    for (const key of ['ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter', 'ArrowDown', 'Enter'])
      await page.keyboard.press(key);
    await settled(page);
    await page.keyboard.press('f');
    const box = await (await page.$('[data-code=PageUp]')).boundingBox();
    const title = () => page.title();
    await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
    await page.waitForFunction(() => / - /.test(document.title), { timeout: 10000 });
    const first = await title();
    // Held: the eye climbs step after step.
    await page.waitForFunction((start) => document.title !== start && / - /.test(document.title), { timeout: 10000 }, first);
    await page.touchscreen.touchEnd();
    const held = await settled(page);
    const after = await title();
    await new Promise((resolve) => setTimeout(resolve, 500));
    assert.equal(await screenDigest(page), held, 'still once let go');
    assert.equal(await title(), after);
    await page.browserContext().close();
  });
});

describe('held keys in flight', () => {
  // Counts the screens the page shows, and how many it had shown when a key
  // was let go (window.released, armed with null): by the key-up's own time
  // stamp, so that frames drawn before the page heard of the release count
  // as after it.
  function countFrames() {
    window.shownFrames = 0;
    window.released = null;
    const times = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      if (this.canvas.width === 320 && this.canvas.height === 200) {
        ++window.shownFrames;
        times.push(performance.now());
      }
      return put.apply(this, args);
    };
    window.shownBy = (time) => times.filter((shown) => shown <= time).length;
    window.addEventListener('keyup', (event) => {
      if (window.released === null)
        window.released = window.shownBy(event.timeStamp);
    }, true);
  }

  // The eye as the title shows it in flight.
  async function eye(page) {
    const title = await page.title();
    const found = title.match(/flying: eye X (\d+), Y (\d+), level (\d+), heading (\d+)/);
    assert.ok(found, `the title shows the eye: ${title}`);
    const [x, y, level, heading] = found.slice(1).map(Number);
    return { x, y, level, heading };
  }
  const along = (a, b) => Math.hypot(b.x - a.x, b.y - a.y);
  const turned = (a, b) => Math.min((b.heading - a.heading + 360) % 360, (a.heading - b.heading + 360) % 360);

  // How a held key is let go. Chromium hands the page one key event per
  // turn of the program; a faster keyboard, or a busy page, gives it a burst
  // of repeats at once, just before the release: none may run on after it.
  const releases = {
    'key-up': (page, key) => page.keyboard.up(key),
    'a burst of repeats and the key-up at once': (page, key) => page.evaluate((code) => {
      const send = (type, repeat) => document.activeElement.dispatchEvent(new KeyboardEvent(type,
        { code, key: code, repeat, bubbles: true, cancelable: true }));
      for (let i = 0; i < 20; ++i)
        send('keydown', true);
      send('keyup', false);
    }, key),
    'the page losing the keyboard': (page) => page.evaluate(() => {
      window.released = window.shownBy(performance.now());
      window.dispatchEvent(new FocusEvent('blur'));
    }),
  };
  // [key, how far it takes the eye, how it is let go]. The moves come
  // before the turn: along the rows a tap is exactly one cell, so the
  // title's whole cells always show it; at a turned heading a cell's step may
  // round to the same whole cells.
  const holds = [
    ['ArrowUp', along, 'key-up'],
    ['ArrowUp', along, 'the page losing the keyboard'],
    ['ArrowRight', turned, 'a burst of repeats and the key-up at once'],
  ];

  let context;
  let page;
  before(async () => {
    context = await browser.createBrowserContext();
    page = await context.newPage();
    page.errors = [];
    page.on('console', (message) => {
      if (message.type() === 'error')
        page.errors.push(message.text());
    });
    page.on('pageerror', (error) => page.errors.push(String(error)));
    await page.setViewport({ width: 1024, height: 800 });
    await page.evaluateOnNewDocument(countFrames);
    await page.goto(`${server.url}index.html`);
    await panelShown(page);
  });
  after(() => context?.close());

  test('the page names every key of the README\'s flight table', async () => {
    const readme = readFileSync(new URL('../../README.md', import.meta.url), 'utf8').split('\n');
    const first = readme.indexOf('| key | in flight |') + 2;
    const rows = readme.slice(first, readme.findIndex((line, i) => i >= first && !line.startsWith('|')));
    const listed = await page.$eval('#flight-keys', (e) => e.textContent);
    assert.ok(rows.length >= 7, 'the README\'s table');
    for (const row of rows) {
      const key = row.split('|')[1].trim();
      assert.ok(listed.includes(`; ${key} `) || listed.includes(`: ${key} `), `the page lists ${key}: ${listed}`);
    }
  });

  test('a held key flies by time, beyond a tap, and the flight stops when it is let go, whatever the repeats', async (t) => {
    // Full detail (frames that take a while), Create Map, Render, then fly.
    for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', 'Enter', 'ArrowUp', 'ArrowUp', 'ArrowUp',
      'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'Enter', 'ArrowDown', 'Enter'])
      await page.keyboard.press(key);
    await settled(page);
    await page.keyboard.press('f');
    await page.waitForFunction(() => / - flying/.test(document.title), { timeout: 10000 });
    for (const [key, moved, release] of holds) {
      // A tap's move: one step.
      const before = await eye(page);
      const title = await page.title();
      await page.keyboard.press(key);
      await page.waitForFunction((was) => document.title !== was, { timeout: 30000 }, title);
      await settled(page);
      const tap = moved(before, await eye(page));
      assert.ok(tap > 0, `${key}: a tap moves`);
      // Held, with the browser's repeats, until it went well beyond a tap.
      const start = await eye(page);
      await page.keyboard.down(key);
      for (const deadline = Date.now() + 60000; moved(start, await eye(page)) <= 2 * tap;) {
        await page.keyboard.down(key);
        assert.ok(Date.now() < deadline, `${key}: held, the eye moves no further than a tap`);
      }
      await page.evaluate(() => { window.released = null; });
      await releases[release](page, key);
      const still = await settled(page, 30000);
      const end = await eye(page);
      const after = await page.evaluate(() => window.shownFrames - window.released);
      t.diagnostic(`${key}: a tap ${tap.toFixed(1)}, held ${moved(start, end).toFixed(1)}, ${after} frames after ${release}`);
      // The frame under way and the one counted up to the release, no more.
      assert.ok(after <= 2, `${key}: ${after} frames after ${release}`);
      assert.ok(moved(start, end) > tap, `${key}: held, the eye went beyond a tap`);
      // ... and it stays: the same screen and eye over later frames.
      await new Promise((resolve) => setTimeout(resolve, 500));
      assert.equal(await screenDigest(page), still, `${key}: the screen holds after ${release}`);
      assert.deepEqual(await eye(page), end, `${key}: the eye holds after ${release}`);
      await page.keyboard.up(key);
    }
  });

  test('R in flight shows the frame rate over the canvas, never in screen memory, and R again hides it', async () => {
    // The readout's corner of the picture on the canvas: its black and white
    // pixels, within where "0 fps" and wider texts lie.
    const corner = () => page.evaluate(() => {
      const canvas = document.getElementById('screen');
      const scale = Math.min(canvas.width / 4, canvas.height / 3);
      const w = 4 * scale;
      const h = 3 * scale;
      const at = (x, y) => [Math.round((canvas.width - w) / 2 + x * w / 320), Math.round((canvas.height - h) / 2 + y * h / 200)];
      const [x0, y0] = at(282, 4);
      const [x1, y1] = at(314, 12);
      const data = canvas.getContext('2d').getImageData(x0, y0, x1 - x0, y1 - y0).data;
      const counts = { black: 0, white: 0, all: data.length / 4 };
      for (let i = 0; i < data.length; i += 4) {
        const sum = data[i] + data[i + 1] + data[i + 2];
        counts.black += sum === 0 ? 1 : 0;
        counts.white += sum === 765 ? 1 : 0;
      }
      return counts;
    });
    const shown = (counts) => counts.black + counts.white === counts.all && counts.black > 0 && counts.white > 0;
    async function until(wanted, what) {
      for (const deadline = Date.now() + 10000; ;) {
        const counts = await corner();
        if (wanted(counts))
          return counts;
        assert.ok(Date.now() < deadline, `${what}: ${JSON.stringify(counts)}`);
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }
    assert.match(await page.title(), / - flying/);
    const screenBefore = await screenDigest(page);
    const before = await corner();
    assert.ok(!shown(before), 'no readout before R');
    await page.keyboard.press('r');
    await until(shown, 'R shows the readout');
    assert.equal(await screenDigest(page), screenBefore, 'the readout is not in screen memory');
    await page.keyboard.press('r');
    assert.deepEqual(await until((counts) => !shown(counts), 'R again hides it'), before);
    assert.deepEqual(page.errors, []);
  });
});
