// bench_browser.mjs -- the browser build against the native program, whole
// runs timed in both: createMap, the quick view, polygon and full detail,
// each as the difference of a run with it and the same run without it; then
// the page's compressed transfer, the time from load to the panel and the
// main thread's share of a core while the panel waits.
//
//   node bench/web/bench_browser.mjs BUILD_WEB QUARVEL_HEADLESS [RUNS [EARLIER_BUILD_WEB]]
//
// With an earlier build (say a copy of build/web from before a change), the
// two are measured side by side in the same run.
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

import { launch, scriptedUrl, serve } from '../../tests/web/browser.mjs';

const [web, headless, runsText, earlier] = process.argv.slice(2);
const RUNS = Number(runsText || 7);
const CLOCK = '00:00:00.00';

const up = (n) => Array(n).fill([0, 72]).flat();
const down = (n) => Array(n).fill([0, 80]).flat();
const times = (n, keys) => Array(n).fill(keys).flat();
// Each operation runs REPEATS times in one run, so that the page's and the
// process's start weigh little.
const REPEATS = 20;
const QUIT = [27, 27];
const MAP = [...up(4), 13];              // from the first row up to Create Map
const POLYGON_MAP = [...down(3), 13, ...up(7), 13];      // render mode once: polygon
const FULL_MAP = [...down(3), 13, 13, ...up(7), 13];     // twice: full detail
const RENDERS = [...down(1), ...times(REPEATS, [13, 88])];  // Render LandScape, leave the picture

// Each figure: the run with the operations and the same run without them.
const figures = [
  ['createMap', [...MAP, ...times(REPEATS - 1, [13]), ...QUIT], [...MAP, ...QUIT], REPEATS - 1],
  ['quick view', [...MAP, ...RENDERS, ...QUIT], [...MAP, ...QUIT], REPEATS],
  ['polygon', [...POLYGON_MAP, ...RENDERS, ...QUIT], [...POLYGON_MAP, ...QUIT], REPEATS],
  ['full detail', [...FULL_MAP, ...RENDERS, ...QUIT], [...FULL_MAP, ...QUIT], REPEATS],
];

// The best of the runs: the machine is shared, and others' load only adds.
const best = (values) => Math.min(...values);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

function nativeTime(keys) {
  const directory = mkdtempSync(join(tmpdir(), 'quarvel-bench-'));
  const times = [];
  for (let i = 0; i < RUNS; ++i) {
    const start = process.hrtime.bigint();
    spawnSync(headless, ['--clock', CLOCK], { cwd: directory, input: Buffer.from(keys) });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  rmSync(directory, { recursive: true, force: true });
  return best(times);
}

async function browserTime(page, base, keys) {
  const times = [];
  for (let i = 0; i < RUNS; ++i) {
    await page.goto(scriptedUrl(base, CLOCK, keys));
    await page.waitForFunction(() => document.title === 'quarvel: done', { timeout: 120000, polling: 10 });
    times.push(await page.evaluate(() => quarvelPage.doneAt));
  }
  return best(times);
}

const builds = [{ name: 'browser', web }];
if (earlier)
  builds.unshift({ name: 'earlier', web: earlier });
for (const build of builds)
  build.server = await serve(build.web);
const browser = await launch();
const page = await browser.newPage();

const heads = builds.map((build) => ` ${build.name} ms | ${build.name} / native |`).join('');
console.log(`| operation (each) | native ms |${heads}`);
console.log(`|---|---:|${builds.map(() => '---:|---:|').join('')}`);
for (const [name, withIt, without, count] of figures) {
  const native = (nativeTime(withIt) - nativeTime(without)) / count;
  let row = `| ${name} | ${native.toFixed(1)} |`;
  for (const build of builds) {
    const url = build.server.url;
    const inBrowser = ((await browserTime(page, url, withIt)) - (await browserTime(page, url, without))) / count;
    row += ` ${inBrowser.toFixed(1)} | ${(inBrowser / native).toFixed(2)} |`;
  }
  console.log(row);
}

// The page as a user opens it for the first time (a fresh context: no
// cache, no service worker): what crosses the wire, and when the panel shows.
console.log('');
for (const build of builds) {
  const shown = [];
  let transfer = 0;
  for (let i = 0; i < RUNS; ++i) {
    const fresh = await (await browser.createBrowserContext()).newPage();
    build.server.bytes = 0;
    await fresh.goto(`${build.server.url}index.html`);
    await fresh.waitForFunction(() => quarvelPage.shownAt !== null, { timeout: 30000, polling: 10 });
    shown.push(await fresh.evaluate(() => quarvelPage.shownAt));
    transfer = build.server.bytes;
    if (i < RUNS - 1 || build.web !== web)
      await fresh.browserContext().close();
    else
      page.idlePage = fresh;
  }
  console.log(`${build.name}: page transfer, gzip -9: ${(transfer / 1024).toFixed(1)} KiB; ` +
    `load to panel: ${median(shown).toFixed(0)} ms (median of ${RUNS})`);
}

// The panel waiting for a key: the main thread's busy time over 10 s.
const idle = page.idlePage;
const session = await idle.createCDPSession();
await session.send('Performance.enable');
await new Promise((resolve) => setTimeout(resolve, 1000));
const busy = async () => (await session.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
const before = await busy();
const start = Date.now();
await new Promise((resolve) => setTimeout(resolve, 10000));
const share = (await busy()) - before;
console.log(`waiting at the panel: ${((100 * share) / ((Date.now() - start) / 1000)).toFixed(2)} % of one core`);

await browser.close();
for (const build of builds)
  await build.server.close();
