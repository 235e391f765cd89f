// Whole-page measurement of a document's web page in headless Chromium:
// the size of the guide's page, the time from navigation start to the first
// full screen, and the time from a PgDn key event to the canvas drawn (the
// text layer over it brought up to date too), over 10 loads of 10 keys.
//
// Run as: node bench/web_measure.mjs BUILD/selfdoc [CHROMIUM]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Browser } from "../tests/web/cdp.mjs";

const [selfdoc, chromium = "chromium"] = process.argv.slice(2);
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "selfdoc-web-measure-"));
const page = path.join(scratch, "guide.html");
execFileSync(selfdoc, ["export", "-o", page]);
const median = (values) => values.slice().sort((a, b) => a - b)[Math.floor(values.length / 2)];

const browser = await Browser.start(chromium);
const firstScreens = [];
const pageDowns = [];
try {
  for (let run = 0; run < 10; ++run) {
    const tab = await browser.open(`file://${page}`);
    await tab.waitFor("window.selfdoc && selfdoc.firstFrame !== null && selfdoc.waiting", "the first screen");
    firstScreens.push(await tab.evaluate("selfdoc.firstFrame"));
    for (let key = 0; key < 10; ++key) {
      const frames = await tab.evaluate("selfdoc.frames");
      await tab.press(key % 2 === 0 ? { key: "PageDown", code: "PageDown", keyCode: 34 }
                                    : { key: "PageUp", code: "PageUp", keyCode: 33 });
      await tab.waitFor(`selfdoc.frames > ${frames} && selfdoc.waiting`, "the page drawn");
      pageDowns.push(await tab.evaluate("selfdoc.lastPresentAt - selfdoc.lastKeyAt"));
    }
    await tab.send("Page.close");
  }
} finally {
  await browser.close();
}
const size = fs.statSync(page).size;
console.log(`the guide's page                 ${(size / 1024).toFixed(1)} KB (budget 200 KB)`);
console.log(`navigation start to first screen ${median(firstScreens).toFixed(1)} ms median, ` +
            `${Math.max(...firstScreens).toFixed(1)} ms worst of 10 (budget 100 ms median, 200 ms worst)`);
console.log(`PgDn/PgUp key event to canvas    ${median(pageDowns).toFixed(2)} ms median, ` +
            `${Math.max(...pageDowns).toFixed(2)} ms worst of ${pageDowns.length} (budget 5 ms median, 16 ms worst)`);
fs.rmSync(scratch, { recursive: true, force: true });
