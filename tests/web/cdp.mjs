// A small client of the browser's DevTools protocol over the pipes that
// --remote-debugging-pipe opens (fd 3 the browser reads, fd 4 it writes;
// each message is JSON ended by a NUL byte). It starts a headless Chromium
// of its own with a new profile and no network use of its own.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export class Browser {
  static async start(executable) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "selfdoc-chromium-"));
    const args = [
      "--headless", "--remote-debugging-pipe", "--no-first-run", "--disable-gpu",
      "--disable-background-networking", "--disable-component-update", "--disable-sync",
      "--disable-extensions", "--mute-audio", `--user-data-dir=${profile}`,
    ];
    // The browser's sandbox refuses to start as root; users are not root.
    if (process.getuid?.() === 0) args.push("--no-sandbox");
    const child = spawn(executable, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    const browser = new Browser(child, profile);
    await browser.send("Target.setDiscoverTargets", { discover: false });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.errors = "";
    child.stdio[2].on("data", (data) => { this.errors += data; });
    let buffered = Buffer.alloc(0);
    child.stdio[4].on("data", (data) => {
      buffered = Buffer.concat([buffered, data]);
      let end;
      while ((end = buffered.indexOf(0)) >= 0) {
        const message = JSON.parse(buffered.subarray(0, end).toString("utf8"));
        buffered = buffered.subarray(end + 1);
        this.receive(message);
      }
    });
    child.on("exit", (code) => {
      for (const { reject } of this.pending.values()) reject(new Error(`the browser ended (${code}): ${this.errors}`));
      this.pending.clear();
    });
  }

  receive(message) {
    if (message.id !== undefined && this.pending.has(message.id)) {
      const { resolve, reject } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.error) reject(new Error(`${message.error.message} (${message.error.code})`));
      else resolve(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  // A new tab at the address, and a session on it; `before` prepares the
  // tab (a device to emulate, say) before the address is loaded.
  async open(url, before = async () => {}) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    await before(page);
    await page.navigate(url);
    return page;
  }

  async close() {
    try {
      await this.send("Browser.close");
    } catch {
      // It may end before it answers.
    }
    await new Promise((resolve) => (this.child.exitCode !== null ? resolve() : this.child.on("exit", resolve)));
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.consoleErrors = [];
    browser.listeners.push((message) => {
      if (message.sessionId !== sessionId) return;
      if (message.method === "Runtime.exceptionThrown") {
        this.consoleErrors.push(message.params.exceptionDetails.exception?.description ?? "an exception");
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async navigate(url) {
    await this.untilLoaded(() => this.send("Page.navigate", { url }));
  }

  // Loads the page again, as the reader's reload does.
  async reload() {
    await this.untilLoaded(() => this.send("Page.reload"));
  }

  async untilLoaded(load) {
    const loaded = new Promise((resolve) => {
      const listener = (message) => {
        if (message.sessionId === this.sessionId && message.method === "Page.loadEventFired") resolve();
      };
      this.browser.listeners.push(listener);
    });
    await load();
    await loaded;
  }

  // The value of a JavaScript expression in the page (promises awaited).
  async evaluate(expression) {
    const result = await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true });
    if (result.exceptionDetails) {
      throw new Error(result.exceptionDetails.exception?.description ?? result.exceptionDetails.text);
    }
    return result.result.value;
  }

  // Waits until the expression is true in the page, or fails after the deadline.
  async waitFor(expression, what, milliseconds = 10000) {
    const deadline = Date.now() + milliseconds;
    while (!(await this.evaluate(expression))) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }

  // A key pressed and released as the keyboard sends it.
  async press(key) {
    const down = { type: key.text ? "keyDown" : "rawKeyDown", key: key.key, code: key.code,
                   windowsVirtualKeyCode: key.keyCode, modifiers: key.modifiers ?? 0 };
    if (key.text) down.text = down.unmodifiedText = key.text;
    await this.send("Input.dispatchKeyEvent", down);
    await this.send("Input.dispatchKeyEvent", { type: "keyUp", key: key.key, code: key.code,
                                                 windowsVirtualKeyCode: key.keyCode, modifiers: key.modifiers ?? 0 });
  }
}
