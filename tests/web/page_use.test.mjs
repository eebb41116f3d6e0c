// The web page as people use web pages, in headless Chromium: what it costs idle, its layout on a phone and when
// zoomed, copy, what a screen reader hears, the focus and the keys the browser keeps, its own font, load errors,
// Option keys and dead keys, and the page kept for offline use.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { describe, test } from "node:test";
import { chromium } from "playwright-core";

import { chromiumOnPath, decodePng, kCodePage, openPage, pageScreen, servePage, servedPageAndBrowser, waitForRow }
    from "./support.mjs";

// The page served and the browser, for every test of this file.
const shared = servedPageAndBrowser();

// A page in a context of its own (closed with the test).
async function openInContext(t, options = {}, url = shared.server.url) {
  const context = await shared.browser.newContext(options);
  t.after(() => context.close());
  const page = await openPage(context, url, options.viewport);
  return page;
}

// The main thread's task time (ms) and style recalculations over `ms`, from the DevTools protocol.
async function costOver(page, ms) {
  const devtools = await page.context().newCDPSession(page);
  await devtools.send("Performance.enable");
  const metrics = async () => Object.fromEntries((await devtools.send("Performance.getMetrics")).metrics
                                                     .map(({name, value}) => [name, value]));
  const first = await metrics();
  await new Promise((done) => setTimeout(done, ms));
  const last = await metrics();
  return {task: (last.TaskDuration - first.TaskDuration) * 1000, styles: last.RecalcStyleCount - first.RecalcStyleCount};
}

describe("idle", () => {
  test("at a prompt the page costs nothing measurable, and the cursor still blinks", async (t) => {
    const page = await openInContext(t);
    const cost = await costOver(page, 5000);
    // The cursor's blink restyled the page every frame: some 300 style recalculations in 5 s, 80 ms of tasks.
    assert.ok(cost.styles <= 25, `${cost.styles} style recalculations in 5 s`);
    assert.ok(cost.task < 30, `${cost.task.toFixed(1)} ms of tasks in 5 s`);
    assert.deepEqual(await page.$eval("#cursor", (cursor) => cursor.getAnimations().map((a) => [a.playState,
                                                                                                   a.animationName])),
                     [["running", "cursor-blink"]]);
  });

  test("blinking cells blink on a timer that runs only while there are any", async (t) => {
    const page = await openInContext(t);
    const blinking = () => page.evaluate(() => document.getElementById("screen").classList.contains("text-off"));
    // A blinking cell drawn into a row, then a key, after which the page looks for blinking cells again.
    await page.evaluate(() => document.getElementById("row-1").replaceChildren(
        Object.assign(document.createElement("span"), {className: "f15 b0 k", textContent: "*"})));
    await page.keyboard.type("1");
    await page.waitForFunction(() => document.getElementById("screen").classList.contains("text-off"));
    await page.waitForFunction(() => !document.getElementById("screen").classList.contains("text-off"));
    await page.evaluate(() => document.getElementById("row-1").replaceChildren());
    await page.keyboard.type("2");
    await waitForRow(page, "velocity? 12");
    assert.equal(await blinking(), false);
    assert.ok((await costOver(page, 1500)).styles <= 12, "the cursor's blink alone");
    assert.equal(await blinking(), false);
  });

  test("without the focus the cursor stands still, dimmed, and nothing runs", async (t) => {
    const page = await openInContext(t);
    await page.evaluate(() => document.getElementById("keyboard").blur());
    await page.evaluate(() => document.getElementById("run-again").hidden = false);  // a control to focus
    await page.evaluate(() => document.getElementById("keys").querySelector("button").focus());
    await page.waitForFunction(() => document.getElementById("screen").classList.contains("unfocused"));
    const cost = await costOver(page, 1500);
    assert.ok(cost.styles <= 1, `${cost.styles} style recalculations without the focus`);
    const cursor = await page.evaluate(() => {
      const element = document.getElementById("cursor");
      return {animations: element.getAnimations().length, opacity: getComputedStyle(element).opacity};
    });
    assert.deepEqual(cursor, {animations: 0, opacity: "0.45"});
    assert.equal(await page.getAttribute("#view", "class"), "", "no focus ring");
  });
});

describe("layout", () => {
  // The frame's box, the grid's font size, whether every column can be scrolled to, and the viewport's width.
  const layout = (page) => page.evaluate(() => {
    const view = document.getElementById("view");
    const frame = view.getBoundingClientRect();
    view.scrollLeft = view.scrollWidth;
    const lastColumn = document.getElementById("row-1").getBoundingClientRect().right;
    view.scrollLeft = 0;
    return {left: frame.left, right: frame.right, bottom: frame.bottom, innerWidth: window.innerWidth,
            fontSize: parseFloat(document.getElementById("screen").style.fontSize),
            scrolls: view.scrollWidth > view.clientWidth, lastColumnShown: lastColumn <= frame.right + 0.5,
            narrowHint: !document.getElementById("narrow").hidden};
  });
  const phone = {viewport: {width: 390, height: 844}, deviceScaleFactor: 3, isMobile: true, hasTouch: true};

  test("a phone in portrait: the grid legible, inside the viewport, scrolled to every column", async (t) => {
    const page = await openInContext(t, phone);
    const box = await layout(page);
    assert.ok(box.left >= 0 && box.right <= 390, `the frame spans ${box.left} to ${box.right}`);
    assert.equal(box.innerWidth, 390, "the layout viewport did not grow");
    assert.ok(box.fontSize >= 10, `font ${box.fontSize} px`);
    assert.ok(box.scrolls && box.lastColumnShown && box.narrowHint, JSON.stringify(box));
  });

  test("a phone in landscape: the whole grid fits, legible, without scrolling", async (t) => {
    const page = await openInContext(t, {...phone, viewport: {width: 844, height: 390}});
    const box = await layout(page);
    assert.ok(box.left >= 0 && box.right <= 844 && box.bottom <= 390, JSON.stringify(box));
    assert.ok(box.fontSize >= 10 && !box.scrolls && !box.narrowHint, JSON.stringify(box));
  });

  test("the browser's zoom enlarges the grid", async (t) => {
    const fontSize = (page) => page.evaluate(() => parseFloat(document.getElementById("screen").style.fontSize));
    // The grid of a window of 640x360 CSS pixels at 100%.
    const small = await openInContext(t, {viewport: {width: 640, height: 360}});
    const unzoomed = await fontSize(small);
    // A window of 1280x720 device pixels zoomed to 200%: twice the device pixels to a CSS pixel, the same
    // 640x360 CSS pixels. Its grid is twice as large as the unzoomed one, in CSS pixels as in device pixels.
    const page = await openInContext(t, {viewport: {width: 1280, height: 720}});
    const devtools = await page.context().newCDPSession(page);
    await devtools.send("Emulation.setDeviceMetricsOverride",
                        {width: 640, height: 360, deviceScaleFactor: 2, mobile: false});
    await page.waitForFunction((wanted) => devicePixelRatio === 2 &&
        Math.abs(parseFloat(document.getElementById("screen").style.fontSize) - wanted) < 0.01, 2 * unzoomed);
    const box = await layout(page);
    assert.ok(box.scrolls && box.right <= 640 && box.bottom <= 360, `the frame scrolls the rest: ${JSON.stringify(box)}`);
  });
});

describe("copy", () => {
  for (const keys of ["Control+c", "Control+Shift+C", "Control+Insert"]) {
    test(`${keys} with a selection copies the screen's text as shown, and is no break`, async (t) => {
      const page = await openInContext(t, {permissions: ["clipboard-read", "clipboard-write"]});
      // The banner's rows and the blank one below, selected with the mouse from the first row's start to the
      // last one's end.
      const [from, to] = await page.evaluate(() => ["row-3", "row-6"].map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return {x: box.left + 1, y: box.top + box.height / 2, right: box.right - 1};
      }));
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.right, to.y, {steps: 5});
      await page.mouse.up();
      await page.keyboard.press(keys);
      const rows = (await pageScreen(page)).rows.slice(2, 6).map((row) => row.trimEnd());
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), rows.join("\n"));
      // The program had no break: it still waits at its prompt, and the next key is typed there.
      await page.keyboard.type("7");
      await waitForRow(page, "velocity? 7");
      assert.doesNotMatch((await pageScreen(page)).rows.join("\n"), /Break/);
    });
  }
});

describe("screen readers and the keyboard", () => {
  const announced = (page) => page.$$eval("#announcements p", (lines) => lines.map((line) => line.textContent));
  const words = (text) => text.replace(/ +/g, " ").trim();

  test("the live region announces each new line once, not the entries as they are edited", async (t) => {
    const page = await openInContext(t);
    const banner = (await pageScreen(page)).rows.filter((row) => row.trim() !== "").slice(0, 3).map(words);
    for (const key of ["1", "5", "Backspace", "5", "Enter", "x", "Enter", "2", "0", "Enter"]) {
      await page.keyboard.press(key);
    }
    await waitForRow(page, "(R)un again, or (E)xit? ");
    assert.deepEqual((await announced(page)).map(words), [
      ...banner,
      "Please enter the present wind velocity?",
      "The wind velocity is 15 miles per hour.",
      "Please enter the present temperature in degrees Farenheit?",
      "Redo from start",
      "Please enter the present temperature in degrees Farenheit?",
      "The present temperature is 20 degrees Farenheit.",
      "The windchill temperature is -4 degrees Farenheit.",
      "(Based upon formulas of the National Weather Service)",
      "(R)un again, or (E)xit?",
    ]);
    assert.deepEqual(await page.$eval("#announcements", (region) => [region.getAttribute("aria-live"),
                                                                      region.getAttribute("role")]),
                     ["polite", "log"]);
  });

  test("lines that scroll up are not announced again", async (t) => {
    const page = await openInContext(t);
    const first = (await announced(page)).length;
    for (let refused = 1; refused <= 12; ++refused) {
      await page.keyboard.type("x");
      await page.keyboard.press("Enter");
      await page.waitForFunction((count) => document.querySelectorAll("#announcements p").length >= count,
                                 first + 2 * refused);
      await waitForRow(page, "velocity? ");
    }
    const lines = (await announced(page)).slice(first).map(words);
    assert.deepEqual(lines, Array(12).fill(["Redo from start", "Please enter the present wind velocity?"]).flat());
    assert.equal((await pageScreen(page)).rows[0].trim(), "", "the screen scrolled: the banner is gone");
  });

  test("an error report is announced", async (t) => {
    const page = await openInContext(t);
    await page.keyboard.type("-1");
    await page.keyboard.press("Enter");
    await page.keyboard.type("20");
    await page.keyboard.press("Enter");
    await waitForRow(page, "Hit any key to return to system");
    const lines = (await announced(page)).map(words);
    assert.ok(lines.some((line) => /Illegal function call/.test(line)), lines.join("\n"));
    assert.equal(lines.at(-1), "Hit any key to return to system");
  });

  test("Shift-Tab leaves the screen for the buttons; a button pressed by keyboard returns to it", async (t) => {
    const page = await openInContext(t);
    assert.equal(await page.getAttribute("#view", "class"), "focused", "the focus shown around the screen");
    await page.keyboard.press("Shift+Tab");
    assert.deepEqual(await page.evaluate(() => [document.activeElement.textContent,
                                                getComputedStyle(document.activeElement).outlineStyle]),
                     ["Ctrl-T", "solid"], "the button has the focus, and shows it");
    await page.waitForFunction(() => document.getElementById("view").className === "");  // the screen's ring gone
    await page.keyboard.press("Tab");
    assert.equal(await page.evaluate(() => document.activeElement.textContent), "Ctrl-W");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Enter");
    await page.waitForFunction(() => document.getElementById("row-25").textContent.trim() !== "");
    assert.equal(await page.evaluate(() => document.activeElement.id), "keyboard");
    assert.equal((await pageScreen(page)).bells, 0, "Enter went to the button, not to the program");
  });

  test("the browser's own keys are left to it; the program's are not", async (t) => {
    const page = await openInContext(t);
    const kept = await page.evaluate((cases) => cases.map(([key, code, options]) => {
      const event = new KeyboardEvent("keydown", {key, code, bubbles: true, cancelable: true, ...options});
      document.getElementById("keyboard").dispatchEvent(event);
      return `${key} ${JSON.stringify(options)}: ${event.defaultPrevented ? "taken" : "left"}`;
    }), [
      ["=", "Equal", {ctrlKey: true}], ["+", "Equal", {ctrlKey: true, shiftKey: true}],
      ["-", "Minus", {ctrlKey: true}], ["0", "Digit0", {ctrlKey: true}], ["F5", "F5", {}],
      ["l", "KeyL", {ctrlKey: true}], ["f", "KeyF", {ctrlKey: true}], ["p", "KeyP", {ctrlKey: true}],
      ["ArrowLeft", "ArrowLeft", {altKey: true}], ["ArrowRight", "ArrowRight", {altKey: true}],
      ["a", "KeyA", {ctrlKey: true}], ["r", "KeyR", {ctrlKey: true}], ["c", "KeyC", {ctrlKey: true}],
      ["F1", "F1", {}], ["ArrowLeft", "ArrowLeft", {ctrlKey: true}],
    ]);
    assert.deepEqual(kept.map((line) => line.split(": ")[1]),
                     [...Array(10).fill("left"), ...Array(5).fill("taken")], kept.join("\n"));
  });
});

describe("the page's own font", () => {
  test("is loaded from the page, and draws every code page glyph, each one cell wide", async (t) => {
    const page = await openInContext(t);
    const requests = [];
    page.on("request", (request) => requests.push(new URL(request.url()).pathname));
    await page.reload();
    await waitForRow(page, "Please enter the present wind velocity? ");
    assert.ok(requests.includes("/chill-mono.woff2"), requests.join(" "));
    // Every glyph in a row of the screen, each in a cell of its own: the fonts the browser drew them with, and
    // each cell's width against the grid's column.
    const devtools = await page.context().newCDPSession(page);
    const widths = await page.evaluate((glyphs) => {
      const row = document.createElement("div");
      row.className = "row";
      row.id = "glyphs";
      document.getElementById("screen").append(row);
      const cells = glyphs.map((glyph) => {
        const span = document.createElement("span");
        span.textContent = glyph;
        row.append(span);
        return span;
      });
      const column = document.getElementById("row-1").getBoundingClientRect().width / 80;
      return cells.map((cell, i) => ({glyph: glyphs[i], width: cell.getBoundingClientRect().width, column}));
    }, [...kCodePage]);
    const wrong = widths.filter(({width, column}) => Math.abs(width - column) > 0.01);
    assert.deepEqual(wrong, []);
    const {root} = await devtools.send("DOM.getDocument", {depth: -1});
    const {nodeId} = await devtools.send("DOM.querySelector", {nodeId: root.nodeId, selector: "#glyphs"});
    const {fonts} = await devtools.send("CSS.enable").then(() => devtools.send("CSS.getPlatformFontsForNode",
                                                                              {nodeId}));
    assert.deepEqual(fonts.map((font) => [font.familyName, font.isCustomFont]), [["Chill Mono", true]]);
  });

  test("rows of box-drawing and block characters meet without a seam", async (t) => {
    const page = await openInContext(t, {viewport: {width: 1280, height: 720}});
    for (const fontSize of [13.37, 16, 21.9]) {
      const columns = await page.evaluate((size) => {
        const screen = document.getElementById("screen");
        screen.style.fontSize = size + "px";
        for (const id of ["row-1", "row-2", "row-3", "row-4"]) {
          const row = document.getElementById(id);
          row.replaceChildren(Object.assign(document.createElement("span"),
                                            {className: "f15 b0", textContent: "█║│▓"}));
        }
        const box = document.getElementById("row-1").getBoundingClientRect();
        const column = box.width / 80;
        return {x: box.left, y: box.top, column, height: box.height};
      }, fontSize);
      const clip = {x: columns.x, y: columns.y, width: columns.column * 4, height: columns.height * 4};
      const image = decodePng(await page.screenshot({clip, animations: "disabled"}));
      // Down each glyph's vertical stroke (the full block's middle, the single line's stroke) from the second
      // row's top to the fourth's: as bright at the rows' edges as within them (the brightest pixel across the
      // stroke at each height against the brightest of all).
      const dark = [];
      for (const [glyph, middle] of [["█", 0.5], ["│", 2.5]]) {
        const xs = [];
        for (let x = Math.floor((middle - 0.25) * columns.column); x <= (middle + 0.25) * columns.column; ++x) xs.push(x);
        const brightness = [];
        for (let y = Math.round(columns.height); y < Math.round(columns.height * 3); ++y) {
          brightness.push({y, level: Math.max(...xs.map((x) => Math.min(...image.pixel(x, y))))});
        }
        const full = Math.max(...brightness.map(({level}) => level));
        for (const {y, level} of brightness) {
          if (level < full * 0.8) dark.push(`${glyph} at ${fontSize} px: y ${y} is ${level} of ${full}`);
        }
      }
      assert.deepEqual(dark, []);
    }
  });
});

describe("load errors", () => {
  const cases = [
    {name: "chill.wasm missing", options: {missing: ["chill.wasm"]}, says: /chill\.wasm .*404/},
    {name: "chill.js missing", options: {missing: ["chill.js"]}, says: /chill\.js .*404/},
    {name: "a policy without 'wasm-unsafe-eval'",
     options: {headers: {"Content-Security-Policy": "default-src 'self'"}},
     says: /Content-Security-Policy forbids WebAssembly.*'wasm-unsafe-eval'/},
  ];
  for (const {name, options, says} of cases) {
    test(`${name}: the page says which file failed and how`, async (t) => {
      const failing = await servePage(undefined, options);
      const context = await shared.browser.newContext();
      t.after(async () => {
        await context.close();
        failing.close();
      });
      const page = await context.newPage();
      await page.goto(failing.url);
      await page.waitForSelector("#end:not([hidden])");
      assert.match(await page.textContent("#end-text"), says);
      assert.doesNotMatch(await page.textContent("#end-text"), /disk/);
    });
  }

  test("the policy the README gives runs the page", async (t) => {
    const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
    const served = await servePage(undefined, {headers: {"Content-Security-Policy": policy}});
    t.after(() => served.close());
    const page = await openInContext(t, {}, served.url);
    const violations = await page.evaluate(() => new Promise((done) => {
      const seen = [];
      document.addEventListener("securitypolicyviolation", (e) => seen.push(e.violatedDirective));
      setTimeout(() => done(seen), 200);
    }));
    assert.deepEqual(violations, []);
    assert.deepEqual(page.errors, []);
  });
});

describe("Option keys, dead keys, the favicon", () => {
  // A key pressed through the DevTools protocol, as the browser's own keyboard delivers it.
  async function press(page, {key, code, alt = false}) {
    const devtools = await page.context().newCDPSession(page);
    const event = {key, code, modifiers: alt ? 1 : 0, text: key.length === 1 ? key : undefined};
    await devtools.send("Input.dispatchKeyEvent", {type: "keyDown", ...event});
    await devtools.send("Input.dispatchKeyEvent", {type: "keyUp", key, code, modifiers: event.modifiers});
  }
  const kMac = () => {
    Object.defineProperty(Navigator.prototype, "platform", {get: () => "MacIntel"});
    Object.defineProperty(Navigator.prototype, "userAgentData", {get: () => undefined});
  };

  test("on a Mac, Option with a key types the layout's character; Option-L alone stays an Alt key", async (t) => {
    const context = await shared.browser.newContext();
    t.after(() => context.close());
    await context.addInitScript(kMac);
    const page = await openPage(context, shared.server.url);
    await press(page, {key: "@", code: "KeyL", alt: true});  // a German layout's Option-L
    await press(page, {key: "[", code: "Digit5", alt: true});  // and Option-5
    await waitForRow(page, "velocity? @[");
    assert.equal((await pageScreen(page)).bells, 0);
    await press(page, {key: "l", code: "KeyL", alt: true});
    await page.waitForFunction(() => document.body.dataset.bells === "1");
  });

  test("elsewhere the same key stays an Alt key", async (t) => {
    const page = await openInContext(t);
    await press(page, {key: "@", code: "KeyL", alt: true});
    await page.waitForFunction(() => document.body.dataset.bells === "1");  // Alt-L rings
    assert.equal((await pageScreen(page)).rows[9].trimEnd(), "      Please enter the present wind velocity?");
  });

  test("after a click beside the screen, a dead key's character arrives", async (t) => {
    const page = await openInContext(t, {viewport: {width: 1280, height: 720}});
    await page.mouse.click(4, 4);
    const devtools = await page.context().newCDPSession(page);
    await devtools.send("Input.imeSetComposition", {text: "´", selectionStart: 1, selectionEnd: 1});
    await devtools.send("Input.insertText", {text: "é"});
    await waitForRow(page, "velocity? é");
  });

  test("the page's icon is its own file, and no load asks for a missing one", async (t) => {
    const served = await servePage();
    t.after(() => served.close());
    await openInContext(t, {}, served.url);
    const icon = await fetch(new URL("favicon.svg", served.url));
    assert.equal(icon.headers.get("content-type"), "image/svg+xml");
    assert.ok(!served.requests.includes("/favicon.ico"), served.requests.join(" "));
  });
});

describe("offline", () => {
  test("after the first visit the page loads and runs with the server gone", async (t) => {
    const served = await servePage();
    const page = await openInContext(t, {}, served.url);
    // The worker in control once it has kept the files (it takes the page only after its install).
    await page.waitForFunction(() => navigator.serviceWorker?.controller != null);
    served.close();
    await page.reload();
    await waitForRow(page, "Please enter the present wind velocity? ");
    await page.keyboard.type("15");
    await page.keyboard.press("Enter");
    await page.keyboard.type("20");
    await page.keyboard.press("Enter");
    await waitForRow(page, "(R)un again, or (E)xit? ");
    assert.match((await pageScreen(page)).rows[19], /-4 {2}degrees/);
  });

  test("the page can be installed as an app", async (t) => {
    // (A context of its own is a private window, where nothing installs: a profile on disk.)
    const profile = mkdtempSync(join(tmpdir(), "chill-web-profile-"));
    const context = await chromium.launchPersistentContext(profile, {executablePath: chromiumOnPath(), headless: true});
    t.after(async () => {
      await context.close();
      rmSync(profile, {recursive: true, force: true});
    });
    const page = await openPage(context, shared.server.url);
    await page.waitForFunction(() => navigator.serviceWorker?.controller != null);
    const devtools = await context.newCDPSession(page);
    assert.deepEqual((await devtools.send("Page.getInstallabilityErrors")).installabilityErrors, []);
  });
});
