// test_browser.mjs -- the browser build in Debian's headless chromium, driven
// over the DevTools protocol: scripted runs give the native program's bytes,
// real key events reach the program, the canvas shows screen memory, and
// pictures outlive a reload.
//
//   node --test test_browser.mjs   (with QUARVEL_WEB, QUARVEL_HEADLESS and
//                                   QUARVEL_ACCEPTANCE in the environment)
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';

import { launch, nativeScreenSum, referenceScenes, scriptedRun, scriptedUrl, serve } from './browser.mjs';

const WEB = process.env.QUARVEL_WEB;
const HEADLESS = process.env.QUARVEL_HEADLESS;
const ACCEPTANCE = process.env.QUARVEL_ACCEPTANCE;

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
    assert.ok(Date.now() - start < timeout, 'the screen did not change');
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

  test('a failed load beeps 500 Hz for half a second, then the panel is back', async () => {
    // No picture is stored yet: L fails and beeps.
    await page.keyboard.press('l');
    await page.waitForFunction(() => window.tones.length > 0, { timeout: 5000, polling: 10 });
    assert.deepEqual(await page.evaluate(() => window.tones), [{ hertz: 500, seconds: 0.5 }]);
    // The panel is drawn again once the beep is over.
    await screenChangedFrom(page, await screen(page));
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

  test('a flight from the picture moves with the arrow keys and Esc gives the picture back', async () => {
    await page.keyboard.press('Enter');  // the cursor is on Render LandScape
    await page.waitForFunction(() => FS.stat('/pictures/QUARVEL.RAW').mtime > Date.now() - 5000, { timeout: 60000 });
    const picture = await screenChangedFrom(page, []);
    await page.keyboard.press('f');
    await page.keyboard.press('ArrowUp');
    await screenChangedFrom(page, picture);
    assert.match(await page.title(), /^Quarvel v\d+\.\d+ - ./);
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
    const input = await page.$('#open');
    await input.uploadFile(short);
    await page.waitForFunction(() => document.getElementById('notice').textContent !== '', { timeout: 10000 });
    assert.match(await page.$eval('#notice', (e) => e.textContent), /63999 bytes.*Nothing was changed/);
    assert.ok(!(await page.evaluate(() => FS.readdir('/pictures'))).includes('SHORT.RAW'));
    assert.ok(same(await screen(page), before));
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
    assert.deepEqual(page.errors, []);
  });
});
