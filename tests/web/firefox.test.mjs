// The web page in headless Firefox (Debian's firefox-esr, driven through WebDriver BiDi by firefox.mjs): a pass,
// with the page's own font and every code page glyph one cell wide; the live region after it; a narrow viewport;
// a policy that forbids WebAssembly. Skipped where no Firefox is on the path.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { firefoxOnPath, launchFirefox } from "./firefox.mjs";
import { kCodePage, servePage } from "./support.mjs";

const executable = firefoxOnPath();
// Under continuous integration (CI=true) a Firefox that is missing is a failure, not a skip.
if (executable === null && process.env.CI === "true") {
  test("Firefox is on the path (CI=true)", () => assert.fail("no firefox-esr or firefox on the path"));
}

describe("the page in Firefox", {skip: executable === null ? "no firefox-esr or firefox on the path" : false}, () => {
  let server;
  let firefox;
  before(async () => {
    server = await servePage();
    firefox = await launchFirefox(executable);
  });
  after(async () => {
    await firefox?.close();
    server?.close();
  });
  const row = (n) => `document.getElementById("row-${n}").textContent`;
  const waitForRow = (n, text) => firefox.waitFor(`document.body.dataset.state === "waiting" && ` +
                                                  `${row(n)}.includes(${JSON.stringify(text)})`, text);

  test("a pass, in the page's own font, every code page glyph one cell wide, the new lines announced", async () => {
    await firefox.setViewport(1280, 720);
    await firefox.navigate(server.url);
    await waitForRow(10, "Please enter the present wind velocity? ");
    await firefox.keys("15\uE00720\uE007");
    await waitForRow(24, "(R)un again, or (E)xit? ");
    assert.match(await firefox.evaluate(row(20)), /The windchill temperature is -4 {2}degrees Farenheit\./);
    assert.deepEqual(await firefox.evaluate(`[...document.fonts].map((font) => [font.family, font.status])`),
                     [['"Chill Mono"', "loaded"]]);
    const wrong = await firefox.evaluate(`(() => {
      const glyphs = ${JSON.stringify([...kCodePage])};
      const line = document.createElement("div");
      line.className = "row";
      document.getElementById("screen").append(line);
      const column = document.getElementById("row-1").getBoundingClientRect().width / 80;
      const wrong = [];
      for (const glyph of glyphs) {
        const cell = document.createElement("span");
        cell.textContent = glyph;
        line.append(cell);
        const width = cell.getBoundingClientRect().width;
        if (Math.abs(width - column) > 0.02) wrong.push(glyph + " " + width + " against " + column);
      }
      line.remove();
      return wrong;
    })()`);
    assert.deepEqual(wrong, []);
    const announced = await firefox.evaluate(
        `[...document.querySelectorAll("#announcements p")].map((p) => p.textContent.replace(/ +/g, " "))`);
    assert.deepEqual(announced.slice(3), [
      "Please enter the present wind velocity?",
      "The wind velocity is 15 miles per hour.",
      "Please enter the present temperature in degrees Farenheit?",
      "The present temperature is 20 degrees Farenheit.",
      "The windchill temperature is -4 degrees Farenheit.",
      "(Based upon formulas of the National Weather Service)",
      "(R)un again, or (E)xit?",
    ]);
  });

  test("a narrow viewport: the grid legible and inside it, its frame scrolling to every column", async () => {
    await firefox.setViewport(390, 844);
    await firefox.navigate(server.url);
    await waitForRow(10, "Please enter the present wind velocity? ");
    const box = await firefox.evaluate(`(() => {
      const view = document.getElementById("view");
      const frame = view.getBoundingClientRect();
      return {left: frame.left >= 0, right: frame.right <= innerWidth, innerWidth,
              fontSize: parseFloat(document.getElementById("screen").style.fontSize) >= 10,
              scrolls: view.scrollWidth > view.clientWidth};
    })()`);
    assert.deepEqual(box, {left: true, right: true, innerWidth: 390, fontSize: true, scrolls: true});
  });

  test("a policy without 'wasm-unsafe-eval' is named", async () => {
    const strict = await servePage(undefined, {headers: {"Content-Security-Policy": "default-src 'self'"}});
    try {
      await firefox.navigate(strict.url);
      await firefox.waitFor(`!document.getElementById("end").hidden`, "the load error");
      assert.match(await firefox.evaluate(`document.getElementById("end-text").textContent`),
                   /Content-Security-Policy forbids WebAssembly.*'wasm-unsafe-eval'/);
    } finally {
      strict.close();
    }
  });
});
