// Firefox driven through WebDriver BiDi, for what playwright-core cannot drive: Debian's firefox-esr, headless,
// with a profile of its own. A small client: a WebSocket (text frames only, which is all BiDi sends) over a TCP
// connection on the loopback interface, commands sent as JSON and answered by id. Every wait has a deadline.
import { spawn } from "node:child_process";
import { randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { connect } from "node:net";
import { tmpdir } from "node:os";
import { delimiter, join } from "node:path";

export function firefoxOnPath() {
  if (process.env.CHILL_FIREFOX) return process.env.CHILL_FIREFOX;
  for (const folder of (process.env.PATH ?? "").split(delimiter)) {
    for (const name of ["firefox-esr", "firefox"]) {
      const candidate = join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

// A WebSocket client's connection: send(text), and onText(callback) for each message.
function openWebSocket(url) {
  const {hostname, port, pathname} = new URL(url);
  return new Promise((resolve, reject) => {
    const socket = connect(Number(port), hostname);
    const key = randomBytes(16).toString("base64");
    let buffer = Buffer.alloc(0);
    let open = false;
    let listener = () => {};
    let fragments = [];
    socket.on("error", reject);
    socket.on("connect", () => {
      socket.write(`GET ${pathname} HTTP/1.1\r\nHost: ${hostname}:${port}\r\nUpgrade: websocket\r\n` +
                   `Connection: Upgrade\r\nSec-WebSocket-Key: ${key}\r\nSec-WebSocket-Version: 13\r\n\r\n`);
    });
    socket.on("data", (data) => {
      buffer = Buffer.concat([buffer, data]);
      if (!open) {
        const end = buffer.indexOf("\r\n\r\n");
        if (end < 0) return;
        if (!/^HTTP\/1\.1 101/.test(buffer.toString("latin1", 0, end))) {
          reject(new Error(`no WebSocket at ${url}: ${buffer.toString("latin1", 0, end)}`));
          return;
        }
        buffer = buffer.subarray(end + 4);
        open = true;
        resolve({send, onText: (callback) => (listener = callback), close: () => socket.destroy()});
      }
      for (;;) {
        if (buffer.length < 2) return;
        let length = buffer[1] & 127;
        let offset = 2;
        if (length === 126) {
          if (buffer.length < 4) return;
          length = buffer.readUInt16BE(2);
          offset = 4;
        } else if (length === 127) {
          if (buffer.length < 10) return;
          length = Number(buffer.readBigUInt64BE(2));
          offset = 10;
        }
        if (buffer.length < offset + length) return;
        const final = (buffer[0] & 0x80) !== 0;
        const opcode = buffer[0] & 15;
        const payload = buffer.subarray(offset, offset + length);
        buffer = buffer.subarray(offset + length);
        if (opcode === 1 || opcode === 0) {
          fragments.push(payload);
          if (final) {
            listener(Buffer.concat(fragments).toString("utf8"));
            fragments = [];
          }
        }
      }
    });
    function send(text) {
      const payload = Buffer.from(text, "utf8");
      const mask = randomBytes(4);
      const header = payload.length < 126 ? Buffer.from([0x81, 0x80 | payload.length])
                   : payload.length < 65536 ? Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 255])
                   : null;
      if (header === null) throw new Error("firefox: a command too long");
      const masked = Buffer.from(payload.map((byte, i) => byte ^ mask[i % 4]));
      socket.write(Buffer.concat([header, mask, masked]));
    }
  });
}

// Launches headless Firefox and opens a BiDi session; resolves to {evaluate, navigate, keys, close}.
export async function launchFirefox(executable, {deadlineMs = 60000} = {}) {
  const profile = mkdtempSync(join(tmpdir(), "chill-firefox-"));
  const browser = spawn(executable, ["--headless", "--remote-debugging-port=0", "--profile", profile,
                                     "--no-remote", "about:blank"], {stdio: ["ignore", "ignore", "pipe"]});
  const cleanUp = () => {
    browser.kill("SIGKILL");
    rmSync(profile, {recursive: true, force: true});
  };
  try {
    const url = await new Promise((resolve, reject) => {
      let text = "";
      const timer = setTimeout(() => reject(new Error(`firefox: no BiDi address in ${deadlineMs} ms`)), deadlineMs);
      browser.stderr.on("data", (data) => {
        text += data;
        const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(text);
        if (found) {
          clearTimeout(timer);
          resolve(found[1]);
        }
      });
      browser.on("exit", (code) => reject(new Error(`firefox ended (${code}): ${text}`)));
    });
    const socket = await openWebSocket(url.replace(/\/?$/, "/session"));
    let nextId = 1;
    const waiting = new Map();
    socket.onText((text) => {
      const message = JSON.parse(text);
      const waiter = waiting.get(message.id);
      if (waiter === undefined) return;
      waiting.delete(message.id);
      if (message.type === "error") waiter.reject(new Error(`firefox: ${message.error}: ${message.message}`));
      else waiter.resolve(message.result);
    });
    const command = (method, params = {}) => new Promise((resolve, reject) => {
      const id = nextId++;
      const timer = setTimeout(() => reject(new Error(`firefox: ${method} unanswered`)), deadlineMs);
      waiting.set(id, {resolve: (v) => (clearTimeout(timer), resolve(v)), reject: (e) => (clearTimeout(timer), reject(e))});
      socket.send(JSON.stringify({id, method, params}));
    });
    await command("session.new", {capabilities: {}});
    const {contexts} = await command("browsingContext.getTree", {});
    const context = contexts[0].context;
    const evaluate = async (expression) => {
      const result = await command("script.evaluate", {expression, target: {context}, awaitPromise: true,
                                                      resultOwnership: "none"});
      if (result.type === "exception") throw new Error(`firefox: ${result.exceptionDetails.text}`);
      return deserialize(result.result);
    };
    return {
      evaluate,
      navigate: (to) => command("browsingContext.navigate", {context, url: to, wait: "complete"}),
      setViewport: (width, height) => command("browsingContext.setViewport", {context, viewport: {width, height}}),
      // Keys typed as the keyboard types them: characters, and "\uE007" for Enter.
      keys: (text) => command("input.performActions", {context, actions: [{type: "key", id: "keyboard",
          actions: [...text].flatMap((value) => [{type: "keyDown", value}, {type: "keyUp", value}])}]}),
      // Polls the expression until it is true, or the deadline.
      waitFor: async (expression, what = expression) => {
        const deadline = Date.now() + deadlineMs;
        while (!(await evaluate(expression))) {
          if (Date.now() > deadline) throw new Error(`firefox: no ${what} in ${deadlineMs} ms`);
          await new Promise((next) => setTimeout(next, 50));
        }
      },
      close: async () => {
        await command("browser.close").catch(() => {});
        socket.close();
        cleanUp();
      },
    };
  } catch (error) {
    cleanUp();
    throw error;
  }
}

// A BiDi remote value as a plain value (what the tests evaluate: numbers, strings, booleans, arrays, objects).
function deserialize(value) {
  switch (value.type) {
    case "undefined":
    case "null":
      return null;
    case "array":
      return value.value.map(deserialize);
    case "object":
      return Object.fromEntries(value.value.map(([key, item]) => [key, deserialize(item)]));
    default:
      return value.value;
  }
}
