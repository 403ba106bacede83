// Shared pieces of the browser tests: the site served on 127.0.0.1, Debian's
// chromium driven headless through puppeteer-core, the game read through
// the test site's probe, real touch input, and screenshots as pixels.
import {mkdtemp, mkdir, rm, writeFile} from "node:fs/promises";
import {tmpdir} from "node:os";
import {join} from "node:path";
import {inflateSync} from "node:zlib";
import {execFileSync} from "node:child_process";
import puppeteer from "puppeteer-core";
import {serve} from "../../tools/web/serve.mjs";

export const WIDTH = 1024;
export const HEIGHT = 768;

// The browser: GULPO_CHROMIUM, else the first of Debian's names on PATH.
export function chromiumPath() {
  if (process.env.GULPO_CHROMIUM) return process.env.GULPO_CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("which", [name], {encoding: "utf8"}).trim();
    } catch (e) { /* not this one */ }
  }
  throw new Error("no chromium on PATH; set GULPO_CHROMIUM to the browser's path");
}

export async function startSite(dir) {
  const server = await serve(dir);
  return {server, url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close()};
}

// A browser with a profile of its own (kept across reloads, gone at close).
export async function launch() {
  const profile = await mkdtemp(join(tmpdir(), "gulpo-browser-"));
  const args = ["--headless=new", "--use-gl=swiftshader", "--enable-unsafe-swiftshader",
                "--autoplay-policy=no-user-gesture-required", "--window-size=1024,768"];
  // The sandbox refuses to start as root (containers, CI).
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({executablePath: chromiumPath(), headless: true, args, userDataDir: profile});
  return {
    browser,
    async close() {
      await browser.close();
      await rm(profile, {recursive: true, force: true});
    },
  };
}

// A page as a tablet shows it: touch screen, the given pixel ratio. Logs what the game prints.
export async function openPage(browser, url, {ratio = 1, before} = {}) {
  const page = await browser.newPage();
  await page.setViewport({width: WIDTH, height: HEIGHT, deviceScaleFactor: ratio, hasTouch: true, isMobile: false});
  const log = [];
  page.on("console", (m) => log.push(m.text()));
  page.on("pageerror", (e) => log.push("page error: " + e.message));
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  return {page, log};
}

export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// What the probe says about the game, or null before the program runs.
export async function probe(page) {
  return page.evaluate(() =>
    window.Module && Module._gulpoProbe && Module.calledRun ? JSON.parse(UTF8ToString(Module._gulpoProbe())) : null);
}

// Polls the probe until `done` gives something truthy; that is returned.
export async function waitFor(page, what, done, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const state = await probe(page).catch(() => null);
    const result = state && done(state);
    if (result) return result;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}; last state ${JSON.stringify(state)}`);
    await sleep(50);
  }
}

// Canvas pixels are CSS pixels times the ratio; touches are in CSS pixels.
export const css = (p, ratio = 1) => ({x: p[0] / ratio, y: p[1] / ratio});

export async function tap(page, p, ratio = 1) {
  const at = css(p, ratio);
  await page.touchscreen.tap(at.x, at.y);
}

// A finger put down at `from`, moved in steps to wherever `to()` says at each step, lifted there.
export async function drag(page, from, to, ratio = 1, steps = 12) {
  const start = css(from, ratio);
  await page.touchscreen.touchStart(start.x, start.y);
  await sleep(60);
  let end = start;
  for (let i = 1; i <= steps; ++i) {
    const target = css(await to(), ratio);
    end = {x: start.x + (target.x - start.x) * i / steps, y: start.y + (target.y - start.y) * i / steps};
    await page.touchscreen.touchMove(end.x, end.y);
    await sleep(30);
  }
  await page.touchscreen.touchEnd();
  return end;
}

// The page as shown, as RGBA pixels; also written to `file` for looking at.
export async function screenshot(page, file) {
  const png = await page.screenshot({type: "png"});
  if (file) {
    await mkdir(join(file, ".."), {recursive: true});
    await writeFile(file, png);
  }
  return decodePng(png);
}

// Enough of PNG for the browser's screenshots: 8-bit RGB or RGBA, not interlaced.
export function decodePng(buffer) {
  let at = 8;
  let width = 0, height = 0, channels = 4;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at);
    const type = buffer.toString("latin1", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("unexpected PNG form");
      channels = body[9] === 6 ? 4 : body[9] === 2 ? 3 : 0;
      if (!channels) throw new Error("unexpected PNG colour type " + body[9]);
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = new Uint8Array(width * height * 4);
  const prev = new Uint8Array(stride), line = new Uint8Array(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let v = src[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = v & 255;
    }
    for (let x = 0; x < width; ++x) {
      for (let k = 0; k < 3; ++k) out[(y * width + x) * 4 + k] = line[x * channels + k];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    prev.set(line);
  }
  return {width, height, data: out};
}

export function pixel(image, x, y) {
  const i = (Math.round(y) * image.width + Math.round(x)) * 4;
  return [image.data[i], image.data[i + 1], image.data[i + 2]];
}

// Mean absolute difference of two pictures' channels (0 to 255), over rows [top, bottom).
export function difference(a, b, top = 0, bottom = a.height) {
  let sum = 0;
  const from = top * a.width * 4, to = bottom * a.width * 4;
  for (let i = from; i < to; i += 4)
    sum += Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]);
  return sum / ((to - from) / 4 * 3);
}

// How many distinct colours (to 4 bits a channel): a blank page has one or two.
export function colourCount(image) {
  const seen = new Set();
  for (let i = 0; i < image.data.length; i += 4 * 7)
    seen.add((image.data[i] >> 4) << 8 | (image.data[i + 1] >> 4) << 4 | (image.data[i + 2] >> 4));
  return seen.size;
}
