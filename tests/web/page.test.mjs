// The web page in headless Chromium: the program's screens compared, row by row and colour by colour, with the
// POSIX program's for the same keys (run in a private tmux server), and what only the page has: the end shown with
// its status, running again, paste, the on-page keys, the glyphs' font and the scaling.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { PosixProgram, kCodePage, kDeadlineMs, openPage, pageScreen, sameScreens, servedPageAndBrowser,
         waitForRow } from "./support.mjs";

// Keys by the program's names, as Playwright presses them and as tmux sends them.
const kKeys = {
  Enter: ["Enter", "Enter"],
  Left: ["ArrowLeft", "Left"],
  Right: ["ArrowRight", "Right"],
  Up: ["ArrowUp", "Up"],
  Home: ["Home", "Home"],
  End: ["End", "End"],
  Insert: ["Insert", "IC"],
  Delete: ["Delete", "DC"],
  Backspace: ["Backspace", "BSpace"],
  Escape: ["Escape", "Escape"],
  Tab: ["Tab", "Tab"],
  "Ctrl-Left": ["Control+ArrowLeft", "C-Left"],
  "Ctrl-Right": ["Control+ArrowRight", "C-Right"],
  "Ctrl-End": ["Control+End", "C-End"],
  "Ctrl-C": ["Control+c", "C-c"],
  "Ctrl-T": ["Control+t", "C-t"],
  "Ctrl-A": ["Control+a", "C-a"],
  "Ctrl-W": ["Control+w", "C-w"],
  "Ctrl-N": ["Control+n", "C-n"],
  "Alt-A": ["Alt+a", "M-a"],
  "Alt-Comma": ["Alt+,", "M-,"],
  PageUp: ["PageUp", "PPage"],
  F1: ["F1", "F1"],
  "Shift-F2": ["Shift+F2", "S-F2"],
};

// Types the steps (key names of the table above, or literal text) on both sides.
async function type(page, posix, steps) {
  for (const step of steps) {
    const key = kKeys[step];
    if (key) {
      await page.keyboard.press(key[0]);
      posix?.keys(key[1]);
    } else {
      await page.keyboard.type(step);
      posix?.literal(step);
    }
  }
}


// The page served and the browser, for every test of this file.
const shared = servedPageAndBrowser();

// Runs the steps on the page and on the POSIX program, waits for `text` on the page, and compares the screens.
async function compare(t, steps, text, options) {
  const page = await openPage(shared.browser, shared.server.url);
  const posix = new PosixProgram();
  t.after(async () => {
    posix.close();
    await page.close();
  });
  await type(page, posix, steps);
  await waitForRow(page, text);
  assert.deepEqual(await sameScreens(page, posix, options), []);
  assert.deepEqual(page.errors, []);
  return {page, posix};
}

describe("the page shows the POSIX program's screens", () => {
  test("a whole pass, at the run-again prompt", async (t) => {
    const {page} = await compare(t, ["15", "Enter", "20", "Enter"], "(R)un again, or (E)xit? ");
    const screen = await pageScreen(page);
    assert.match(screen.rows[19], /The windchill temperature is -4 {2}degrees Farenheit\./);
    assert.equal(screen.cells[19][12].fg, 10, "the result in light green");
    assert.deepEqual(screen.cursor, {row: 24, column: 50, shape: "underline"});
    assert.equal(await page.getAttribute("#cursor", "class"), `underline c${screen.cells[23][49].fg}`,
                 "the cursor in its cell's colour");
  });

  test("a second pass after R, with a refused entry", async (t) => {
    await compare(t, ["15", "Enter", "20", "Enter", "r", "Enter", "4x", "Enter", "30", "Enter", "0", "Enter"],
                  "(R)un again, or (E)xit? ");
  });

  test("Ctrl-C at an entry: the break and the exit prompt", async (t) => {
    const {page} = await compare(t, ["15", "Enter", "2", "Ctrl-C"], "Hit any key to return to system");
    await page.keyboard.press("x");
    await page.waitForSelector("#end:not([hidden])");
    assert.equal(await page.getAttribute("#end", "data-status"), "0");
  });

  test("a negative velocity: the error report and the exit prompt", async (t) => {
    const {page} = await compare(t, ["-1", "Enter", "20", "Enter"], "Hit any key to return to system");
    const rows = (await pageScreen(page)).rows.join("\n");
    assert.match(rows, /Illegal function call/);
    await page.keyboard.press("Enter");
    await page.waitForSelector("#end:not([hidden])");
    assert.equal(await page.getAttribute("#end", "data-status"), "0");
  });

  test("the key labels on and off with Ctrl-T", async (t) => {
    const {page, posix} = await compare(t, ["Ctrl-T"], "1", {cursor: true});
    assert.notEqual((await pageScreen(page)).rows[24].trim(), "", "the labels are on row 25");
    await type(page, posix, ["Ctrl-T", "7"]);
    await waitForRow(page, "velocity? 7");
    assert.deepEqual(await sameScreens(page, posix), []);
    assert.equal((await pageScreen(page)).rows[24].trim(), "");
  });

  test("typed characters of the code page's upper half", async (t) => {
    // 253 typed at the keyboard does nothing.
    const upper = [...kCodePage.slice(128, 255)].filter((glyph, i) => i !== 253 - 128).join("");
    await compare(t, [upper.slice(0, 60), upper.slice(60)], upper.slice(-10));
  });

  test("Ctrl and Alt with characters, and the keys that only ring or do nothing", async (t) => {
    const {page} = await compare(t, ["12", "Ctrl-A", "Ctrl-W", "F1", "Alt-A", "Alt-Comma", "PageUp", "Shift-F2",
                                     "Home", "Ctrl-N", "3"], "velocity? 12");
    assert.match((await pageScreen(page)).rows[9], /velocity\? 12☺↨3 /);
    assert.equal((await pageScreen(page)).bells, 3, "Alt-A, PgUp and Shift-F2 ring the bell");
  });

  test("the editing keys", async (t) => {
    const {page, posix} = await compare(t, ["1234", "Left", "Left", "Delete", "Home", "Insert", "9"],
                                        "velocity? 9124");
    assert.equal((await pageScreen(page)).cursor.shape, "half-block", "insert mode shows the half block");
    await type(page, posix, ["End", "Backspace", "Ctrl-Left", "Right", "Insert", "8", "Ctrl-Left", "Ctrl-End", "56",
                             "Escape"]);
    // (A terminal's Esc is known alone only once nothing follows it for a moment.)
    await waitForRow(page, "velocity?  ");
    assert.deepEqual(await sameScreens(page, posix), []);
    await type(page, posix, ["42", "Tab", "3"]);
    await waitForRow(page, "velocity? 42");
    assert.deepEqual(await sameScreens(page, posix), []);
    assert.equal((await pageScreen(page)).cursor.shape, "underline");
  });
});

describe("what the page adds", () => {
  test("a key that only sounds the bell rings it", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    await page.keyboard.press("ArrowUp");
    await page.waitForFunction(() => document.body.dataset.bells === "1");
    await page.close();
  });

  test("a paste that rings at every key sounds a few bells, never one tone over another", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    // Every tone as the page schedules it, in audio time.
    await page.evaluate(() => {
      window.tones = [];
      const {start, stop} = OscillatorNode.prototype;
      OscillatorNode.prototype.start = function(when) {
        window.tones.push({start: when, stop: Infinity});
        return start.call(this, when);
      };
      OscillatorNode.prototype.stop = function(when) {
        window.tones.at(-1).stop = when;
        return stop.call(this, when);
      };
    });
    await page.keyboard.press("ArrowUp");  // a key: the page may sound from here on; this one rings once
    await page.waitForFunction(() => document.body.dataset.bells === "1");
    // 64 KiB of digits: past the entry limit every one rings.
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "1".repeat(65536));
      document.getElementById("keyboard").dispatchEvent(
          new ClipboardEvent("paste", {clipboardData: data, bubbles: true, cancelable: true}));
    });
    await page.waitForFunction(() => document.body.dataset.state === "waiting" &&
                                     document.getElementById("row-10").textContent.includes("1111"));
    const {bells, tones} = await page.evaluate(() => ({bells: Number(document.body.dataset.bells), tones}));
    assert.ok(bells > 1 && bells < 100, `${bells} bells reached the page`);
    assert.ok(tones.length >= 1, "the first bell sounds");
    for (let i = 1; i < tones.length; ++i) {
      assert.ok(tones[i].start >= tones[i - 1].stop, `tone ${i} starts at ${tones[i].start}, while tone ${i - 1} ` +
                                                     `sounds until ${tones[i - 1].stop}`);
    }
    await page.close();
  });

  test("pasted text is typed, its line ends as Enter", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/plain", "15\r\n20\n");
      document.getElementById("keyboard").dispatchEvent(
          new ClipboardEvent("paste", {clipboardData: data, bubbles: true, cancelable: true}));
    });
    await waitForRow(page, "(R)un again, or (E)xit? ");
    assert.match((await pageScreen(page)).rows.join("\n"), /The windchill temperature is -4 /);
    await page.close();
  });

  // A frozen tab runs no deadline of its own: the test's timeout ends it.
  test("a paste of a megabyte is typed whole, the page's timers running meanwhile", {timeout: 2 * kDeadlineMs},
       async () => {
    const page = await openPage(shared.browser, shared.server.url);
    const pass = "15\r20\rr\r";
    const passes = Math.ceil((1 << 20) / pass.length);
    const {ticks, elapsed} = await page.evaluate(({pass, passes, deadline}) => {
      let ticks = 0;
      const timer = setInterval(() => ++ticks, 10);
      const data = new DataTransfer();
      data.setData("text/plain", pass.repeat(passes) + "30\r0\r");
      document.getElementById("keyboard").dispatchEvent(
          new ClipboardEvent("paste", {clipboardData: data, bubbles: true, cancelable: true}));
      const before = ticks;
      const start = performance.now();
      return new Promise((resolve, reject) => {
        const look = () => {
          if (document.body.dataset.state === "waiting") {
            clearInterval(timer);
            resolve({ticks: ticks - before, elapsed: performance.now() - start});
          } else if (performance.now() - start > deadline) {
            reject(new Error(`the paste was not typed within ${deadline} ms`));
          } else {
            setTimeout(look, 50);
          }
        };
        look();
      });
    }, {pass, passes, deadline: kDeadlineMs});
    const rows = (await pageScreen(page)).rows.join("\n");
    assert.match(rows, /The windchill temperature is -48 /);
    assert.match(rows, /\(R\)un again, or \(E\)xit\? /);
    // The timers ran while the keys were taken, a quarter of their ticks at least: the tab never froze for the paste.
    const wanted = Math.floor(elapsed / 10 / 4);
    assert.ok(ticks >= wanted, `${ticks} ticks of a 10 ms timer in the ${Math.round(elapsed)} ms of the paste`);
    await page.close();
  });

  test("characters composed with an input method enter through the code page", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    // The browser's own composition: the text composed, changed, then committed.
    const devtools = await page.context().newCDPSession(page);
    await devtools.send("Input.imeSetComposition", {text: "e", selectionStart: 1, selectionEnd: 1});
    await devtools.send("Input.imeSetComposition", {text: "é", selectionStart: 1, selectionEnd: 1});
    await devtools.send("Input.insertText", {text: "é"});
    await devtools.send("Input.imeSetComposition", {text: "½", selectionStart: 1, selectionEnd: 1});
    await devtools.send("Input.insertText", {text: "½"});
    await page.keyboard.type("1");
    await waitForRow(page, "velocity? é½1");
    assert.equal((await pageScreen(page)).rows[9].trimEnd(), "      Please enter the present wind velocity? é½1");
    await page.close();
  });

  test("the on-page keys send what the browser keeps", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    await page.click("#keys button[data-character=t]");
    await page.waitForFunction(() => document.getElementById("row-25").textContent.trim() !== "");
    await page.click("#keys button[data-character=t]");
    await page.waitForFunction(() => document.getElementById("row-25").textContent.trim() === "");
    await page.click("#keys button[data-character=c]");
    await waitForRow(page, "Hit any key to return to system");
    await page.close();
  });

  test("the end shows its status, and the program runs again", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    await type(page, null, ["15", "Enter", "20", "Enter", "x", "Enter"]);
    await page.waitForSelector("#end:not([hidden])");
    assert.equal(await page.getAttribute("#end", "data-status"), "0");
    assert.match(await page.textContent("#end"), /status 0/);
    await page.click("#run-again");
    await waitForRow(page, "Please enter the present wind velocity? ");
    await type(page, null, ["0", "Enter", "0", "Enter"]);
    await waitForRow(page, "(R)un again, or (E)xit? ");
    assert.match((await pageScreen(page)).rows.join("\n"), /The windchill temperature is {2}48 /);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test("every code page glyph is drawn from the grid's font, none as a missing-glyph box", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    const faults = await page.evaluate((glyphs) => {
      const font = getComputedStyle(document.getElementById("screen")).fontFamily;
      const canvas = document.createElement("canvas");
      canvas.width = canvas.height = 32;
      const context = canvas.getContext("2d", {willReadFrequently: true});
      context.font = `24px ${font}`;
      const pixels = (text) => {
        context.clearRect(0, 0, 32, 32);
        context.fillText(text, 2, 24);
        return context.getImageData(0, 0, 32, 32).data.join(",");
      };
      const missing = pixels("\u{10FFFD}");
      const width = context.measureText("M").width;
      const faults = [];
      for (const glyph of glyphs) {
        if (glyph === " ") continue;
        if (pixels(glyph) === missing) faults.push(`${glyph} drawn as a missing glyph`);
        else if (Math.abs(context.measureText(glyph).width - width) > 0.01) faults.push(`${glyph} is narrower or wider`);
      }
      return faults;
    }, [...kCodePage]);
    assert.deepEqual(faults, []);
    await page.close();
  });

  test("a tap on the screen brings up the keyboard", async () => {
    const context = await shared.browser.newContext({hasTouch: true, isMobile: true, viewport: {width: 400, height: 700}});
    const page = await openPage(context, shared.server.url);
    await page.evaluate(() => document.activeElement.blur());
    await page.tap("#row-12");
    await page.waitForFunction(() => document.activeElement === document.getElementById("keyboard"));
    await context.close();
  });

  test("the grid keeps its proportions and fits the window", async () => {
    const page = await openPage(shared.browser, shared.server.url);
    const ratios = [];
    for (const viewport of [{width: 1280, height: 800}, {width: 640, height: 900}, {width: 1600, height: 500}]) {
      await page.setViewportSize(viewport);
      const box = await page.waitForFunction((wanted) => {
        const r = document.getElementById("screen").getBoundingClientRect();
        return r.width <= wanted.width && r.height <= wanted.height &&
               (r.width > wanted.width * 0.9 || r.height > wanted.height * 0.75) && {width: r.width, height: r.height};
      }, viewport).then((handle) => handle.jsonValue());
      ratios.push(box.width / box.height);
    }
    for (const ratio of ratios) assert.ok(Math.abs(ratio - ratios[0]) < 0.02, `ratios ${ratios}`);
    await page.close();
  });
});
