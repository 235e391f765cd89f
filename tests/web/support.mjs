// What the page's tests share: their checks and their run, key script
// items as the keyboard sends them, and the canvas compared with a PNG.
import fs from "node:fs";

const tally = { checks: 0, failures: 0 };
export function check(ok, what) {
  ++tally.checks;
  if (!ok) {
    ++tally.failures;
    console.log(`FAILED: ${what}`);
  }
}

// Starts the browser, runs the checks on it, closes it, removes the
// scratch folder (kept when KEEP is set) and ends with the checks' verdict.
export async function runChecks(scratch, start, checks) {
  const browser = await start();
  try {
    await checks(browser);
  } catch (error) {
    ++tally.failures;
    console.log(`FAILED: ${error.stack}`);
  } finally {
    await browser.close();
    if (!process.env.KEEP) fs.rmSync(scratch, { recursive: true, force: true });
  }
  console.log(`${tally.checks - tally.failures} passed, ${tally.failures} failed`);
  process.exit(tally.failures === 0 ? 0 : 1);
}
// Key script items (as render reads them) as the keyboard sends them.
export const namedKeys = {
  Esc: ["Escape", "Escape", 27], Enter: ["Enter", "Enter", 13, "\r"], Tab: ["Tab", "Tab", 9],
  Backspace: ["Backspace", "Backspace", 8], Space: [" ", "Space", 32, " "],
  Up: ["ArrowUp", "ArrowUp", 38], Down: ["ArrowDown", "ArrowDown", 40], Left: ["ArrowLeft", "ArrowLeft", 37],
  Right: ["ArrowRight", "ArrowRight", 39], Home: ["Home", "Home", 36], End: ["End", "End", 35],
  PgUp: ["PageUp", "PageUp", 33], PgDn: ["PageDown", "PageDown", 34], Ins: ["Insert", "Insert", 45],
  Del: ["Delete", "Delete", 46],
};
for (let n = 1; n <= 12; ++n) namedKeys[`F${n}`] = [`F${n}`, `F${n}`, 111 + n];

export function characterKey(c, modifiers = 0) {
  let code = "";
  if (/[a-z]/i.test(c)) code = `Key${c.toUpperCase()}`;
  else if (/[0-9]/.test(c)) code = `Digit${c}`;
  else if (c === " ") code = "Space";
  const shifted = /[A-Z]/.test(c) ? 8 : 0;
  const keyCode = /[a-z0-9]/i.test(c) ? c.toUpperCase().charCodeAt(0) : 0;
  const typed = modifiers === 0 ? c : undefined;
  return { key: c, code, keyCode, text: typed, modifiers: modifiers | shifted };
}

// The presses one script item makes, or a pause of ticks.
export function stepsOf(item) {
  const wait = /^wait:(\d+)$/.exec(item);
  if (wait) return [{ ticks: Number(wait[1]) }];
  if (item.startsWith('"')) return [...item.slice(1, -1)].map((c) => ({ press: characterKey(c) }));
  const ctrl = /^Ctrl\+([A-Z])$/i.exec(item);
  if (ctrl) return [{ press: characterKey(ctrl[1].toLowerCase(), 2) }];
  const alt = /^Alt\+(.)$/.exec(item);
  if (alt) return [{ press: characterKey(alt[1].toLowerCase(), 1) }];
  if (namedKeys[item]) {
    const [key, code, keyCode, text] = namedKeys[item];
    return [{ press: { key, code, keyCode, text } }];
  }
  if ([...item].length === 1) return [{ press: characterKey(item) }];
  throw new Error(`no key for ${item}`);
}

// The canvas's pixels against a PNG: the number of pixels that differ.
export const compare = (png) => `(async () => {
  const image = new Image();
  image.src = "data:image/png;base64,${png}";
  await image.decode();
  const canvas = document.getElementById("canvas");
  if (canvas.width !== image.width || canvas.height !== image.height) {
    return "the canvas is " + canvas.width + "x" + canvas.height + ", the picture " + image.width + "x" + image.height;
  }
  const shown = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
  const other = document.createElement("canvas");
  other.width = image.width;
  other.height = image.height;
  const context = other.getContext("2d");
  context.drawImage(image, 0, 0);
  const expected = context.getImageData(0, 0, image.width, image.height).data;
  let differ = 0;
  for (let i = 0; i < shown.length; i += 4) {
    if (shown[i] !== expected[i] || shown[i + 1] !== expected[i + 1] || shown[i + 2] !== expected[i + 2]) ++differ;
  }
  return differ;
})()`;

