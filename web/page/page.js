// The page around the program (web/): the 25 rows drawn from the cells the program sends, its cursor and bell,
// the browser's keyboard, paste and composed-character events queued for the program's key reads, the grid
// scaled to the window, and the end shown with its status and a control that runs the program again.
"use strict";
(() => {
  const kRows = 25;
  const kColumns = 80;
  const kFontSize = 16;  // px; the grid is drawn at this size and scaled to the window from there

  const screen = document.getElementById("screen");
  const cursor = document.getElementById("cursor");
  const keyboard = document.getElementById("keyboard");
  const keys = document.getElementById("keys");
  const end = document.getElementById("end");
  const endText = document.getElementById("end-text");
  const runAgain = document.getElementById("run-again");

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

  // --- The bell: a short tone, once the page may play sound (after the first key or touch); a bell that comes
  // while a tone sounds starts none ------------------------------------------------------------------------
  const kToneSeconds = 0.15;
  let audio = null;
  let bells = 0;
  let toneEnd = 0;  // the audio time at which the last tone stops
  function allowSound() {
    if (audio === null && typeof AudioContext === "function") audio = new AudioContext();
    if (audio !== null && audio.state === "suspended") audio.resume();
  }
  function bell() {
    document.body.dataset.bells = ++bells;
    if (audio === null || audio.state !== "running") return;
    const now = audio.currentTime;
    if (now < toneEnd) return;
    const tone = audio.createOscillator();
    const level = audio.createGain();
    tone.type = "square";
    tone.frequency.value = 800;
    level.gain.setValueAtTime(0.08, now);
    level.gain.exponentialRampToValueAtTime(0.001, now + kToneSeconds);
    tone.connect(level).connect(audio.destination);
    tone.start(now);
    tone.stop(now + kToneSeconds);
    toneEnd = now + kToneSeconds;
  }

  // --- Events for the program's key reads ----------------------------------------------------------------
  // An event is a named key ({key, modifiers}) or a typed character ({character, code, modifiers, altGraph}),
  // code being the key's place on the keyboard; the modifiers are the bits Shift 1, Alt 2, Ctrl 4, and altGraph
  // whether AltGr made the character. The program gives them their meaning.
  // The queue is taken from its head in linear time: a paste is queued as its text ({text, at}) and handed over a
  // character at a time, and what was taken is dropped from the array in large steps.
  const queue = [];
  let head = 0;
  let waiter = null;
  let running = false;
  let firstWait = true;

  const hasEvent = () => head < queue.length;
  function clearQueue() {
    queue.length = 0;
    head = 0;
  }
  function takeEvent() {
    while (head < queue.length) {
      const item = queue[head];
      if (item.text === undefined) {
        queue[head++] = undefined;
        return item;
      }
      if (item.at < item.text.length) {
        const character = item.text.codePointAt(item.at);
        item.at += character > 0xffff ? 2 : 1;
        if (character === 10) return {key: "Enter", modifiers: 0};
        if (character === 9) return {key: "Tab", modifiers: 0};
        return {character, modifiers: item.modifiers};
      }
      queue[head++] = undefined;
    }
    if (head > 0) clearQueue();
    return undefined;
  }
  function compactQueue() {
    if (head > 1024 && head * 2 > queue.length) {
      queue.splice(0, head);
      head = 0;
    }
  }

  function send(event) {
    if (!running) return;
    compactQueue();
    queue.push(event);
    if (waiter !== null) {
      const wake = waiter;
      waiter = null;
      document.body.dataset.state = "running";
      wake();
    }
  }
  const modifiersOf = (e) => (e.shiftKey ? 1 : 0) | (e.altKey ? 2 : 0) | (e.ctrlKey ? 4 : 0);
  // Typed text (a paste, what an input method composed): its line ends as Enter, its tabs as Tab.
  const sendCharacters = (text, modifiers = 0) => {
    if (text.length > 0) send({text: text.replace(/\r\n?/g, "\n"), at: 0, modifiers});
  };

  const kModifierKeys = new Set(["Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "NumLock",
                                 "ScrollLock", "Fn", "FnLock", "Hyper", "Super", "Symbol", "SymbolLock"]);

  document.addEventListener("keydown", (e) => {
    allowSound();
    if (!running) return;
    // Composed characters (dead keys, input methods) and on-screen keyboards arrive as input instead.
    if (e.isComposing || e.key === "Process" || e.key === "Dead" || e.key === "Unidentified") return;
    if (kModifierKeys.has(e.key) || e.metaKey) return;
    // The browser's paste keys are left to it: the paste arrives as text.
    if ((e.ctrlKey && e.shiftKey && (e.key === "V" || e.key === "v")) || (e.shiftKey && e.key === "Insert")) return;
    e.preventDefault();
    if ([...e.key].length === 1) {
      send({character: e.key.codePointAt(0), code: e.code, modifiers: modifiersOf(e),
            altGraph: e.getModifierState("AltGraph")});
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
    const modifiers = "ctrl" in button.dataset ? 4 : 0;
    if (button.dataset.key) {
      send({key: button.dataset.key, modifiers});
    } else {
      send({character: button.dataset.character.codePointAt(0), modifiers});
    }
  });
  for (const button of keys.querySelectorAll("button")) button.tabIndex = -1;

  // A tap or click on the screen brings the keyboard (on a touch screen, the on-screen one).
  screen.addEventListener("click", () => {
    if (running && !window.getSelection().toString()) keyboard.focus();
  });

  const page = {
    drawRow,
    placeCursor,
    bell,
    takeEvent,
    hasEvent,
    discardEvents: clearQueue,
    nextEvent: () => {
      if (firstWait) {
        firstWait = false;
        performance.mark("chill-first-screen");
      }
      if (hasEvent()) return Promise.resolve();
      document.body.dataset.state = "waiting";  // for a key, with the screen up to date
      return new Promise((resolve) => {
        waiter = resolve;
      });
    },
    writeOutput: (bytes) => console.log(String.fromCharCode.apply(null, bytes)),
    ended: (status, report) => {
      running = false;
      clearQueue();
      if (report) console.error(report);
      endText.textContent = report + "The program ended with status " + status + ".";
      end.dataset.status = status;
      end.hidden = false;
      keys.hidden = true;
      document.body.dataset.state = "ended";
      fit();
      runAgain.focus();
    },
  };

  // --- The grid scaled to the window, keeping its proportions ---------------------------------------------
  function fit() {
    screen.style.fontSize = kFontSize + "px";
    const below = (keys.hidden ? 0 : keys.offsetHeight) + (end.hidden ? 0 : end.offsetHeight) + 24;
    const scale = Math.min((window.innerWidth - 16) / screen.offsetWidth,
                           (window.innerHeight - below) / screen.offsetHeight);
    if (scale > 0) screen.style.fontSize = kFontSize * scale + "px";
  }
  window.addEventListener("resize", fit);
  fit();

  // --- Runs of the program --------------------------------------------------------------------------------
  let program = null;
  function run() {
    running = true;
    end.hidden = true;
    keys.hidden = false;
    document.body.dataset.state = "running";
    keyboard.focus();
    fit();
    program.ccall("main", "number", ["number", "number"], [0, 0], {async: true});
  }
  runAgain.addEventListener("click", run);

  createChill({page, noInitialRun: true}).then((module) => {
    program = module;
    run();
  }, (error) => {
    endText.textContent = "The program could not be loaded (" + error + "); the page must be served, not opened " +
                          "from disk.";
    end.hidden = false;
    runAgain.hidden = true;
    keys.hidden = true;
  });
})();
