// The page around the program (web/): the 25 rows drawn from the cells the program sends, its cursor and bell,
// the browser's keyboard, paste and composed-character events queued for the program's key reads, the grid
// scaled to the viewport, and the end shown with its status and a control that runs the program again. Around
// them what people expect of a page: a blink that costs nothing idle and stops without the focus, copy as
// terminals do it, the new lines announced to screen readers, the browser's own keys left to it, load errors that say what
// failed, and the files kept for offline use.
"use strict";
(() => {
  const kRows = 25;
  const kColumns = 80;
  const kFontSize = 16;  // px; the grid is drawn at this size and scaled to the viewport from there
  const kLegibleFontSize = 10;  // px; below this a narrow viewport scrolls the grid instead of shrinking it

  const screen = document.getElementById("screen");
  const cursor = document.getElementById("cursor");
  const keyboard = document.getElementById("keyboard");
  const keys = document.getElementById("keys");
  const end = document.getElementById("end");
  const endText = document.getElementById("end-text");
  const runAgain = document.getElementById("run-again");
  const view = document.getElementById("view");
  const narrow = document.getElementById("narrow");
  const announcements = document.getElementById("announcements");

  // --- The screen ------------------------------------------------------------------------------------------
  const rows = [];
  for (let row = 1; row <= kRows; ++row) {
    const element = document.createElement("div");
    element.className = "row";
    element.id = "row-" + row;
    element.textContent = " ".repeat(kColumns);
    screen.insertBefore(element, cursor);
    rows.push(element);
  }
  screen.style.width = kColumns + "ch";
  screen.style.height = kRows * 1.2 + "em";

  // The class names of an attribute byte: foreground (bits 0-3), background (4-6), blinking (7).
  const classOf = (attribute) =>
    "f" + (attribute & 15) + " b" + ((attribute >> 4) & 7) + (attribute & 0x80 ? " k" : "");

  // One row's 80 characters as runs of one attribute.
  function drawRow(row, characters, attributes) {
    const runs = [];
    let first = 0;
    for (let column = 1; column <= kColumns; ++column) {
      if (column < kColumns && attributes[column] === attributes[first]) continue;
      const span = document.createElement("span");
      span.className = classOf(attributes[first]);
      span.textContent = String.fromCharCode.apply(null, characters.subarray(first, column));
      runs.push(span);
      first = column;
    }
    rows[row - 1].replaceChildren(...runs);
  }

  const kShapes = ["hidden", "underline", "half-block"];
  function placeCursor(row, column, shape, attribute) {
    cursor.dataset.row = row;
    cursor.dataset.column = column;
    cursor.dataset.shape = kShapes[shape];
    cursor.hidden = shape === 0;
    cursor.style.setProperty("--row", row - 1);
    cursor.style.setProperty("--column", column - 1);
    cursor.className = kShapes[shape] + " c" + (attribute & 15);
  }

  // --- The bell: a short tone, once the page may play sound (after the first key or touch) ------------------
  let audio = null;
  let bells = 0;
  function allowSound() {
    if (audio === null && typeof AudioContext === "function") audio = new AudioContext();
    if (audio !== null && audio.state === "suspended") audio.resume();
  }
  function bell() {
    document.body.dataset.bells = ++bells;
    if (audio === null || audio.state !== "running") return;
    const now = audio.currentTime;
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 800;
    level.gain.setValueAtTime(0.08, now);
    level.gain.exponentialRampToValueAtTime(0.001, now + 0.15);
    tone.connect(level).connect(audio.destination);
    tone.start(now);
    tone.stop(now + 0.15);
  }

  // --- Events for the program's key reads ----------------------------------------------------------------
  // An event is a named key ({key, modifiers}) or a typed character ({character, code, modifiers}), code being
  // the key's place on the keyboard; the modifiers are the bits Shift 1, Alt 2, Ctrl 4. The program gives them
  // their meaning.
  const queue = [];
  let waiter = null;
  let running = false;
  let firstWait = true;

  function send(event) {
    if (!running) return;
    queue.push(event);
    if (waiter !== null) {
      const wake = waiter;
      waiter = null;
      document.body.dataset.state = "running";
      wake();
    }
  }
  const modifiersOf = (e) => (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
  const sendCharacters = (text, modifiers = 0) => {
    for (const character of text.replace(/\r\n?/g, "\n")) {
      if (character === "\n") {
        send({key: "Enter", modifiers: 0});
      } else if (character === "\t") {
        send({key: "Tab", modifiers: 0});
      } else {
        send({character: character.codePointAt(0), modifiers});
      }
    }
  };

  const kModifierKeys = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "NumLock",
                                 "ScrollLock", "Fn", "FnLock", "Hyper", "Super", "Symbol", "SymbolLock"]);

  document.addEventListener("keydown", (e) => {
    allowSound();
    if (!running || !keysForProgram(e)) return;
    // Composed characters (dead keys, input methods) and on-screen keyboards arrive as input instead.
    if (e.isComposing || e.key === "Process" || e.key === "Dead" || e.key === "Unidentified") return;
    if (kModifierKeys.has(e.key) || e.metaKey) return;
    // The browser's paste keys are left to it: the paste arrives as text.
    if ((e.ctrlKey && e.shiftKey && (e.key === "V" || e.key === "v")) || (e.shiftKey && e.key === "Insert")) return;
    e.preventDefault();
    if ([...e.key].length === 1) {
      send({character: e.key.codePointAt(0), code: e.code, modifiers: modifiersOf(e) & ~optionOf(e)});
    } else {
      send({key: e.key, modifiers: modifiersOf(e)});
    }
  });
  keyboard.addEventListener("input", (e) => {
    // What an input method composes arrives whole at the composition's end.
    if (e.isComposing || e.inputType === "insertCompositionText") return;
    if (e.inputType === "insertLineBreak") {
      send({key: "Enter", modifiers: 0});
    } else if (e.inputType === "deleteContentBackward") {
      send({key: "Backspace", modifiers: 0});
    } else if (typeof e.data === "string") {
      sendCharacters(e.data);
    }
    keyboard.value = "";
  });
  keyboard.addEventListener("compositionend", (e) => {
    if (typeof e.data === "string") sendCharacters(e.data);
    keyboard.value = "";
  });
  document.addEventListener("paste", (e) => {
    if (!running) return;
    e.preventDefault();
    sendCharacters(e.clipboardData.getData("text/plain"));
  });

  // The on-page keys for what the browser keeps (Ctrl-T, Ctrl-W, Ctrl-N, ...); they leave the focus where it is.
  keys.addEventListener("pointerdown", (e) => e.preventDefault());
  keys.addEventListener("click", (e) => {
    const button = e.target.closest("button");
    if (button === null) return;
    allowSound();
    if (document.activeElement === button) keyboard.focus();  // pressed from the keyboard: back to the screen
    const modifiers = "ctrl" in button.dataset ? 4 : 0;
    if (button.dataset.key) {
      send({key: button.dataset.key, modifiers});
    } else {
      send({character: button.dataset.character.codePointAt(0), modifiers});
    }
  });

  const page = {
    drawRow,
    placeCursor,
    bell,
    takeEvent: () => queue.shift(),
    discardEvents: () => {
      queue.length = 0;
    },
    nextEvent: () => {
      if (firstWait) {
        firstWait = false;
        performance.mark("chill-first-screen");
      }
      if (queue.length > 0) return Promise.resolve();
      settled();
      document.body.dataset.state = "waiting";  // for a key, with the screen up to date
      return new Promise((resolve) => {
        waiter = resolve;
      });
    },
    writeOutput: (bytes) => console.log(String.fromCharCode.apply(null, bytes)),
    ended: (status, report) => {
      running = false;
      queue.length = 0;
      if (report) console.error(report);
      endText.textContent = report + "The program ended with status " + status + ".";
      end.dataset.status = status;
      end.hidden = false;
      keys.hidden = true;
      settled();
      document.body.dataset.state = "ended";
      fit();
      runAgain.focus();
      showFocus();
    },
  };

  // --- The grid scaled to the viewport, keeping its proportions ----------------------------------------------
  // The room is the viewport's, as it is at scale 1 (a pinch zoom neither shrinks nor grows the grid), less what
  // is below the grid; the browser's zoom (the device pixel ratio against the one at the load) enlarges the grid
  // as it enlarges any page, and where the grid is then larger than the room, or would be smaller than legible
  // on a narrow phone, its frame scrolls.
  const loadPixelRatio = window.devicePixelRatio || 1;
  function fit() {
    screen.style.fontSize = kFontSize + "px";
    narrow.hidden = true;
    const visual = window.visualViewport;
    const width = Math.min(document.documentElement.clientWidth, visual ? visual.width * visual.scale : Infinity);
    const height = Math.min(document.documentElement.clientHeight, visual ? visual.height * visual.scale : Infinity);
    const below = (keys.hidden ? 0 : keys.offsetHeight) + (end.hidden ? 0 : end.offsetHeight) + 32;
    const scale = Math.min((width - 16) / screen.offsetWidth, (height - below) / screen.offsetHeight);
    if (!(scale > 0)) return;
    const zoom = (window.devicePixelRatio || 1) / loadPixelRatio;
    const size = Math.max(kFontSize * scale, kLegibleFontSize) * zoom;
    screen.style.fontSize = size + "px";
    narrow.hidden = !(kFontSize * scale < kLegibleFontSize && width < height);
    view.style.maxHeight = Math.max(height - below - (narrow.hidden ? 0 : narrow.offsetHeight), 0) + "px";
    keepCursorInView();
  }
  window.addEventListener("resize", fit);
  window.visualViewport?.addEventListener("resize", fit);
  fit();

  // Where the frame scrolls, the cursor's cell stays in it.
  function keepCursorInView() {
    if (view.scrollWidth <= view.clientWidth && view.scrollHeight <= view.clientHeight) return;
    if (cursor.hidden) return;
    const cell = cursor.getBoundingClientRect();
    const frame = view.getBoundingClientRect();
    const margin = cell.width * 4;
    if (cell.left - margin < frame.left) view.scrollLeft -= frame.left - cell.left + margin;
    else if (cell.right + margin > frame.right) view.scrollLeft += cell.right + margin - frame.right;
    if (cell.top < frame.top) view.scrollTop -= frame.top - cell.top;
    else if (cell.bottom > frame.bottom) view.scrollTop += cell.bottom - frame.bottom;
  }

  // What is done each time the program has drawn and waits (or has ended): the new lines announced, the cursor
  // kept in view, the blinking cells' timer run where there are any.
  function settled() {
    announceNewLines();
    keepCursorInView();
    restartBlink();
  }

  // --- The blinking cells: a timer at the blink rate, only while there are any -------------------------------
  // (The cursor's blink is the compositor's: page.css.) The cells are on and off 530 ms each; in a hidden tab
  // nothing runs.
  const kTextBlinkMs = 530;
  let blinkTimer = null;
  function restartBlink() {
    clearInterval(blinkTimer);
    blinkTimer = null;
    screen.classList.remove("text-off");
    if (!document.hidden && screen.querySelector(".k") !== null) {
      blinkTimer = setInterval(() => screen.classList.toggle("text-off"), kTextBlinkMs);
    }
  }
  document.addEventListener("visibilitychange", restartBlink);

  // --- The focus: where keys go, shown --------------------------------------------------------------------
  // Keys reach the program while the keyboard (or nothing else) has the focus; the buttons and the end's control
  // take their own keys. Shift-Tab (which only rings the bell in the program) leaves the screen for the buttons.
  const keysArrive = () => running && document.hasFocus() &&
      (document.activeElement === keyboard || document.activeElement === document.body ||
       document.activeElement === null);
  function showFocus() {
    const arrive = keysArrive();
    view.classList.toggle("focused", arrive);
    screen.classList.toggle("unfocused", !arrive);
  }
  for (const type of ["focusin", "focusout"]) document.addEventListener(type, () => setTimeout(showFocus));
  window.addEventListener("focus", showFocus);
  window.addEventListener("blur", showFocus);

  // Whether a key event is the program's: not while a button has the focus, nor the browser's own keys, nor a
  // copy of the selection. A key with the focus on the page's body (after a click beside the screen) first gives
  // the focus back to the keyboard, so that what a dead key composes arrives.
  function keysForProgram(e) {
    if (e.target !== keyboard && e.target !== document.body && e.target !== document.documentElement) return false;
    if (e.key === "Tab" && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      keys.querySelector("button:not([hidden])")?.focus();
      return false;
    }
    if (copySelection(e) || isBrowserKey(e)) return false;
    if (document.activeElement !== keyboard && !kModifierKeys.has(e.key)) keyboard.focus();
    return true;
  }

  // The browser's own keys: zoom (Ctrl with + = - 0), reload (F5, Ctrl-F5), full screen (F11), the developer
  // tools (F12, Ctrl-Shift-I, Ctrl-Shift-J), the address bar (Ctrl-L), find (Ctrl-F), print (Ctrl-P), back and
  // forward (Alt-Left, Alt-Right), the tabs (Ctrl-Tab, Ctrl-PageUp, Ctrl-PageDown). None of them is a key the
  // program needs: Ctrl-F's word right is Ctrl-Right too, Ctrl-L and Ctrl-P only type their control characters.
  function isBrowserKey(e) {
    const ctrl = e.ctrlKey && !e.altKey;
    const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
    if (ctrl && ["+", "=", "-", "_", "0"].includes(key)) return true;
    if (ctrl && !e.shiftKey && ["l", "f", "p"].includes(key)) return true;
    if (ctrl && e.shiftKey && ["i", "j"].includes(key)) return true;
    if (ctrl && ["Tab", "PageUp", "PageDown"].includes(key)) return true;
    if (["F5", "F11", "F12"].includes(key) && !e.altKey) return true;
    return e.altKey && !e.ctrlKey && !e.shiftKey && (key === "ArrowLeft" || key === "ArrowRight");
  }

  // A click or tap anywhere but on a control gives the keyboard the focus (on a touch screen, the on-screen one),
  // unless it made a selection to copy.
  document.addEventListener("click", (e) => {
    if (!running || e.target.closest("button, textarea, a") || selectedText() !== "") return;
    keyboard.focus();
  });

  // --- Option-key characters (macOS) ----------------------------------------------------------------------
  // On a Mac, Option with a key types a character of the layout (@ is Option-L on a German one): that character
  // is typed, not an Alt key. An Option key that types the key's own character stays an Alt key.
  const isMac = /Mac|iPhone|iPad/.test(navigator.userAgentData?.platform ?? navigator.platform ?? "");
  const kAltBit = 2;
  function optionOf(e) {
    if (!isMac || !e.altKey || e.ctrlKey || e.metaKey) return 0;
    const plain = /^Key([A-Z])$/.exec(e.code)?.[1].toLowerCase() ?? /^Digit([0-9])$/.exec(e.code)?.[1];
    return plain !== undefined && e.key.toLowerCase() === plain ? 0 : kAltBit;
  }

  // --- Copy, as terminals do it ---------------------------------------------------------------------------
  // With a selection on the screen, Ctrl-C, Ctrl-Shift-C and Ctrl-Insert copy its text as shown, each row's
  // trailing blanks dropped; without one, Ctrl-C is the program's break.
  function selectedText() {
    const selection = window.getSelection();
    if (selection === null || selection.isCollapsed || selection.rangeCount === 0) return "";
    if (!selection.getRangeAt(0).intersectsNode(screen)) return "";
    return selection.toString().split("\n").map((line) => line.trimEnd()).join("\n");
  }
  function copySelection(e) {
    const copyKey = e.ctrlKey && !e.altKey && !e.metaKey &&
        ((!e.shiftKey && e.key === "Insert") || e.key === "c" || e.key === "C");
    if (!copyKey || selectedText() === "") return false;
    e.preventDefault();
    if (!document.execCommand("copy")) navigator.clipboard?.writeText(selectedText());
    return true;
  }
  document.addEventListener("copy", (e) => {
    const text = selectedText();
    if (text === "") return;
    e.preventDefault();
    e.clipboardData.setData("text/plain", text);
  });

  // --- The live region: each new line the program writes, for screen readers ------------------------------
  // When the program waits, the rows are compared with those it last waited with: a row that scrolled up is not
  // new; the cursor's row is announced when it first holds text (a prompt), not as it is edited.
  const kAnnouncementsKept = 40;
  let seenRows = [];
  let seenCursorRow = 0;
  // Whether an entry may have ended since the last wait: Enter or a Ctrl key, a paste, an on-screen keyboard's
  // input, a button. (Else a change of the cursor's row alone is an edit, even where the screen repeats itself
  // so that a scroll would look the same.)
  let entryMayHaveEnded = false;
  const mayEnd = () => {
    entryMayHaveEnded = true;
  };
  document.addEventListener("keydown", (e) => {
    if (e.key === "Enter" || e.ctrlKey) mayEnd();
  }, true);
  for (const type of ["paste", "input", "click"]) document.addEventListener(type, mayEnd, true);
  function announceNewLines() {
    const now = Array.from(screen.querySelectorAll(".row"), (row) => row.textContent.trimEnd());
    const cursorRow = cursor.hidden ? 0 : Number(cursor.dataset.row);
    const shift = scrolledBy(seenRows, now, cursorRow);
    const lines = [];
    now.forEach((text, index) => {
      const moved = index < 24 ? shift : 0;  // row 25 does not scroll
      const before = seenRows[index + moved] ?? "";
      if (text === "" || text === before) return;
      if (index + 1 === cursorRow && before !== "" && index + 1 + moved === seenCursorRow) return;  // an edit
      lines.push(text.trim());
    });
    seenRows = now;
    seenCursorRow = cursorRow;
    entryMayHaveEnded = false;
    for (const line of lines) {
      const element = document.createElement("p");
      element.textContent = line;
      announcements.append(element);
    }
    while (announcements.childElementCount > kAnnouncementsKept) announcements.firstElementChild.remove();
  }
  // How many rows the scrolling rows (1 to 24) moved up since the last wait. None where only the cursor's rows
  // changed and no entry ended (an edit); else the least shift under which the row the cursor was on (the entry, ended) is still
  // there, that many rows higher, and every other row that held text holds it still, moved as much (the rows of
  // a screen that repeats itself match under several shifts: the entry's row tells them apart); none where no
  // shift does (the screen was cleared).
  function scrolledBy(before, now, cursorRow) {
    if (before.length === 0) return 0;
    const isCursorRow = (index) => index + 1 === cursorRow || index + 1 === seenCursorRow;
    const onlyCursorRows = now.every((text, index) => index >= 24 || text === before[index] || isCursorRow(index));
    if (onlyCursorRows && !entryMayHaveEnded) return 0;
    for (let shift = 0; shift < 24; ++shift) {
      const entryRow = seenCursorRow - shift;
      if (seenCursorRow > 0 && (entryRow < 1 || now[entryRow - 1] !== before[seenCursorRow - 1])) continue;
      let fits = true;
      for (let index = 0; index + shift < 24 && fits; ++index) {
        if (index + 1 === cursorRow || before[index + shift] === "") continue;
        fits = now[index] === before[index + shift];
      }
      if (fits) return shift;
    }
    return 0;
  }

  // --- Runs of the program --------------------------------------------------------------------------------
  let program = null;
  function run() {
    running = true;
    end.hidden = true;
    keys.hidden = false;
    document.body.dataset.state = "running";
    seenRows = [];
    keyboard.focus();
    fit();
    showFocus();
    program.ccall("main", "number", ["number", "number"], [0, 0], {async: true});
  }
  runAgain.addEventListener("click", run);

  // --- The load, and what failed ----------------------------------------------------------------------------
  // A policy that forbids WebAssembly is reported by the browser as a violation of its script-src directive.
  let blockedWebAssembly = false;
  document.addEventListener("securitypolicyviolation", (e) => {
    if (e.blockedURI === "wasm-eval" || /wasm/.test(e.sample ?? "")) blockedWebAssembly = true;
  });
  async function whyNotLoaded(error) {
    if (location.protocol === "file:") {
      return "The page was opened from disk, where it cannot load its program: it must be served (see the " +
             "README's web page section).";
    }
    if (blockedWebAssembly || /Content.Security.Policy|wasm-unsafe-eval|wasm-eval/i.test(String(error))) {
      return "The server's Content-Security-Policy forbids WebAssembly, which the program is: its script-src " +
             "needs 'wasm-unsafe-eval'.";
    }
    for (const file of ["chill.js", "chill.wasm"]) {
      try {
        const response = await fetch(file, {method: "HEAD", cache: "no-store"});
        if (!response.ok) {
          return `The program's file ${file} could not be loaded: the server answered ${response.status}` +
                 (response.statusText ? ` ${response.statusText}` : "") + ".";
        }
      } catch (failure) {
        return `The program's file ${file} could not be loaded (${failure}).`;
      }
    }
    return `The program could not be loaded (${error}).`;
  }
  function showLoadError(text) {
    endText.textContent = text;
    end.dataset.status = "load";
    end.hidden = false;
    runAgain.hidden = true;
    keys.hidden = true;
    document.body.dataset.state = "not loaded";
    fit();
  }
  const loaded = typeof createChill === "function" ? createChill({page, noInitialRun: true})
                                                   : Promise.reject(new Error("chill.js did not load"));
  loaded.then((module) => {
    program = module;
    run();
  }, (error) => whyNotLoaded(error).then(showLoadError));

  // --- Offline: the page's files kept by a service worker, once served over HTTP(S) -------------------------
  if ("serviceWorker" in navigator && location.protocol.startsWith("http")) {
    window.addEventListener("load", () => navigator.serviceWorker.register("service-worker.js").catch(() => {}));
  }
})();
