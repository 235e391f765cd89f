// The web page in a second browser, headless Firefox over WebDriver BiDi,
// held to what it is held to in Chromium: the first screen and the screens
// after keys equal `selfdoc render --format png`, the screen fitted to the
// window in whole device pixels at open, and the text layer over it.
//
// Run as: node --experimental-websocket firefox_test.mjs SELFDOC FIREFOX
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Firefox } from "./bidi.mjs";
import { check, compare, runChecks } from "./support.mjs";

const [selfdoc, firefox] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "selfdoc-firefox-test-"));

const source = path.join(scratch, "markup.txt");
fs.writeFileSync(source, "~1EYellow on blue~17 and ~4Fwhite on red~17\n" +
  Array.from({ length: 90 }, (_, i) => (i === 60 ? "~#1Label one here" : `~1${(i % 6) + 9}Line ${i + 1} says hay`)).join("\n") + "\n");
const html = path.join(scratch, "markup.html");
execFileSync(selfdoc, ["pack", source, "--markup", "--web", "-o", html]);
const render = (keys = []) =>
  execFileSync(selfdoc, ["render", source, "--markup", "--format", "png", ...(keys.length ? ["--keys", keys.join(",")] : [])]).toString("base64");

// WebDriver's key values for the named keys.
const keyValues = { PgDn: "\uE00F", PgUp: "\uE00E", Home: "\uE011", Down: "\uE015", Enter: "\uE007", F1: "\uE031" };

async function open(browser, width, height, ratio) {
  await browser.viewport(width, height, ratio);
  await browser.navigate(`file://${html}?clock=manual`);
  await browser.waitFor("window.selfdoc && selfdoc.waiting", "the viewer to wait");
  await browser.evaluate("selfdoc.freezeBlink = true");
}

const settle = (browser) => browser.waitFor("selfdoc.waiting", "the viewer to wait");

await runChecks(scratch, () => Firefox.start(firefox), async (browser) => {
  await open(browser, 1280, 800, 1);
  check(await browser.evaluate(compare(render())) === 0, "the first screen differs from render's");
  // Keys, one by one, each screen against render's.
  const script = [["PgDn"], ["Down"], ["F1"], ["Home"], ["F", "h", "a", "y", "Enter"], ["j"]];
  const done = [];
  for (const step of script) {
    for (const item of step) {
      await browser.press(keyValues[item] ?? item);
      await settle(browser);
    }
    // As a key script: the characters typed in a prompt as one string.
    done.push(...(step.length > 1 ? [step[0], `"${step.slice(1, -1).join("")}"`, step.at(-1)] : step));
    const differ = await browser.evaluate(compare(render(done)));
    check(differ === 0, `after ${done.join(",")}: ${differ} pixels differ`);
  }
  // The text layer over the screen.
  const text = await browser.evaluate("document.body.innerText");
  check(/Line \d+ says hay/.test(text), `innerText is ${JSON.stringify(text.slice(0, 80))}`);
  check(await browser.evaluate("window.find('says hay')"), "find finds the screen's words");
  check(await browser.evaluate("document.querySelector('meta[http-equiv=Content-Security-Policy]') !== null"), "no policy");
  // The wheel: three lines a notch.
  await browser.press(keyValues.Home);
  await settle(browser);
  await browser.send("input.performActions", { context: browser.context, actions: [{ type: "wheel", id: "wheel",
    actions: [{ type: "scroll", x: 640, y: 400, deltaX: 0, deltaY: 100 }] }] });
  await browser.waitFor("selfdoc.waiting && exports.top_row() === 4", "the wheel to scroll three lines");
  // A link at a row.
  // A link at a row, within the page: it opens there.
  await browser.navigate(`file://${html}?clock=manual#row=40`);
  await browser.waitFor("window.selfdoc && selfdoc.waiting && exports.top_row() === 40", "the page at row 40");
  // Fitted at open in whole device pixels, centred.
  for (const [width, height, ratio, pixels] of [[1280, 800, 1, 2], [1920, 1080, 1, 2], [1441, 900, 2, 4]]) {
    await open(browser, width, height, ratio);
    const screen = await browser.evaluate("(() => { const r = document.getElementById('screen').getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()");
    check(Math.round(screen[2] * ratio) === 640 * pixels && Math.round(screen[3] * ratio) === 400 * pixels,
          `${width}x${height} at ${ratio}: the screen is ${screen[2]}x${screen[3]}`);
    check(Math.abs(screen[0] * 2 + screen[2] - width) * ratio <= 2 && Math.abs(screen[1] * 2 + screen[3] - height) * ratio <= 2,
          `${width}x${height} at ${ratio}: the screen at ${screen[0]},${screen[1]} is not centred`);
    check(await browser.evaluate(compare(render())) === 0, `${width}x${height} at ${ratio}: the first screen differs`);
  }
});
