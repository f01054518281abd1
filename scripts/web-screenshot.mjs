// web-screenshot.mjs -- the README's pictures of the page: headless chromium
// opens build/web, makes a map (seed and grain from the clock), prepares it
// and renders it in polygon mode, and keeps the page as the user sees it.
// Given a size, the page is seen as on a touch screen of that size (with the
// on-screen controls).
//
//   node scripts/web-screenshot.mjs BUILD_WEB OUTPUT.png [WIDTHxHEIGHT]
import { launch, serve } from '../tests/web/browser.mjs';

const [web, output, size] = process.argv.slice(2);
const [width, height] = size ? size.split('x').map(Number) : [960, 760];
const server = await serve(web);
const browser = await launch();
const page = await browser.newPage();
await page.setViewport({ width, height, hasTouch: Boolean(size), isMobile: Boolean(size) });
await page.goto(`${server.url}index.html`);
await page.waitForFunction(() => quarvelPage.shownAt !== null, { timeout: 30000 });
// Polygon mode, Create Map, P, Render LandScape.
const keys = ['ArrowDown', 'ArrowDown', 'ArrowDown', 'Enter', ...Array(7).fill('ArrowUp'), 'Enter', 'p', 'ArrowDown', 'Enter'];
for (const key of keys)
  await page.keyboard.press(key);
await page.waitForFunction(() => FS.readdir('/pictures').includes('QUARVEL.RAW'), { timeout: 60000 });
await new Promise((resolve) => setTimeout(resolve, 500));
await page.screenshot({ path: output });
await browser.close();
await server.close();
