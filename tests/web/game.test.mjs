// The browser build played in headless Chromium with real touches: the
// title screen, a level started with a tap, the wanted munchie dragged into
// the shark, the pause dialog, stars kept across a reload, a lost WebGL
// context, play with no network after a first visit, and the pages for a
// browser without WebGL 2 or without storage.
// Run by `ctest -R browser` (or `make test-web`); screenshots land in
// GULPO_WEB_SHOTS (default: screenshots/ beside the site).
import {after, before, describe, test} from "node:test";
import assert from "node:assert/strict";
import {join, resolve} from "node:path";
import {
  HEIGHT, WIDTH, colourCount, difference, drag, launch, openPage, pixel, probe, screenshot, sleep, startSite, tap,
  waitFor,
} from "./harness.mjs";

const siteDir = resolve(process.env.GULPO_TEST_SITE || "../../build-web/test-site");
const shots = resolve(process.env.GULPO_WEB_SHOTS || join(siteDir, "..", "screenshots"));

let site, chromium, browser;
before(async () => {
  site = await startSite(siteDir);
  chromium = await launch();
  browser = chromium.browser;
});
after(async () => {
  await chromium?.close();
  site?.close();
});

const titleShows = (s) => s.levels && s.levels.length === 18 && s.levels[0].at && s;

// The title screen once it has dropped in and stands still.
async function settledTitle(page) {
  let last = await waitFor(page, "the title screen", titleShows);
  for (;;) {
    await sleep(400);
    const now = await waitFor(page, "the title screen", titleShows);
    if (now.levels[0].at[1] === last.levels[0].at[1] && now.levels[0].at[1] > 0) return now;
    last = now;
  }
}
const inPlay = (s) => s.pause && s.munchies && s.munchies.length > 0 && s;

// A munchie showing the wish, clear of the others, the edges and the pause button.
function wanted(s) {
  if (!s.wish || !s.shark || !s.munchies) return null;
  const [w, h] = [WIDTH, HEIGHT];
  return s.munchies.find((m) => m.text === s.wish && m.at[0] > 20 && m.at[0] < w - 20 && m.at[1] > 20 &&
    m.at[1] < h - 20 && (!s.pause || Math.hypot(m.at[0] - s.pause[0], m.at[1] - s.pause[1]) > 90) &&
    s.munchies.every((o) => o === m || Math.hypot(o.at[0] - m.at[0], o.at[1] - m.at[1]) > 75)) || null;
}

// Drags the wanted munchie into the shark with a real finger; true when the shark ate it.
async function feed(page) {
  const munchie = await waitFor(page, "a wanted munchie in reach", wanted, 30);
  await drag(page, munchie.at, async () => (await probe(page)).shark || munchie.at);
  try {
    await waitFor(page, "the munchie eaten", (s) => s.munchies && !s.munchies.some((m) => m.id === munchie.id), 3);
    return true;
  } catch (e) {
    return false;
  }
}

describe("the game in the browser", () => {
  test("title, a level by touch, a munchie eaten, the pause dialog, stars kept across a reload", async () => {
    const {page, log} = await openPage(browser, site.url + "?seed=7");
    const title = await settledTitle(page);
    const titleShot = await screenshot(page, join(shots, "title.png"));
    assert.ok(colourCount(titleShot) > 40, "the title screen is drawn, not a blank page");
    assert.ok(log.some((l) => l.startsWith("Title screen drawn after")), "the game reports its first title frame");

    await tap(page, title.levels[0].at);
    await waitFor(page, "level 1 in play", inPlay, 20);
    await screenshot(page, join(shots, "level1.png"));

    assert.ok(await feed(page), "the wanted munchie dragged into the shark is eaten");
    await screenshot(page, join(shots, "eaten.png"));

    const playing = await probe(page);
    const unpaused = await screenshot(page);
    await tap(page, playing.pause);
    const dialog = await waitFor(page, "the pause dialog", (s) => s.resume && s.menu && s);
    await sleep(1000);  // the dialog has swung in
    const dialogShot = await screenshot(page, join(shots, "pause.png"));
    // The dialog's light panel between its two buttons, over the dimmed level.
    const panel = pixel(dialogShot, (dialog.resume[0] + dialog.menu[0]) / 2, (dialog.resume[1] + dialog.menu[1]) / 2);
    assert.ok(panel.every((c) => c > 180), `the dialog's panel shows (${panel})`);
    assert.ok(difference(unpaused, dialogShot) > 8, "the level is dimmed behind the dialog");
    await tap(page, dialog.resume);
    await waitFor(page, "back in play", (s) => !s.resume && s.pause && s);

    // The rest of level 1, then its stars on the title screen.
    for (const end = Date.now() + 150000; Date.now() < end;) {
      const s = await probe(page);
      if (titleShows(s) && !s.pause) break;
      if (wanted(s)) await feed(page);
      else await sleep(100);
    }
    await waitFor(page, "the title screen after level 1", (s) => titleShows(s) && s.levels[0].stars > 0 && s, 60);
    await sleep(4000);  // the reward pops the stars in one by one; the save is written
    const stars = (await probe(page)).levels[0].stars;
    await screenshot(page, join(shots, "stars.png"));

    await page.reload();
    const reloaded = await settledTitle(page);
    assert.equal(reloaded.levels[0].stars, stars, "level 1's stars survive the reload");
    await page.close();
  });

  test("a lost WebGL context comes back with the same picture", async () => {
    const {page, log} = await openPage(browser, site.url + "?seed=3");
    await settledTitle(page);
    // The sunbeams and the waves move: a second picture without a loss says how much by itself.
    const earlier = await screenshot(page);
    await sleep(3500);
    const beforeLoss = await screenshot(page, join(shots, "context-before.png"));
    const drift = difference(earlier, beforeLoss, 0, 620);
    await page.evaluate(() => {
      window.gulpoLoseContext = document.getElementById("canvas").getContext("webgl2").getExtension("WEBGL_lose_context");
      window.gulpoLoseContext.loseContext();
    });
    await sleep(500);
    await page.evaluate(() => window.gulpoLoseContext.restoreContext());
    await sleep(3000);
    const afterLoss = await screenshot(page, join(shots, "context-after.png"));
    assert.ok(log.some((l) => l.includes("WebGL context was restored")), "the loss and the restoration are seen");
    assert.ok(colourCount(afterLoss) > 40, "the picture is drawn again");
    // The title, its buttons and the sea; the shark below them swims on meanwhile.
    const change = difference(beforeLoss, afterLoss, 0, 620);
    assert.ok(change <= drift * 1.5 + 1, `the picture after the loss is the one before it (${change} against ${drift})`);
    await page.close();
  });

  test("after the first visit the site plays with no network", async () => {
    const {page} = await openPage(browser, site.url);
    await settledTitle(page);
    // The service worker has cached the site once it is active.
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(1000);
    await page.setOfflineMode(true);
    await page.reload();
    const title = await settledTitle(page);
    await tap(page, title.levels[0].at);
    await waitFor(page, "level 1 in play with no network", inPlay, 20);
    await screenshot(page, join(shots, "offline.png"));
    await page.setOfflineMode(false);
    await page.close();
  });

  test("a browser without WebGL 2 gets a page that says so", async () => {
    const {page} = await openPage(browser, site.url, {
      before: () => {
        const get = HTMLCanvasElement.prototype.getContext;
        HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
          return kind === "webgl2" ? null : get.call(this, kind, ...rest);
        };
      },
    });
    await page.waitForSelector("#failure:not([hidden])", {timeout: 10000});
    const text = await page.$eval("#failure", (e) => e.innerText);
    assert.match(text, /WebGL 2/);
    await screenshot(page, join(shots, "no-webgl2.png"));
    await page.close();
  });

  test("refused storage plays without saving and says so once", async () => {
    const {page, log} = await openPage(browser, site.url, {
      before: () => Object.defineProperty(window, "indexedDB", {get: () => { throw new DOMException("refused", "SecurityError"); }}),
    });
    const title = await settledTitle(page);
    await tap(page, title.levels[0].at);
    await waitFor(page, "level 1 in play", inPlay, 20);
    const lines = () => page.evaluate(() => Module.gulpoLog.filter((l) => l.startsWith("Saving is off")).length);
    assert.equal(await lines(), 1, "one line says saving is off");
    await page.close();
  });
});
