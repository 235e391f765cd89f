// The web page as its readers meet it, in headless Chromium with the
// devices emulated: the screen fitted to the window in whole device
// pixels at open (a phone's filled across), the screen's text selectable,
// findable and in the accessibility tree, the browser's own keys left to
// it, the wheel, swipes and the key bar, a prompt that takes what the
// device's keyboard types, the position kept in the address, the page's
// own security policy, and the text shown without scripts.
//
// Run as: node reader_test.mjs SELFDOC CHROMIUM
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Browser } from "./cdp.mjs";
import { characterKey, check, compare, runChecks, stepsOf } from "./support.mjs";

const [selfdoc, chromium] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "selfdoc-reader-"));

function write(name, text) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, text);
  return file;
}
const lines = (count, make) => Array.from({ length: count }, (_, i) => make(i + 1)).join("\n") + "\n";

// A page of a text (with markup) and render's picture of it after keys.
function webPage(name, text) {
  const source = write(`${name}.txt`, text);
  const html = path.join(scratch, `${name}.html`);
  execFileSync(selfdoc, ["pack", source, "--markup", "--web", "-o", html]);
  const render = (items = []) => {
    const args = ["render", source, "--markup", "--format", "png"];
    if (items.length > 0) args.push("--keys", items.join(","));
    return execFileSync(selfdoc, args).toString("base64");
  };
  return { html, render };
}

const numbered = webPage("numbered", lines(200, (n) => `Numbered line ${n} of the text`));
const labelled = webPage("labelled", lines(90, (n) => (n === 50 ? "~#2Label two" : `Labelled line ${n}`)));
const restricted = webPage("restricted", "~/P" + lines(90, (n) => (n === 60 ? "~#1The only label" : `Kept line ${n}`)));

async function settle(page) {
  await page.waitFor("window.selfdoc && selfdoc.waiting", "the viewer to wait");
}

// A device: its window in CSS pixels, its pixel ratio, touch or not.
function device(width, height, ratio, touch = false) {
  return async (page) => {
    await page.send("Emulation.setDeviceMetricsOverride",
                    { width, height, deviceScaleFactor: ratio, mobile: touch, screenWidth: width, screenHeight: height });
    if (touch) await page.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  };
}

async function open(browser, html, setup = device(1280, 800, 1), fragment = "") {
  const page = await browser.open(`file://${html}?clock=manual${fragment}`, setup);
  await settle(page);
  await page.evaluate("selfdoc.freezeBlink = true, true");
  return page;
}

async function press(page, ...items) {
  for (const item of items) {
    for (const step of stepsOf(item)) {
      await page.press(step.press);
      await settle(page);
    }
  }
}

const box = (selector) => `(() => { const r = document.querySelector("${selector}").getBoundingClientRect();
  return { left: r.left, top: r.top, width: r.width, height: r.height, right: r.right, bottom: r.bottom }; })()`;

// At open the screen is as large as whole device pixels per PC pixel
// allow, centred on device pixels; a phone's fills its width, and where
// not even one fits it is scaled down.
async function checkFit(browser) {
  const table = [
    { width: 1280, height: 800, ratio: 1, pixels: 2 },
    { width: 1920, height: 1080, ratio: 1, pixels: 2 },
    { width: 1441, height: 900, ratio: 2, pixels: 4 },
    { width: 1366, height: 682, ratio: 1.25, pixels: 2 },
    { width: 600, height: 400, ratio: 1, screen: [600, 375] },
    { width: 390, height: 844, ratio: 3, touch: true, screen: [390, 243.75] },
    { width: 844, height: 390, ratio: 3, touch: true, fillsHeight: true },
  ];
  for (const c of table) {
    const name = `${c.width}x${c.height} at ${c.ratio}${c.touch ? ", touched" : ""}`;
    const page = await open(browser, numbered.html, device(c.width, c.height, c.ratio, c.touch));
    const screen = await page.evaluate(box("#screen"));
    if (c.pixels) {
      const deviceWidth = Math.round(screen.width * c.ratio), deviceHeight = Math.round(screen.height * c.ratio);
      check(deviceWidth === 640 * c.pixels && deviceHeight === 400 * c.pixels,
            `${name}: the screen is ${deviceWidth}x${deviceHeight} device pixels, not ${c.pixels} a PC pixel`);
      const left = screen.left * c.ratio, top = screen.top * c.ratio;
      check(Math.abs(left - Math.round(left)) < 0.02 && Math.abs(top - Math.round(top)) < 0.02,
            `${name}: the screen stands at ${left},${top}, off the device's pixels`);
      check(Math.abs(screen.left - (c.width - screen.right)) * c.ratio <= 2 && Math.abs(screen.top - (c.height - screen.bottom)) * c.ratio <= 2,
            `${name}: the screen is not centred (${JSON.stringify(screen)})`);
    } else if (c.screen) {
      check(Math.abs(screen.width - c.screen[0]) < 0.5 && Math.abs(screen.height - c.screen[1]) < 0.5,
            `${name}: the screen is ${screen.width}x${screen.height}, not ${c.screen.join("x")}`);
    }
    if (c.touch) {
      const bar = await page.evaluate(box("#keys"));
      const clear = c.fillsHeight ? bar.left >= screen.right - 0.5 : bar.top >= screen.bottom - 0.5;
      check(bar.width > 0 && bar.height > 0 && clear, `${name}: the key bar ${JSON.stringify(bar)} covers the screen ${JSON.stringify(screen)}`);
      if (c.fillsHeight) {
        check(Math.abs(screen.height - c.height) < 0.5 && screen.right <= bar.left + 0.5,
              `${name}: turned, the screen is ${screen.width}x${screen.height}`);
      }
    } else {
      check(await page.evaluate("getComputedStyle(document.getElementById('keys')).display === 'none'"),
            `${name}: a key bar without touch`);
    }
    // No focus ring over the screen, which has the focus.
    check(await page.evaluate("document.activeElement.id === 'screen' && getComputedStyle(document.activeElement).outlineStyle === 'none'"),
          `${name}: the focused screen has a ring`);
    await page.send("Page.close");
  }
  // Fitted again when the window changes, and the cursor has its size from the start.
  const page = await open(browser, numbered.html);
  await page.send("Emulation.setDeviceMetricsOverride", { width: 1920, height: 1300, deviceScaleFactor: 1, mobile: false });
  await page.waitFor("document.getElementById('screen').getBoundingClientRect().width === 1920", "the screen fitted to 1920x1300");
  // And when the device's pixel ratio changes: 1000x700 holds one PC pixel a device pixel at 1, three at 2.
  await page.send("Emulation.setDeviceMetricsOverride", { width: 1000, height: 700, deviceScaleFactor: 2, mobile: false });
  await page.waitFor("document.getElementById('screen').getBoundingClientRect().width === 960", "the screen fitted to 1000x700 at 2");
  await press(page, "F");
  const cursor = await page.evaluate(box("#cursor"));
  check(Math.abs(cursor.width - 12) < 0.01 && Math.abs(cursor.height - 3) < 0.01, `the cursor is ${cursor.width}x${cursor.height}, not 12x3`);
  await page.send("Page.close");
}

// The text layer: the characters of every screen, selected by Ctrl+A,
// found by find, named in the accessibility tree; the status row a live region.
async function checkText(browser) {
  const page = await open(browser, numbered.html);
  await press(page, "PgDn");
  const shown = await page.evaluate("Array.from({ length: 25 }, (_, r) => selfdoc.rowText(r)).join('\\n')");
  check(shown.includes("Numbered line 30 of the text"), "the screen shows line 30");
  const text = await page.evaluate("document.body.innerText");
  check(text.includes("Numbered line 30 of the text") && !text.includes("Numbered line 3 of"),
        "innerText holds the screen's text and only it");
  await page.evaluate("window.copied = null, addEventListener('copy', () => { copied = getSelection().toString(); }), true");
  await page.press(characterKey("a", 2));
  const selected = await page.evaluate("getSelection().toString()");
  await page.press(characterKey("c", 2));
  check(await page.evaluate("copied") === selected, "Ctrl+C does not copy the selection");
  const clipboard = await page.evaluate(`(() => { const data = new DataTransfer();
    document.dispatchEvent(new ClipboardEvent("copy", { clipboardData: data, bubbles: true, cancelable: true }));
    return data.getData("text/plain"); })()`);
  check(clipboard === selected.replace(/ +$/gm, "") && clipboard.includes("Numbered line 30 of the text\n"),
        `the copy holds ${JSON.stringify(clipboard.slice(0, 120))}`);
  // (rowText shows the characters beyond ASCII as spaces.)
  const asShown = (text) => text.replace(/\r/g, "").replace(/\n$/, "").replace(/[^\n\x20-\x7e]/g, " ").split("\n").map((l) => l.trimEnd()).join("\n");
  check(asShown(selected) === asShown(shown), `Ctrl+A selects the screen: ${JSON.stringify(selected)} ${JSON.stringify(shown)}`);
  check(await page.evaluate("getSelection().removeAllRanges(), window.find('line 40 of')"), "find finds line 40");
  check(!(await page.evaluate("getSelection().removeAllRanges(), window.find('line 60 of')")), "find finds a line not shown");
  // Unicode: the title row's and the status row's characters, and a box drawing character.
  const boxes = webPage("boxes", "\u2554\u2550\u2557 framed \u00e9t\u00e9\n");
  const other = await open(browser, boxes.html);
  check((await other.evaluate("document.getElementById('text').children[1].textContent")).startsWith("\u2554\u2550\u2557 framed \u00e9t\u00e9"),
        "the text layer gives the characters shown as Unicode");
  await other.send("Page.close");
  const tree = await page.send("Accessibility.getFullAXTree");
  const names = tree.nodes.filter((n) => !n.ignored).map((n) => `${n.role?.value}:${n.name?.value ?? ""}`);
  check(names.some((n) => n.includes("Numbered line 45 of the text")), "the accessibility tree holds the text");
  check(tree.nodes.some((n) => n.role?.value === "status" && !n.ignored), "the status row is a live region");
  check(!names.some((n) => n.startsWith("canvas")), "the canvas is in the accessibility tree");
  check(await page.evaluate("document.documentElement.lang !== '' && document.title !== ''"), "the page has a language and a title");
  await page.send("Page.close");
}

// Keys the viewer acts on are taken; the browser keeps the rest.
async function checkKeys(browser) {
  const page = await open(browser, labelled.html);
  await page.evaluate(`window.prevented = []; addEventListener("keydown", (e) => prevented.push(e.defaultPrevented)), true`);
  const key = (k, code, keyCode, modifiers = 0, text = undefined) => ({ key: k, code, keyCode, modifiers, text });
  const table = [
    ["Ctrl+plus", key("=", "Equal", 187, 2), false], ["Ctrl+minus", key("-", "Minus", 189, 2), false],
    ["Ctrl+0", key("0", "Digit0", 48, 2), false], ["Ctrl+F", key("f", "KeyF", 70, 2), false],
    ["Ctrl+P", key("p", "KeyP", 80, 2), false], ["Ctrl+C", key("c", "KeyC", 67, 2), false],
    ["Ctrl+R", key("r", "KeyR", 82, 2), false], ["Ctrl+T", key("t", "KeyT", 84, 2), false],
    ["Ctrl+W", key("w", "KeyW", 87, 2), false], ["Ctrl+PgDn", key("PageDown", "PageDown", 34, 2), false],
    ["Alt+Left", key("ArrowLeft", "ArrowLeft", 37, 1), false], ["Tab", key("Tab", "Tab", 9), false],
    ["F5 without its label", key("F5", "F5", 116), false], ["F11", key("F11", "F11", 122), false],
    ["F12", key("F12", "F12", 123), false],
    ["F2 with its label", key("F2", "F2", 113), true], ["Home", key("Home", "Home", 36), true],
    ["PgDn", key("PageDown", "PageDown", 34), true], ["j", key("j", "KeyJ", 74, 0, "j"), true],
    ["Ctrl+S", key("s", "KeyS", 83, 2), true], ["Ins", key("Insert", "Insert", 45), true],
  ];
  for (const [name, press, taken] of table) {
    await page.evaluate("prevented.length = 0, true");
    await page.press(press);
    await page.evaluate("selfdoc.advanceTicks(1), true");
    const result = await page.evaluate("prevented[0]");
    check(result === taken, `${name}: ${taken ? "not taken by the page" : "taken from the browser"}`);
  }
  await page.send("Page.close");
}

// The position in the fragment: a link opens at a row or a label, and a
// reload opens where the reader was.
async function checkFragment(browser) {
  let page = await open(browser, numbered.html, undefined, "#row=70");
  check(await page.evaluate("exports.top_row() === 70"), "#row=70 opens at row 70");
  check(await page.evaluate(compare(numbered.render(["N", '"70"', "Enter"]))) === 0, "#row=70 shows the screen of going to line 70");
  await press(page, "PgDn");
  check(await page.evaluate("location.hash") === "#row=93", "a page down keeps #row=93 in the address");
  await page.reload();
  await page.waitFor("window.selfdoc && selfdoc.waiting && exports.top_row() === 93", "the reload at row 93");
  // While it scrolls by itself the address follows once a second of the viewer's clock.
  await press(page, "Ctrl+S");
  await page.evaluate("selfdoc.advanceTicks(40), true");
  const scrolled = await page.evaluate("exports.top_row()");
  const kept = Number(/^#row=(\d+)$/.exec(await page.evaluate("location.hash"))?.[1]);
  check(scrolled > 94 && kept > 93 && kept <= scrolled, `scrolled to row ${scrolled}, the address keeps row ${kept}`);
  await page.reload();
  await page.waitFor(`window.selfdoc && selfdoc.waiting && exports.top_row() === ${kept}`, `the reload at row ${kept}`);
  // A fragment the reader changes opens there.
  await page.untilLoaded(() => page.evaluate("location.hash = '#row=120', true"));
  await page.waitFor("window.selfdoc && selfdoc.waiting && exports.top_row() === 120", "the page at row 120");
  await page.send("Page.close");
  page = await open(browser, labelled.html, undefined, "#label=2");
  check(await page.evaluate(compare(labelled.render(["F2"]))) === 0, "#label=2 opens at label 2");
  await page.send("Page.close");
}

// The page's own policy: nothing from outside, the page working under it.
async function checkPolicy(browser) {
  const page = await open(browser, numbered.html);
  const policy = await page.evaluate("document.querySelector('meta[http-equiv=Content-Security-Policy]')?.content ?? ''");
  check(/default-src 'none'/.test(policy) && /'wasm-unsafe-eval'/.test(policy) && !/unsafe-eval'/.test(policy.replace("'wasm-unsafe-eval'", "")),
        `the page's policy is "${policy}"`);
  const refused = await page.evaluate(`(async () => {
    const said = new Promise((resolve) => addEventListener("securitypolicyviolation", (e) => resolve(e.violatedDirective), { once: true }));
    const image = new Image();
    image.src = "http://127.0.0.1:9/outside.png";
    try { await fetch("http://127.0.0.1:9/outside"); return "fetched"; } catch { return await said; }
  })()`);
  check(/src/.test(refused), `a load from outside is not refused by the policy (${refused})`);
  await press(page, "PgDn");
  check(await page.evaluate(compare(numbered.render(["PgDn"]))) === 0, "under the policy the page pages");
  // A write-out name as typed, beyond ASCII too.
  await press(page, "T", '"\u00e9.txt"', "Enter");
  const names = await page.evaluate("selfdoc.downloads.map((d) => d.name)");
  check(names.length === 1 && names[0] === "\u00e9.txt", `the write-out is named ${JSON.stringify(names)}`);
  await page.send("Page.close");
}

// A touch on the screen: one event of the protocol's touches.
async function touch(page, type, x, y, at) {
  await page.send("Input.dispatchTouchEvent", { type, touchPoints: type === "touchEnd" ? [] : [{ x, y }], timestamp: at });
}

// Swipes page, a slow drag scrolls lines, the wheel three lines a notch,
// and the key bar's keys act, as the document lets them.
async function checkTouchAndWheel(browser) {
  const phone = device(390, 844, 3, true);
  const page = await open(browser, numbered.html, phone);
  const screen = await page.evaluate(box("#screen"));
  const x = screen.left + screen.width / 2, rowHeight = screen.height / 25;
  const start = Date.now() / 1000;
  await touch(page, "touchStart", x, screen.top + 20 * rowHeight, start);
  await touch(page, "touchMove", x, screen.top + 12 * rowHeight, start + 0.05);
  await touch(page, "touchEnd", x, screen.top + 4 * rowHeight, start + 0.1);
  await settle(page);
  check(await page.evaluate("exports.top_row()") === 24, "a swipe up pages down");
  await touch(page, "touchStart", x, screen.top + 20 * rowHeight, start + 1);
  await touch(page, "touchMove", x, screen.top + 19 * rowHeight, start + 1.5);
  await touch(page, "touchMove", x, screen.top + 16.5 * rowHeight, start + 1.8);
  await touch(page, "touchEnd", x, screen.top + 16.5 * rowHeight, start + 2);
  await settle(page);
  check(await page.evaluate("exports.top_row()") === 27, "a slow drag of three rows scrolls three lines");
  check(await page.evaluate(compare(numbered.render(["PgDn", "Down", "Down", "Down"]))) === 0, "after the drag the screen is render's");
  // The key bar.
  const buttons = await page.evaluate("[...document.querySelectorAll('#keys button')].map((b) => b.textContent)");
  check(JSON.stringify(buttons) === JSON.stringify(["PgUp", "PgDn", "Home", "End", "Find", "Esc"]), `the key bar holds ${buttons}`);
  const tap = async (name) => {
    const at = await page.evaluate(`(() => { const b = [...document.querySelectorAll('#keys button')].find((b) => b.textContent === "${name}");
      const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
    const when = Date.now() / 1000;
    await touch(page, "touchStart", at[0], at[1], when);
    await touch(page, "touchEnd", at[0], at[1], when + 0.05);
    await settle(page);
  };
  await tap("Home");
  await tap("PgDn");
  check(await page.evaluate("exports.top_row()") === 24, "the key bar's Home and PgDn page");
  // Find raises the device's keyboard, whose typing the prompt takes.
  await tap("Find");
  check(await page.evaluate("document.activeElement.id === 'typing'"), "Find leaves no field for the device's keyboard");
  await page.send("Input.insertText", { text: "line 150" });
  await settle(page);
  await press(page, "Enter");
  check(await page.evaluate(compare(numbered.render(["PgDn", "F", '"line 150"', "Enter"]))) === 0,
        "the prompt takes what the device's keyboard types");
  check(await page.evaluate("document.activeElement.id !== 'typing'"), "the device's keyboard stays after the prompt");
  await page.send("Page.close");
  // A document that restricts the keys: its bar has the labels' keys and Esc.
  const kept = await open(browser, restricted.html, phone);
  const keptButtons = await kept.evaluate("[...document.querySelectorAll('#keys button')].map((b) => b.textContent)");
  check(JSON.stringify(keptButtons) === JSON.stringify(["F1", "Esc"]), `the restricted bar holds ${keptButtons}`);
  await kept.send("Page.close");
  // The wheel: three lines a notch, either way.
  const desk = await open(browser, numbered.html);
  const wheel = (deltaY) => desk.send("Input.dispatchMouseEvent", { type: "mouseWheel", x: 640, y: 400, deltaX: 0, deltaY });
  await wheel(100);
  await settle(desk);
  await wheel(100);
  await settle(desk);
  await wheel(-100);
  await settle(desk);
  check(await desk.evaluate("exports.top_row()") === 4, "two notches down and one up scroll three lines");
  check(await desk.evaluate(compare(numbered.render(["Down", "Down", "Down", "Down", "Down", "Down", "Up", "Up", "Up"]))) === 0,
        "after the wheel the screen is render's");
  await desk.send("Page.close");
}

// Without scripts the page shows the document's text.
async function checkNoScript(browser) {
  const page = await browser.open(`file://${labelled.html}`, (p) => p.send("Emulation.setScriptExecutionDisabled", { value: true }));
  const text = await page.evaluate("document.body.innerText");
  check(text.includes("Labelled line 89") && text.includes("Label two") && !text.includes("~#2"),
        `without scripts the page shows ${JSON.stringify(text.slice(0, 80))}`);
  await page.send("Page.close");
}

await runChecks(scratch, () => Browser.start(chromium), async (browser) => {
  await checkFit(browser);
  await checkText(browser);
  await checkKeys(browser);
  await checkFragment(browser);
  await checkPolicy(browser);
  await checkTouchAndWheel(browser);
  await checkNoScript(browser);
});
