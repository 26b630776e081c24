// A large model on the web page, in each engine (figures only; nothing is
// asserted):
//   QUELVOR_PAGE=PAGE.html node web/tests/bench-models.mjs MODELS N...
// MODELS holds torus-N.obj for each N given (bench.sh writes them). Each
// is opened as a student opens a model, through Open a model in a
// 1000 x 800 window, in Chromium, Firefox and WebKit (BENCH_ENGINES, a
// space-separated list, names fewer): the time from the file's choice to
// the report and to the first frame (paused: drawn at once), then the
// frames per second while it turns, and the time one pixel's story takes.
import path from 'node:path';
import fs from 'node:fs';

import { chooseFiles, launch, load, openPage, scratch } from './browser.mjs';

const [models, ...sizes] = process.argv.slice(2);
const engines = (process.env.BENCH_ENGINES || 'chromium firefox webkit').split(/\s+/).filter(Boolean);
const quick = Boolean(process.env.BENCH_QUICK) && process.env.BENCH_QUICK !== '0';
const seconds = quick ? 1 : 5;
const kib = (n) => (n / 1024).toFixed(1) + ' KiB';

// Opened as a student opens it. A choice the browser lets fall (WebKit's
// driver has now and then given no change for a file chosen again) is
// made once more, and said; a model still not drawn after that stops the
// benchmark.
async function openTorus(page, query, file) {
  await load(page, query);
  await page.evaluate(() => document.getElementById('model-file').addEventListener('change', () => {
    window.benchChosen = performance.now();
  }, { capture: true }));
  const drawn = () => page.waitForFunction(() => performance.getEntriesByName('quelvor-model-drawn').length > 0,
    { timeout: 60000, polling: 100 });
  await chooseFiles(page, '#model-file', file);
  try {
    await drawn();
  } catch (e) {
    const chosen = await page.evaluate(() => window.benchChosen !== undefined);
    console.log('(' + path.basename(file) + ' not drawn within 60 s of its choice' +
      (chosen ? '' : ', the choice never reached the page') + ': chosen again)');
    await chooseFiles(page, '#model-file', file);
    await drawn();
  }
  return page.evaluate(() => ({
    report: performance.getEntriesByName('quelvor-model-report')[0].startTime - window.benchChosen,
    frame: performance.getEntriesByName('quelvor-model-drawn')[0].startTime - window.benchChosen,
  }));
}

// Animation frames run while the page turns for `s` seconds.
function framesWhileTurning(page, s) {
  return page.evaluate((wanted) => new Promise((resolve) => {
    const times = [];
    const step = (t) => {
      times.push(t);
      if (t - times[0] < wanted * 1000) {
        requestAnimationFrame(step);
      } else {
        resolve(times.length - 1);
      }
    };
    requestAnimationFrame(step);
  }), s);
}

for (const engine of engines) {
  const browser = await launch({ engine });
  try {
    const page = await openPage(browser);
    for (const n of sizes) {
      const file = path.join(models, 'torus-' + n + '.obj');
      const opened = await openTorus(page, 'paused&angle=30', file);
      // One pixel's story (k: the cursor in the middle), told again five
      // times (k away, k back): the time of each, from the pick to the
      // story in the page.
      const why = await page.evaluate(() => {
        const canvas = document.getElementById('picture');
        const press = () => canvas.dispatchEvent(new KeyboardEvent('keydown', { key: 'k', bubbles: true }));
        const times = [];
        for (let i = 0; i < 5; ++i) {
          press();
          const m = performance.getEntriesByName('quelvor-why');
          times.push(m[m.length - 1].duration);
          press();
        }
        times.sort((a, b) => a - b);
        return times[2];
      });
      await openTorus(page, 'angle=30', file);
      const frames = await framesWhileTurning(page, seconds);
      console.log(engine + ': a torus of ' + n + ' triangles (' + kib(fs.statSync(file).size) +
        ') opened: report after ' + opened.report.toFixed(0) + ' ms, first frame after ' + opened.frame.toFixed(0) +
        ' ms; turning: ' + (frames / seconds).toFixed(1) + ' frames per second; one pixel\'s story: ' +
        why.toFixed(1) + ' ms (median of 5)');
    }
  } finally {
    await browser.close();
  }
}
fs.rmSync(scratch, { recursive: true, force: true });
