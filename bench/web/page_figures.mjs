// The web page's figures, in one run: the size of everything the page loads (each response gzipped at level 9,
// as a static host would send it compressed), and the time from the navigation to the first screen (the program
// waiting for its first key) against the same browser loading the empty module page (the module ready), in
// alternating rounds, each load in a fresh browser context (nothing cached), the medians and their ratio.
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
const kSizeTarget = 100 * 1024;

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
let total = 0;
console.log("what the page loads                bytes   gzipped");
for (const { url, body } of loaded) {
  const gzipped = gzipSync(body, { level: 9 }).length;
  total += gzipped;
  console.log(`${new URL(url).pathname.padEnd(30)} ${String(body.length).padStart(9)} ${String(gzipped).padStart(9)}`);
}
console.log(`total gzipped: ${total} bytes (${(total / 1024).toFixed(1)} KB); target under 100 KB: ` +
            (total < kSizeTarget ? "met" : "NOT met"));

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

await browser.close();
pageServer.close();
emptyServer.close();
