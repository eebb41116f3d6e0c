// The web page's figures, in one run: the size of everything the page loads (each response gzipped at level 9,
// as a static host would send it compressed), and the time from the navigation to the first screen (the program
// waiting for its first key) against the same browser loading the empty module page (the module ready), in
// alternating rounds, each load in a fresh browser context (nothing cached), the medians and their ratio; and
// what the page costs idle at a prompt (the main thread's task time and the style recalculations over 5 s from
// 1 s after the first screen, from the DevTools protocol's performance metrics) against the empty module page
// over the same 5 s.
// Usage: node bench/web/page_figures.mjs [--rounds N] [--page DIR] [--empty DIR]
// Needs the web build (cmake --preset web && cmake --build --preset web && cmake --build build-web --target
// chill_empty_page), Chromium on the path and playwright-core (npm ci in tests/web).
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { gzipSync } from "node:zlib";

const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), "..", "..");
const testSupport = await import(join(sourceDir, "tests", "web", "support.mjs"));
const require = createRequire(join(sourceDir, "tests", "web", "package.json"));
const { chromium } = require("playwright-core");

const { values } = parseArgs({
  options: {
    rounds: { type: "string", default: "11" },
    page: { type: "string", default: join(sourceDir, "build-web", "page") },
    empty: { type: "string", default: join(sourceDir, "build-web", "bench", "web", "empty") },
  },
});
const rounds = Number(values.rounds);
const kSizeTarget = 150 * 1024;
const kIdleMs = 5000;
const kSettleMs = 1000;

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const pageServer = await testSupport.servePage(resolve(values.page));
const emptyServer = await testSupport.servePage(resolve(values.empty));
const browser = await chromium.launch({ executablePath: testSupport.chromiumOnPath(), headless: true });

// One load in a fresh context: the milliseconds from the navigation to the mark, and the bodies loaded.
async function load(url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  const bodies = [];
  page.on("response", (response) => bodies.push(response.body().then((body) => ({ url: response.url(), body }))));
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("chill-first-screen").length > 0, null,
                             { timeout: 60000 });
  const time = await page.evaluate(() => performance.getEntriesByName("chill-first-screen")[0].startTime);
  const loaded = await Promise.all(bodies);
  await context.close();
  return { time, loaded };
}

// The page's size.
const { loaded } = await load(pageServer.url);
// What the page asks for after its first screen (the service worker, the manifest) is not among the page's
// responses: fetched here.
for (const name of ["service-worker.js", "manifest.webmanifest"]) {
  const url = new URL(name, pageServer.url).href;
  if (loaded.some((entry) => entry.url === url)) continue;
  const response = await fetch(url);
  if (response.ok) loaded.push({ url, body: Buffer.from(await response.arrayBuffer()) });
}
let total = 0;
console.log("what the page loads                bytes   gzipped");
for (const { url, body } of loaded) {
  const gzipped = gzipSync(body, { level: 9 }).length;
  total += gzipped;
  console.log(`${new URL(url).pathname.padEnd(30)} ${String(body.length).padStart(9)} ${String(gzipped).padStart(9)}`);
}
console.log(`total gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KB); target at most 150 KB: ` +
            (total <= kSizeTarget ? "met" : "NOT met"));

// The time to the first screen.
const times = { page: [], empty: [] };
for (let round = 0; round < rounds; ++round) {
  const order = round % 2 === 0 ? ["page", "empty"] : ["empty", "page"];
  const line = [];
  for (const which of order) {
    const { time } = await load(which === "page" ? pageServer.url : emptyServer.url);
    times[which].push(time);
    line.push(`${which} ${time.toFixed(1)} ms`);
  }
  console.log(`round ${round + 1}: ${line.join(", ")}`);
}
const pageMedian = median(times.page);
const emptyMedian = median(times.empty);
console.log(`median time to the first screen: page ${pageMedian.toFixed(1)} ms, empty module page ` +
            `${emptyMedian.toFixed(1)} ms; ratio page / empty ${(pageMedian / emptyMedian).toFixed(2)}`);

// Idle: the page waiting at its first prompt with the keyboard's focus, the empty page beside it.
async function idle(url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(url);
  await page.waitForFunction(() => performance.getEntriesByName("chill-first-screen").length > 0);
  await page.bringToFront();
  await new Promise((done) => setTimeout(done, kSettleMs));  // the load's own work done (the font, the worker)
  const devtools = await context.newCDPSession(page);
  await devtools.send("Performance.enable");
  const metrics = async () => Object.fromEntries((await devtools.send("Performance.getMetrics")).metrics
                                                     .map(({ name, value }) => [name, value]));
  const before = await metrics();
  await new Promise((done) => setTimeout(done, kIdleMs));
  const after = await metrics();
  await context.close();
  return { task: (after.TaskDuration - before.TaskDuration) * 1000,
           styles: after.RecalcStyleCount - before.RecalcStyleCount };
}
for (const [which, url] of [["page", pageServer.url], ["empty", emptyServer.url]]) {
  const { task, styles } = await idle(url);
  console.log(`idle over ${kIdleMs / 1000} s, ${which}: task time ${task.toFixed(1)} ms ` +
              `(${(task / kIdleMs * 100).toFixed(2)}% of a core), ${styles} style recalculations`);
}

await browser.close();
pageServer.close();
emptyServer.close();
