// The web page of a document in headless Chromium: for a table of
// documents and key scripts, real key events are sent one by one, and after
// each the canvas's pixels must equal `selfdoc render --format png` of the
// same keys; the write-out is a download, a command is shown as refused,
// and the ended document starts again on a key. The page opens from a
// file:// address and loads nothing else.
//
// Run as: node page_test.mjs SELFDOC CHROMIUM
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { Browser } from "./cdp.mjs";
import { check, compare, runChecks, stepsOf } from "./support.mjs";

const [selfdoc, chromium] = process.argv.slice(2);
const corpus = new URL("../data/corpus/", import.meta.url).pathname;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "selfdoc-web-"));

function write(name, text) {
  const file = path.join(scratch, name);
  fs.writeFileSync(file, text);
  return file;
}

function lines(count, make) {
  return Array.from({ length: count }, (_, i) => make(i + 1)).join("\n") + "\n";
}

function renderPng(document, items) {
  const args = ["render", document, "--markup", "--format", "png"];
  if (items.length > 0) args.push("--keys", items.join(","));
  return execFileSync(selfdoc, args).toString("base64");
}

const cases = [
  {
    name: "the guide, every section",
    document: null,
    keys: ["PgDn", "PgDn", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "wait:2", "x", "F8", "wait:20", "Down", "F9",
           "F10", "End", "Home", "Right", "Left", "PgUp", "Down", "Up"],
  },
  { name: "the guide in the VGA's columns", document: null, display: ["--vga"], keys: ["PgDn", "F6"] },
  {
    name: "markup: colours, labels, title and footer",
    document: write("markup.txt",
      "~1EYellow on blue~17 and ~4Fwhite on red~17\n~/H{A new title}~/F{Its own footer}\n" +
      lines(60, (n) => (n === 40 ? "~#1Label one here" : `~1${(n % 6) + 9}Line ${n}`))),
    keys: ["F1", "Home", "PgDn", "Down", "Up"],
  },
  {
    name: "a pause for a key",
    document: write("pause.txt", lines(50, (n) => (n === 30 ? "~/WWaiting for a key" : `Line ${n}`))),
    keys: ["PgDn", "wait:3", "x", "PgDn"],
  },
  {
    name: "auto-scroll stopped by a key",
    document: write("scroll.txt", lines(120, (n) => `Scrolling line ${n}`)),
    keys: ["Ctrl+S", "wait:30", "Ins", "wait:20", "Down"],
  },
  {
    name: "find and find again",
    document: write("find.txt", lines(90, (n) => `Line ${n} says ${n % 7 === 0 ? "needle" : "hay"}`)),
    keys: ["F", '"needle"', "Enter", "C", "C"],
  },
  {
    name: "the pager keys",
    document: write("pager.txt", lines(120, (n) => `Paged line ${n}`)),
    keys: ["Space", "j", "j", "k", "G", "b", "g", "h", "x"],
  },
  {
    name: "go to a line",
    document: write("goto.txt", lines(200, (n) => `Numbered line ${n}`)),
    keys: ["N", '"140"', "Enter", "N", '"7"', "Enter"],
  },
];

function pack(document, html, display = []) {
  if (document === null) execFileSync(selfdoc, ["export", "-o", html, ...display]);
  else if (display.length > 0) execFileSync(selfdoc, ["export", document, "--markup", "-o", html, ...display]);
  else execFileSync(selfdoc, ["pack", document, "--markup", "--web", "-o", html]);
  return document ?? "";
}

async function settle(page) {
  await page.waitFor("window.selfdoc && selfdoc.waiting", "the viewer to wait");
}

async function openDocument(browser, html) {
  const page = await browser.open(`file://${html}?clock=manual`);
  const asked = await page.evaluate("performance.getEntriesByType('resource').map((e) => e.name)");
  check(asked.every((name) => /^(data|blob):/.test(name)), `the page loads ${JSON.stringify(asked)}`);
  await settle(page);
  await page.evaluate("selfdoc.freezeBlink = true, true");
  return page;
}

async function runCase(browser, c, index) {
  const html = path.join(scratch, `case${index}.html`);
  const document = pack(c.document, html, c.display);
  const page = await openDocument(browser, html);
  const reference = c.document === null ? [] : [document, "--markup"];
  const render = (items) => {
    const args = ["render", ...reference, "--format", "png", ...(c.display ?? [])];
    if (items.length > 0) args.push("--keys", items.join(","));
    return execFileSync(selfdoc, args).toString("base64");
  };
  for (let done = 0; done <= c.keys.length; ++done) {
    if (done > 0) {
      for (const step of stepsOf(c.keys[done - 1])) {
        if (step.ticks) await page.evaluate(`selfdoc.advanceTicks(${step.ticks}), true`);
        else await page.press(step.press);
        await settle(page);
      }
    }
    const differ = await page.evaluate(compare(render(c.keys.slice(0, done))));
    check(differ === 0, `${c.name}, after ${JSON.stringify(c.keys.slice(0, done))}: ${differ} pixels differ`);
  }
  check(page.consoleErrors.length === 0, `${c.name}: the page threw ${page.consoleErrors.join("; ")}`);
  await page.send("Page.close");
}

async function checkWriteOut(browser) {
  const source = write("out.txt", lines(30, (n) => `Written line ${n}`));
  const html = path.join(scratch, "writeout.html");
  pack(source, html);
  let page = await openDocument(browser, html);
  for (const item of ["T", '"saved.txt"', "Enter"]) {
    for (const step of stepsOf(item)) {
      await page.press(step.press);
      await settle(page);
    }
  }
  const downloads = await page.evaluate("selfdoc.downloads.map((d) => [d.name, Array.from(d.bytes)])");
  const image = path.join(scratch, "writeout.exe");
  execFileSync(selfdoc, ["pack", source, "--markup", "-o", image]);
  const stored = execFileSync(selfdoc, ["unpack", image, "-o", "-"]);
  check(downloads.length === 1 && downloads[0][0] === "saved.txt",
        `write-out: the downloads are ${JSON.stringify(downloads.map((d) => d[0]))}`);
  check(downloads.length === 1 && Buffer.from(downloads[0][1]).equals(stored), "write-out: the download holds the text");
  // Printing is refused, and the status row says so (a new page: the
  // prompt would keep the name typed before).
  await page.send("Page.close");
  page = await openDocument(browser, html);
  for (const item of ["T", '"LPT1"', "Enter"]) {
    for (const step of stepsOf(item)) {
      await page.press(step.press);
      await settle(page);
    }
  }
  const status = await page.evaluate("selfdoc.rowText(24)");
  check(status.includes("a web page cannot print"), `printing: the status row says "${status.trim()}"`);
  await page.send("Page.close");
}

async function checkCommandAndEnd(browser) {
  const source = write("command.txt", lines(60, (n) => (n === 30 ? "~/X{echo hello > hello.txt}Run it" : `Line ${n}`)));
  const html = path.join(scratch, "command.html");
  pack(source, html);
  const page = await openDocument(browser, html);
  await page.press(stepsOf("PgDn")[0].press);
  await settle(page);
  const status = await page.evaluate("selfdoc.rowText(24)");
  check(status.includes("Commands do not run in a web page"), `command: the status row says "${status.trim()}"`);
  const shown = await page.evaluate("selfdoc.rowText(23)");
  check(shown.includes("echo hello > hello.txt"), `command: the command is shown ("${shown.trim()}")`);
  // A key goes on as the refused command would on the terminal: the top.
  await page.press(stepsOf("x")[0].press);
  await settle(page);
  const differ = await page.evaluate(compare(renderPng(source, ["PgDn"])));
  check(differ === 0, `command: after the key ${differ} pixels differ from the top page`);
  // Esc ends the document; a key shows it again from its start.
  await page.press(stepsOf("Esc")[0].press);
  await settle(page);
  const ended = await page.evaluate("[0,1,2,23,24].map((r) => selfdoc.rowText(r)).join('|')");
  check(ended.includes("The document has ended"), `end: the screen says "${ended}"`);
  await page.press(stepsOf("x")[0].press);
  await settle(page);
  const again = await page.evaluate(compare(renderPng(source, [])));
  check(again === 0, `end: shown again, ${again} pixels differ from the first screen`);
  await page.send("Page.close");
}

// Art: a page made from art shows it as `selfdoc render ART` does, shifted
// by cells, in its exact colours, its font and palette, as wide as its SAUCE
// record says, in the columns, aspect and font that the record asks for.
const sauceFlags = { ice: 0x01, eightPixels: 0x02, ninePixels: 0x04, legacyAspect: 0x08 };
function sauce(width, flags = 0, fileType = 1, dataType = 1, fontName = "") {
  const record = Buffer.alloc(128, 0);
  record.write("SAUCE00", 0, "latin1");
  record.fill(" ", 7, 7 + 35 + 20 + 20);
  record.write("20270105", 82, "latin1");
  record[94] = dataType;
  record[95] = fileType;
  record.writeUInt16LE(width, 96);
  record[105] = flags;
  record.write(fontName, 106, "latin1");
  return Buffer.concat([Buffer.from([0x1a]), record]);
}

// 30 rows of every character from the space up in changing colours: the
// line-drawing ones (C0h to DFh) beside the shades and blocks that keep a
// blank ninth column.
function everyCharacterArt(name, flags, fontName = "") {
  let art = "";
  for (let row = 0; row < 30; ++row) {
    art += `\x1b[0;${row % 2 ? 1 : 0};${30 + (row % 8)};${40 + ((row + 5) % 8)}m`;
    for (let column = 0; column < 80; ++column) art += String.fromCharCode(0x20 + ((row * 80 + column) % 0xe0));
  }
  const file = path.join(scratch, name);
  fs.writeFileSync(file, Buffer.concat([Buffer.from(art, "latin1"), sauce(80, flags, 1, 1, fontName)]));
  return file;
}

function artFixtures() {
  // 120 columns of PabloDraw's 24-bit colours, wider than the screen.
  let wide = "";
  for (let row = 0; row < 40; ++row) {
    for (let column = 0; column < 120; column += 6) {
      const [r, g, b] = [(row * 37 + column) % 256, (column * 5) % 256, (row * 11) % 256];
      wide += `\x1b[1;${r};${g};${b}t\x1b[0;${255 - r};${b};${g}t${String(column).padStart(3, "0")}\xdb\xb1 `;
    }
  }
  const widePath = path.join(scratch, "wide.ans");
  fs.writeFileSync(widePath, Buffer.concat([Buffer.from(wide, "latin1"), sauce(120)]));
  // XBin with a font of its own (8 rows a glyph) and a palette, 100 columns.
  const width = 100, height = 30, fontHeight = 8;
  const header = Buffer.from([0x58, 0x42, 0x49, 0x4e, 0x1a, width, 0, height, 0, fontHeight, 0x03]);
  const palette = Buffer.from(Array.from({ length: 48 }, (_, i) => (i * 7 + 3) % 64));
  const font = Buffer.from(Array.from({ length: 256 * fontHeight }, (_, i) => (i * 151 + (i >> 3)) & 0xff));
  const cells = Buffer.from(Array.from({ length: width * height * 2 }, (_, i) =>
    i % 2 === 0 ? 0x30 + ((i >> 1) % 40) : ((i >> 1) * 13) & 0x7f));
  const xbinPath = path.join(scratch, "own.xb");
  fs.writeFileSync(xbinPath, Buffer.concat([header, palette, font, cells]));
  // Art that asks for bright backgrounds (iCE), packed: the image asks for them.
  let bright = "";
  for (let row = 0; row < 30; ++row) bright += `\x1b[0;5;${40 + (row % 8)};${30 + ((row + 3) % 8)}mBright ${row}\x1b[0m\r\n`;
  const brightPath = path.join(scratch, "bright.ans");
  fs.writeFileSync(brightPath, Buffer.concat([Buffer.from(bright, "latin1"), sauce(80, 1)]));
  const brightImage = path.join(scratch, "bright.exe");
  execFileSync(selfdoc, ["pack", brightPath, "-o", brightImage]);
  return [
    brightImage,
    ...fs.readdirSync(corpus).filter((name) => /\.ans$/i.test(name)).map((name) => path.join(corpus, name)),
    widePath, xbinPath,
    everyCharacterArt("nine.ans", sauceFlags.ninePixels),
    everyCharacterArt("topaz.ans", sauceFlags.eightPixels, "Amiga Topaz 2+"),
    everyCharacterArt("tall.ans", sauceFlags.ninePixels | sauceFlags.legacyAspect, "Amiga MicroKnight"),
    everyCharacterArt("tall50.ans", sauceFlags.legacyAspect, "IBM VGA50"),
  ].map((file) => ({ file, options: [] })).concat(
    // export's own choices over the record's, as render's.
    { file: path.join(scratch, "tall.ans"), options: ["--aspect", "square"] },
    { file: path.join(scratch, "nine.ans"), options: ["--aspect", "legacy", "--font", "topaz+"] },
  );
}

// A PNG's width and height, from its header.
function pngSize(png) {
  return [png.readUInt32BE(16), png.readUInt32BE(20)];
}

// Art of legacy aspect: the page's canvas holds the picture's pixels
// unstretched (render --aspect square, compared exactly); the page shows it
// as tall as the stretched picture is, in whole device pixels a pixel of it.
async function checkArt(browser) {
  for (const [index, { file: art, options }] of artFixtures().entries()) {
    const name = [path.basename(art), ...options].join(" ");
    const html = path.join(scratch, `art${index}.html`);
    // Pages made both ways from art files; an image only by export.
    const packed = index % 2 === 0 && !art.endsWith(".exe") && options.length === 0;
    execFileSync(selfdoc, packed ? ["pack", art, "--web", "-o", html] : ["export", art, "-o", html, ...options]);
    const picture = execFileSync(selfdoc, ["render", art, "--format", "png", ...options]);
    const square = execFileSync(selfdoc, ["render", art, "--format", "png", ...options, "--aspect", "square"]);
    const stretched = pngSize(picture)[1] !== pngSize(square)[1];
    const page = await openDocument(browser, html);
    const keys = ["Right", "Right", "PgDn", "Down", "Left", "Home"];
    for (let done = 0; done <= keys.length; ++done) {
      if (done > 0) {
        await page.press(stepsOf(keys[done - 1])[0].press);
        await settle(page);
      }
      const args = ["render", art, "--format", "png", ...options, "--aspect", "square"];
      if (done > 0) args.push("--keys", keys.slice(0, done).join(","));
      const differ = await page.evaluate(compare(execFileSync(selfdoc, args).toString("base64")));
      check(differ === 0, `${name}, after ${JSON.stringify(keys.slice(0, done))}: ${differ} pixels differ`);
    }
    check(page.consoleErrors.length === 0, `${name}: the page threw ${page.consoleErrors.join("; ")}`);
    await page.send("Page.close");
    if (stretched || /^(nine|topaz|tall)/.test(name)) await checkArtFit(browser, html, name, pngSize(picture));
  }
}

// The screen of art fitted to windows: `pixels` device pixels a pixel of its
// picture as `render` draws it (stretched where its SAUCE record asks), so
// that a window which holds three of the square screen may hold only two
// of the stretched one.
async function checkArtFit(browser, html, name, [width, height]) {
  const devices = [[1280, 800, 1], [2200, 1300, 1], [1000, 700, 2], [1366, 682, 1.25]];
  for (const [windowWidth, windowHeight, ratio] of devices) {
    const page = await browser.open(`file://${html}?clock=manual`, (p) =>
      p.send("Emulation.setDeviceMetricsOverride",
             { width: windowWidth, height: windowHeight, deviceScaleFactor: ratio, mobile: false }));
    await settle(page);
    const pixels = Math.floor(Math.min(Math.floor(windowWidth * ratio) / width, Math.floor(windowHeight * ratio) / height));
    const screen = await page.evaluate(`(() => { const r = document.getElementById("screen").getBoundingClientRect();
      return [r.width * devicePixelRatio, r.height * devicePixelRatio]; })()`);
    check(pixels >= 1 && Math.abs(screen[0] - width * pixels) < 0.02 && Math.abs(screen[1] - height * pixels) < 0.02,
          `${name} in ${windowWidth}x${windowHeight} at ${ratio}: the screen is ${screen.join("x")} device pixels, ` +
          `not ${pixels} a pixel of its ${width}x${height} picture`);
    await page.send("Page.close");
  }
}

await runChecks(scratch, () => Browser.start(chromium), async (browser) => {
  for (let i = 0; i < cases.length; ++i) await runCase(browser, cases[i], i);
  await checkWriteOut(browser);
  await checkCommandAndEnd(browser);
  await checkArt(browser);
});
