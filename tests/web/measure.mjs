// The browser build's figures (docs/web.md): the site's download size
// compressed with gzip, the time from page load to the first title frame,
// and the frame times of level 18 in headless Chromium. Run by
// `make bench-web`; prints one "name value" line per figure.
import {readdir, readFile} from "node:fs/promises";
import {join, resolve} from "node:path";
import {gzipSync} from "node:zlib";
import {launch, openPage, probe, sleep, startSite, tap, waitFor} from "./harness.mjs";

const siteDir = resolve(process.env.GULPO_SITE || "../../build-web/site");
const testSiteDir = resolve(process.env.GULPO_TEST_SITE || "../../build-web/test-site");
const percentile = (values, p) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(p * values.length))];

async function siteSize() {
  let raw = 0, gzipped = 0;
  for (const name of await readdir(siteDir)) {
    const bytes = await readFile(join(siteDir, name));
    raw += bytes.length;
    gzipped += gzipSync(bytes, {level: 9}).length;
  }
  console.log(`site_bytes ${raw}`);
  console.log(`site_gzip_bytes ${gzipped}`);
}

// Page load (navigation start) to the game's line about its first title frame.
async function firstTitleFrame() {
  const site = await startSite(siteDir);
  const times = [];
  for (let run = 0; run < 5; ++run) {
    const chromium = await launch();
    const {page} = await openPage(chromium.browser, site.url, {
      before: () => {
        for (const kind of ["log", "warn"]) {
          const write = console[kind];
          console[kind] = function (text, ...rest) {
            if (typeof text === "string" && text.startsWith("Title screen drawn")) window.gulpoTitleAt = performance.now();
            return write.call(this, text, ...rest);
          };
        }
      },
    });
    await page.waitForFunction(() => window.gulpoTitleAt, {timeout: 30000});
    times.push(await page.evaluate(() => window.gulpoTitleAt));
    await chromium.close();
  }
  site.close();
  console.log(`first_title_frame_ms_median ${percentile(times, 0.5).toFixed(0)}`);
  console.log(`first_title_frame_ms_max ${Math.max(...times).toFixed(0)}`);
}

// Level 18 from a save that has unlocked it: ten seconds of its frames.
async function level18() {
  const site = await startSite(testSiteDir);
  const chromium = await launch();
  const {page} = await openPage(chromium.browser, site.url + "?seed=5");
  await waitFor(page, "the title screen", (s) => s.levels && s.levels.length === 18);
  await page.evaluate(() => new Promise((done) => {
    // The game's store as a finished game would leave it (its name is the game's store name).
    const folder = "/persistent/gulpo";
    try { FS.mkdir(folder); } catch (e) { /* there already */ }
    const levels = [4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 1];
    FS.writeFile(folder + "/gvlgj19549j.json", JSON.stringify({levels}));
    FS.syncfs(false, done);
  }));
  await page.reload();
  let title = await waitFor(page, "the title screen", (s) => s.levels && s.levels.length === 18 && s);
  for (let last = null; !last || last.levels[17].at[1] !== title.levels[17].at[1];) {
    last = title;
    await sleep(500);
    title = await probe(page);
  }
  await tap(page, title.levels[17].at);
  await waitFor(page, "level 18 in play", (s) => s.pause && s.munchies && s.munchies.length > 0, 20);
  await sleep(2000);
  const intervals = await page.evaluate(() => new Promise((done) => {
    const seen = [];
    let last = performance.now();
    const step = (now) => {
      seen.push(now - last);
      last = now;
      if (seen.length < 600) requestAnimationFrame(step);
      else done(seen.slice(1));
    };
    requestAnimationFrame(step);
  }));
  const frames = await page.evaluate(() => {
    const out = Module._malloc(8 * 600);
    const n = Module._gulpoFrameTimes(out, 600);
    const times = Array.from(HEAPF64.subarray(out >> 3, (out >> 3) + n));
    Module._free(out);
    return times;
  });
  await chromium.close();
  site.close();
  console.log(`level18_frame_cpu_ms_median ${percentile(frames, 0.5).toFixed(2)}`);
  console.log(`level18_frame_cpu_ms_p99 ${percentile(frames, 0.99).toFixed(2)}`);
  console.log(`level18_frame_interval_ms_median ${percentile(intervals, 0.5).toFixed(2)}`);
  console.log(`level18_frame_interval_ms_p99 ${percentile(intervals, 0.99).toFixed(2)}`);
}

const only = process.argv[2];
if (!only || only === "size") await siteSize();
if (!only || only === "title") await firstTitleFrame();
if (!only || only === "level18") await level18();
