// A small client of the WebDriver BiDi protocol, which Firefox speaks over
// the WebSocket that --remote-debugging-port opens (node 20 needs
// --experimental-websocket for its WebSocket). It starts a headless Firefox
// of its own with a new profile that asks nothing of the network.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

// A profile that makes no requests of its own: no updates, reports,
// experiments, safe browsing lists or first-run pages.
const quietPrefs = {
  "app.update.auto": false, "app.update.enabled": false, "app.normandy.enabled": false,
  "browser.shell.checkDefaultBrowser": false, "browser.startup.homepage_override.mstone": "ignore",
  "browser.safebrowsing.malware.enabled": false, "browser.safebrowsing.phishing.enabled": false,
  "browser.safebrowsing.downloads.enabled": false, "browser.safebrowsing.update.enabled": false,
  "browser.region.update.enabled": false, "browser.search.update": false,
  "datareporting.policy.dataSubmissionEnabled": false, "datareporting.healthreport.uploadEnabled": false,
  "toolkit.telemetry.enabled": false, "toolkit.telemetry.reportingpolicy.firstRun": false,
  "messaging-system.rsexperimentloader.enabled": false, "network.captive-portal-service.enabled": false,
  "network.connectivity-service.enabled": false, "extensions.update.enabled": false,
  "extensions.getAddons.cache.enabled": false, "services.settings.server": "data:,",
  "browser.download.useDownloadDir": true, "browser.download.dir": os.tmpdir(), "browser.download.folderList": 2,
};

export class Firefox {
  static async start(executable) {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "selfdoc-firefox-"));
    fs.writeFileSync(path.join(profile, "user.js"),
                     Object.entries(quietPrefs).map(([name, value]) => `user_pref(${JSON.stringify(name)}, ${JSON.stringify(value)});\n`).join(""));
    const child = spawn(executable, ["--headless", "--no-remote", "--remote-debugging-port=0", "--profile", profile, "about:blank"],
                        { stdio: ["ignore", "ignore", "pipe"], env: { ...process.env, MOZ_CRASHREPORTER_DISABLE: "1" } });
    // The browser says where it listens on its standard error.
    const address = await new Promise((resolve, reject) => {
      let said = "";
      child.stderr.on("data", (data) => {
        said += data;
        const found = /WebDriver BiDi listening on (ws:\/\/\S+)/.exec(said);
        if (found) resolve(found[1]);
      });
      child.on("exit", (code) => reject(new Error(`firefox ended (${code}): ${said}`)));
    });
    const socket = new WebSocket(`${address}/session`);
    await new Promise((resolve, reject) => {
      socket.addEventListener("open", resolve, { once: true });
      socket.addEventListener("error", () => reject(new Error(`no session at ${address}`)), { once: true });
    });
    const browser = new Firefox(child, profile, socket);
    await browser.send("session.new", { capabilities: {} });
    const { contexts } = await browser.send("browsingContext.getTree", {});
    browser.context = contexts[0].context;
    return browser;
  }

  constructor(child, profile, socket) {
    this.child = child;
    this.profile = profile;
    this.socket = socket;
    this.nextId = 1;
    this.pending = new Map();
    socket.addEventListener("message", (event) => {
      const message = JSON.parse(event.data);
      if (message.id === undefined || !this.pending.has(message.id)) return;
      const { resolve, reject } = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (message.type === "error") reject(new Error(`${message.error}: ${message.message}`));
      else resolve(message.result);
    });
  }

  send(method, params) {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.socket.send(JSON.stringify({ id, method, params }));
    });
  }

  // The window's size in CSS pixels, and its device pixel ratio.
  viewport(width, height, devicePixelRatio = 1) {
    return this.send("browsingContext.setViewport", { context: this.context, viewport: { width, height }, devicePixelRatio });
  }

  navigate(url) {
    return this.send("browsingContext.navigate", { context: this.context, url, wait: "complete" });
  }

  // The value of a JavaScript expression in the page (promises awaited),
  // carried over as JSON.
  async evaluate(expression) {
    const result = await this.send("script.evaluate", {
      expression: `(async () => JSON.stringify(await (${expression})))()`,
      target: { context: this.context }, awaitPromise: true,
    });
    if (result.type === "exception") throw new Error(result.exceptionDetails.text);
    return result.result.value === undefined ? undefined : JSON.parse(result.result.value);
  }

  // Waits until the expression is true in the page (a page being replaced
  // meanwhile counts as false), or fails after the deadline.
  async waitFor(expression, what, milliseconds = 10000) {
    const deadline = Date.now() + milliseconds;
    while (!(await this.evaluate(expression).catch(() => false))) {
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 5));
    }
  }

  // Keys pressed and released in turn, each a WebDriver key value (a
  // character, or a code such as "\uE00F" for PgDn).
  press(...values) {
    const actions = values.flatMap((value) => [{ type: "keyDown", value }, { type: "keyUp", value }]);
    return this.send("input.performActions", { context: this.context, actions: [{ type: "key", id: "keyboard", actions }] });
  }

  async close() {
    try {
      await this.send("browser.close", {});
    } catch {
      // It may end before it answers.
    }
    this.socket.close();
    await new Promise((resolve) => (this.child.exitCode !== null ? resolve() : this.child.on("exit", resolve)));
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}
