// Support for the web page's tests: the page served from its build folder on the loopback interface, headless
// Chromium (the one on the path) driven by playwright-core, the page's screen read back as rows and colours, and
// the POSIX program run in a private tmux server for the same keys. Every wait polls against a deadline.
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, statSync } from "node:fs";
import { createServer } from "node:http";
import { delimiter, dirname, extname, join, resolve } from "node:path";
import { after, before } from "node:test";
import { fileURLToPath } from "node:url";
import { inflateSync } from "node:zlib";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));
export const sourceDir = resolve(here, "..", "..");
export const pageDir = resolve(process.env.CHILL_WEB_PAGE ?? join(sourceDir, "build-web", "page"));
export const posixProgram = resolve(process.env.CHILL_PROGRAM ?? join(sourceDir, "build", "chill"));
export const kDeadlineMs = 30000;

// The glyphs of code page 437, byte by byte (0, 32 and 255 are blanks).
export const kCodePage = [
  " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼",
  " !\u0022#$%&'()*+,-./0123456789:;<=>?",
  "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\u005C]^_",
  "`abcdefghijklmnopqrstuvwxyz{|}~⌂",
  "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ",
  "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
  "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",
  "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
].join("");

// --- The page, served as static files ----------------------------------------------------------------------
const kTypes = {".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm",
                ".woff2": "font/woff2", ".svg": "image/svg+xml", ".webmanifest": "application/manifest+json",
                ".txt": "text/plain"};

// Options: `headers` sent with every response (a Content-Security-Policy, say), `missing` the names (as "chill.js")
// answered 404 as if absent. Every request's path is kept in `requests`; `close()` also ends the connections
// kept alive, so that the page is offline at once.
export async function servePage(folder = pageDir, {headers = {}, missing = []} = {}) {
  const requests = [];
  const server = createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    requests.push(name);
    const path = join(folder, name.endsWith("/") ? name + "index.html" : name);
    if (!path.startsWith(folder) || !existsSync(path) || !statSync(path).isFile() ||
        missing.includes(name.slice(1))) {
      response.writeHead(404, headers).end();
      return;
    }
    response.writeHead(200, {...headers, "Content-Type": kTypes[extname(path)] ?? "application/octet-stream"});
    response.end(readFileSync(path));
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return {url: `http://127.0.0.1:${server.address().port}/`, requests,
          close: () => {
            server.close();
            server.closeAllConnections();
          }};
}

// --- The browser -------------------------------------------------------------------------------------------
export function chromiumOnPath() {
  if (process.env.CHILL_CHROMIUM) return process.env.CHILL_CHROMIUM;
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export async function launchBrowser() {
  return chromium.launch({executablePath: chromiumOnPath(), headless: true, timeout: kDeadlineMs});
}

// The page served and a browser, shared by the tests of a file: started before its first test, ended after its last.
export function servedPageAndBrowser() {
  const shared = {server: null, browser: null};
  before(async () => {
    shared.server = await servePage();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    await shared.browser?.close();
    shared.server?.close();
  });
  return shared;
}

// Opens the page and waits for the program's first screen.
export async function openPage(browser, url, viewport = {width: 1024, height: 720}) {
  const page = await browser.newPage({viewport});
  page.setDefaultTimeout(kDeadlineMs);
  const errors = [];
  page.on("pageerror", (error) => errors.push(error.message));
  page.errors = errors;
  await page.goto(url);
  await waitForRow(page, "Please enter the present wind velocity? ");
  return page;
}

// The page's screen: each row's text and, cell by cell, its colours as the page shows them.
export function pageScreen(page) {
  return page.evaluate(() => {
    const rows = [...document.querySelectorAll("#screen .row")];
    const cursor = document.getElementById("cursor");
    return {
      rows: rows.map((row) => row.textContent),
      cells: rows.map((row) => {
        const cells = [];
        for (const span of row.children) {
          const classes = span.className.split(" ");
          const fg = Number(classes.find((c) => c.startsWith("f")).slice(1));
          const bg = Number(classes.find((c) => c.startsWith("b")).slice(1));
          const blink = classes.includes("k");
          for (let i = 0; i < span.textContent.length; ++i) cells.push({fg, bg, blink});
        }
        return cells;
      }),
      cursor: cursor.hidden ? null : {row: Number(cursor.dataset.row), column: Number(cursor.dataset.column),
                                       shape: cursor.dataset.shape},
      bells: Number(document.body.dataset.bells ?? 0),
      state: document.body.dataset.state,
    };
  });
}

// Waits until some row holds the text, and the program waits for a key.
export async function waitForRow(page, text) {
  try {
    await page.waitForFunction((wanted) => document.body.dataset.state === "waiting" &&
        [...document.querySelectorAll("#screen .row")].some((row) => row.textContent.includes(wanted)), text);
  } catch (error) {
    const screen = await pageScreen(page).catch(() => ({rows: []}));
    error.message += `\nwaiting for ${JSON.stringify(text)}; the page shows (${screen.state}):\n` +
                     screen.rows.map((row, i) => `${String(i + 1).padStart(2)} |${row}|`).join("\n");
    throw error;
  }
}

// --- The POSIX program in a private tmux server -------------------------------------------------------------
let sessions = 0;

export class PosixProgram {
  constructor() {
    this.socket = `chill-web-${process.pid}-${sessions++}`;
    this.tmux("-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25", "-e", "TERM=xterm-256color",
              `${posixProgram}; exec sleep 600`);
    this.tmux("set-option", "-g", "escape-time", "0");
    this.tmux("set-option", "-g", "status", "off");
  }
  tmux(...args) {
    return execFileSync("tmux", ["-L", this.socket, ...args], {encoding: "utf8", timeout: kDeadlineMs});
  }
  close() {
    try {
      this.tmux("kill-server");
    } catch {
      // already gone
    }
  }
  // Keys in tmux's names (Enter, C-c, Left, ...), or literal text.
  keys(...names) {
    this.tmux("send-keys", ...names);
  }
  literal(text) {
    this.tmux("send-keys", "-l", "--", text);
  }
  screen() {
    const [x, y] = this.tmux("display-message", "-p", "#{cursor_x},#{cursor_y}").trim().split(",").map(Number);
    const parsed = parseCapture(this.tmux("capture-pane", "-p", "-e", "-N"));
    parsed.cursor = {row: y + 1, column: x + 1};
    return parsed;
  }
}

// The ANSI colours (black, red, green, yellow, blue, magenta, cyan, white) as the PC's colour numbers.
const kPcOfAnsi = [0, 4, 2, 6, 1, 5, 3, 7];

// capture-pane's rows with their SGR sequences, as rows of 80 characters and the colours of every cell (the
// terminal's default colours count as the PC's light grey on black).
export function parseCapture(text) {
  const lines = text.split("\n").slice(0, 25);
  const rows = [];
  const cells = [];
  let fg = 7;
  let bg = 0;
  let blink = false;
  for (const line of lines) {
    let row = "";
    const rowCells = [];
    for (let i = 0; i < line.length;) {
      const sgr = /^\x1b\[([0-9;]*)m/.exec(line.slice(i));
      if (sgr) {
        const parameters = sgr[1] === "" ? [0] : sgr[1].split(";").map(Number);
        for (const p of parameters) {
          if (p === 0) [fg, bg, blink] = [7, 0, false];
          else if (p === 5) blink = true;
          else if (p === 25) blink = false;
          else if (p >= 30 && p <= 37) fg = kPcOfAnsi[p - 30];
          else if (p === 39) fg = 7;
          else if (p >= 90 && p <= 97) fg = kPcOfAnsi[p - 90] + 8;
          else if (p >= 40 && p <= 47) bg = kPcOfAnsi[p - 40];
          else if (p === 49) bg = 0;
        }
        i += sgr[0].length;
        continue;
      }
      const character = String.fromCodePoint(line.codePointAt(i));
      row += character;
      rowCells.push({fg, bg, blink});
      i += character.length;
    }
    while (row.length < 80) {
      row += " ";
      rowCells.push({fg, bg, blink});
    }
    rows.push(row);
    cells.push(rowCells);
  }
  while (rows.length < 25) {
    rows.push(" ".repeat(80));
    cells.push(Array.from({length: 80}, () => ({fg: 7, bg: 0, blink: false})));
  }
  return {rows, cells};
}

// The differences a person would see between two screens: the characters of every row; the background of every
// cell; the foreground and blinking of every cell that is not blank.
export function screenDifferences(expected, actual) {
  const differences = [];
  for (let r = 0; r < 25; ++r) {
    if (expected.rows[r] !== actual.rows[r]) {
      differences.push(`row ${r + 1}: expected ${JSON.stringify(expected.rows[r])}\n` +
                       `        got      ${JSON.stringify(actual.rows[r])}`);
      continue;
    }
    for (let c = 0; c < 80; ++c) {
      const e = expected.cells[r][c];
      const a = actual.cells[r][c];
      const blank = expected.rows[r][c] === " ";
      if (e.bg !== a.bg || (!blank && (e.fg !== a.fg || e.blink !== a.blink))) {
        differences.push(`row ${r + 1} column ${c + 1}: expected ${JSON.stringify(e)}, got ${JSON.stringify(a)}`);
        break;
      }
    }
  }
  return differences;
}

// Polls until the page and the POSIX program show the same screen (and cursor), or the deadline; returns the
// differences left.
export async function sameScreens(page, posix, {cursor = true} = {}) {
  const deadline = Date.now() + kDeadlineMs;
  for (;;) {
    const expected = posix.screen();
    const actual = await pageScreen(page);
    const differences = screenDifferences(expected, actual);
    if (cursor && actual.cursor !== null &&
        (actual.cursor.row !== expected.cursor.row || actual.cursor.column !== expected.cursor.column)) {
      differences.push(`cursor: expected ${JSON.stringify(expected.cursor)}, got ${JSON.stringify(actual.cursor)}`);
    }
    if (differences.length === 0 || Date.now() > deadline) return differences;
    await new Promise((next) => setTimeout(next, 50));
  }
}

// --- Pixels --------------------------------------------------------------------------------------------------
// A PNG as the page's screenshots make it (8-bit RGB or RGBA, not interlaced) decoded to {width, height, pixel}:
// pixel(x, y) is [r, g, b].
export function decodePng(buffer) {
  let offset = 8;
  let header = null;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("latin1", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9],
                interlace: body[12]};
    } else if (type === "IDAT") {
      data.push(body);
    }
    offset += 12 + length;
  }
  if (header === null || header.depth !== 8 || ![2, 6].includes(header.colour) || header.interlace !== 0) {
    throw new Error(`decodePng: an unexpected PNG ${JSON.stringify(header)}`);
  }
  const channels = header.colour === 6 ? 4 : 3;
  const stride = header.width * channels;
  const raw = inflateSync(Buffer.concat(data));
  const pixels = Buffer.alloc(stride * header.height);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? pixels[y * stride + i - channels] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let predicted = 0;
      if (filter === 1) predicted = left;
      else if (filter === 2) predicted = up;
      else if (filter === 3) predicted = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [a, b, c] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predicted = a <= b && a <= c ? left : b <= c ? up : upLeft;
      }
      pixels[y * stride + i] = (line[i] + predicted) & 255;
    }
  }
  return {
    width: header.width,
    height: header.height,
    pixel: (x, y) => [...pixels.subarray(y * stride + x * channels, y * stride + x * channels + 3)],
  };
}
