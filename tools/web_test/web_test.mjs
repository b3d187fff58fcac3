// Plays the browser build in headless Chromium: loads the page from a loopback
// server, waits for the title, starts a drive through the title and the setup
// screen, holds W, and saves screenshots. Fails when the canvas stays blank, the
// console shows an error, or the car has not moved.
//
//   node web_test.mjs [build-web folder]
// Environment: HV_CHROMIUM (default /usr/bin/chromium), HV_WEB_TIMEOUT_S (boot
// time-out, default 300).
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(process.argv[2] || path.join(here, "..", "..", "build-web"));
const shots = path.join(root, "screenshots");
const browserPath = process.env.HV_CHROMIUM || "/usr/bin/chromium";
const bootTimeoutMs = Number(process.env.HV_WEB_TIMEOUT_S || 300) * 1000;

// The page size, and where the two START DRIVE buttons sit at that size.
const VIEW = { width: 1280, height: 720 };
const TITLE_START = { x: 269, y: 411 };
const SETUP_START = { x: 1003, y: 668 };
const HOLD_W_MS = 4000;
const HOLD_W_MAX_MS = 20000;
const MIN_MOVE_M = 2.0;

const TYPES = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

function fail(why) {
  console.error("web-test: FAILED: " + why);
  process.exitCode = 1;
  throw new Error(why);
}

// A static server for the build folder, on the loopback only.
function serve(dir) {
  const server = http.createServer((req, res) => {
    let rel;
    try {
      rel = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (rel.endsWith("/")) rel += "index.html";
    const file = path.resolve(dir, "." + rel);
    if (!file.startsWith(dir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, { "Content-Type": "text/plain" }).end("not found");
      return;
    }
    res.writeHead(200, {
      "Content-Type": TYPES[path.extname(file)] || "application/octet-stream",
      "Content-Length": fs.statSync(file).size,
      "Cache-Control": "no-store",
    });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function state(page) {
  return page.evaluate(() => {
    try {
      if (!window.Module || typeof Module.ccall !== "function") return null;
      const s = JSON.parse(Module.ccall("hv_web_state", "string", [], []));
      s.state = String(s.state || "").toLowerCase();
      return s;
    } catch (e) {
      return null;
    }
  });
}

async function waitFor(page, what, test, timeoutMs) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const s = await state(page);
    if (s && test(s)) return s;
    if (Date.now() > until) fail(`timed out waiting for ${what} (last state ${JSON.stringify(s)})`);
    await sleep(100);
  }
}

// Clicks a button and waits for the state it leads to; a slow software-GL frame can
// miss the first click, so it clicks again a few times before giving up.
async function clickUntil(page, at, what, test) {
  for (let tries = 0; ; tries++) {
    await page.mouse.click(at.x, at.y);
    const until = Date.now() + 8000;
    while (Date.now() < until) {
      const s = await state(page);
      if (s && test(s)) return s;
      await sleep(100);
    }
    if (tries >= 3) fail(`clicking at ${at.x},${at.y} did not lead to ${what} (state ${JSON.stringify(await state(page))})`);
  }
}

// Samples the screenshot on a grid; a blank canvas has (nearly) one colour.
async function checkNotBlank(page, png, name) {
  const spread = await page.evaluate(async (b64) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d", { willReadFrequently: true });
    g.drawImage(img, 0, 0);
    const colours = new Set();
    let lo = 765, hi = 0;
    for (let y = 0; y < 16; y++) {
      for (let x = 0; x < 16; x++) {
        const d = g.getImageData(Math.floor(((x + 0.5) * c.width) / 16), Math.floor(((y + 0.5) * c.height) / 16), 1, 1).data;
        const sum = d[0] + d[1] + d[2];
        lo = Math.min(lo, sum);
        hi = Math.max(hi, sum);
        colours.add((d[0] >> 4) + "," + (d[1] >> 4) + "," + (d[2] >> 4));
      }
    }
    return { range: hi - lo, colours: colours.size };
  }, png.toString("base64"));
  if (spread.range < 40 || spread.colours < 6) fail(`${name}: the canvas looks blank (${JSON.stringify(spread)})`);
}

async function shot(page, name) {
  const file = path.join(shots, name + ".png");
  const png = await page.screenshot({ path: file });
  await checkNotBlank(page, png, name);
  console.log("web-test: saved " + path.relative(process.cwd(), file));
}

async function main() {
  for (const f of ["index.html", "hillvane.js", "hillvane.wasm"])
    if (!fs.existsSync(path.join(root, f))) fail(`${path.join(root, f)} is missing (run make web first)`);
  fs.mkdirSync(shots, { recursive: true });

  const server = await serve(root);
  const address = `http://127.0.0.1:${server.address().port}/`;
  const browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    args: [
      "--no-sandbox",
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--ignore-gpu-blocklist",
      "--enable-webgl",
      "--autoplay-policy=no-user-gesture-required",
    ],
  });
  const errors = [];
  const notes = [];
  const lines = []; // the page's whole console, kept beside the screenshots
  let ready = 0;
  try {
    const page = await browser.newPage({ viewport: VIEW, deviceScaleFactor: 1 });
    page.on("console", (msg) => {
      const text = msg.text();
      lines.push(`[${msg.type()}] ${text}`);
      if (/world ready/.test(text) && !ready) ready = Date.now();
      if (msg.type() !== "error") return;
      // A static server has no account service or update manifest: the game's
      // quiet look-ups for them come back 404, which the browser reports itself.
      if (/^Failed to load resource/.test(text)) notes.push(text);
      else errors.push(text);
    });
    page.on("pageerror", (err) => errors.push("page error: " + err.message));
    page.on("response", (r) => {
      if (r.status() >= 400) notes.push(`HTTP ${r.status()} for ${r.url()}`);
    });
    page.on("requestfailed", (r) => notes.push(`no answer from ${r.url()} (${r.failure() ? r.failure().errorText : "?"})`));

    const t0 = Date.now();
    await page.goto(address, { waitUntil: "load" });
    await waitFor(page, "the title", (s) => s.state === "title", bootTimeoutMs);
    while (!ready) {
      if (Date.now() - t0 > bootTimeoutMs) fail("the world never said it was ready");
      if (errors.length) fail("console error while booting: " + errors[0]);
      await sleep(100);
    }
    const msToTitle = ready - t0;
    await sleep(1500); // the loading screen fades out
    await shot(page, "title");

    await clickUntil(page, TITLE_START, "the setup screen", (s) => s.state === "setup");
    await sleep(1000); // the setup screen slides in
    await shot(page, "setup");
    const start = await clickUntil(page, SETUP_START, "the drive", (s) => s.state === "drive" || s.state === "driving");
    await sleep(1000);

    // W is held for a few seconds of the game's own time: on a slow machine the
    // frames come slowly, so it is held (up to a limit) until the car is well away.
    const before = (await state(page)) || start;
    await page.keyboard.down("w");
    const held = Date.now();
    let during = before;
    let top = 0;
    let moved = 0;
    while (Date.now() - held < HOLD_W_MS || (moved < MIN_MOVE_M * 2 && Date.now() - held < HOLD_W_MAX_MS)) {
      await sleep(250);
      during = (await state(page)) || during;
      top = Math.max(top, Number(during.speed) || 0);
      moved = Math.hypot(during.x - before.x, during.y - before.y, during.z - before.z);
    }
    const heldMs = Date.now() - held;
    await shot(page, "drive");
    await page.keyboard.up("w");
    console.log(`web-test: the car moved ${moved.toFixed(1)} m in ${(heldMs / 1000).toFixed(1)} s with W held, top speed seen ${top.toFixed(1)} m/s, ${Number(during.fps).toFixed(1)} fps`);
    if (!(moved >= MIN_MOVE_M)) fail(`the car has not moved (${moved.toFixed(2)} m while W was held)`);
    if (errors.length) fail("console error: " + errors[0]);
    for (const n of notes) console.log("web-test: note: " + n);
    console.log(`web: ${msToTitle} ms to title, ${Number(during.fps).toFixed(1)} fps driving`);
  } finally {
    fs.writeFileSync(path.join(shots, "console.txt"), lines.join("\n") + "\n");
    await browser.close();
    server.close();
  }
  console.log("web-test: passed");
}

main().catch((e) => {
  if (!process.exitCode) console.error("web-test: FAILED: " + (e && e.stack ? e.stack : e));
  process.exitCode = 1;
});
