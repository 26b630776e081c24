// The browser the page tests drive, and what they share. QUELVOR_BROWSER
// names the engine:
//   chromium (the default): Debian's chromium, headless, with its software
//     WebGL (SwiftShader), over the DevTools protocol;
//   firefox: Debian's firefox-esr over WebDriver BiDi, headless but on an X
//     display (its WebGL 2 needs one: run it under xvfb-run);
//   webkit: WebKitGTK through WebKitWebDriver, on an X display
//     (webdriver.mjs).
// The first two go through puppeteer-core (which downloads no browser).
// Screenshots are judged by the independent model through its command-line
// front end, quelvor-model-check.
import { execFile, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

import { launchWebKit } from './webdriver.mjs';

export const PAGE = process.env.QUELVOR_PAGE;
const MODEL_CHECK = process.env.QUELVOR_MODEL_CHECK;
const CHROMIUM = process.env.QUELVOR_CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.QUELVOR_FIREFOX || '/usr/bin/firefox-esr';
export const ENGINE = process.env.QUELVOR_BROWSER || 'chromium';
if (!['chromium', 'firefox', 'webkit'].includes(ENGINE)) {
  throw new Error('QUELVOR_BROWSER is chromium, firefox or webkit, not ' + ENGINE);
}
if (!PAGE) {
  throw new Error('set QUELVOR_PAGE (the page to test)');
}
export const PAGE_URL = 'file://' + path.resolve(PAGE);
export const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'quelvor-web-'));

// Where the browser saves what a page downloads ("Save picture").
export const downloads = fs.mkdtempSync(path.join(scratch, 'downloads-'));

// A browser; with reducedMotion, one whose user prefers reduced motion
// (Firefox's preference, or GTK's animations setting for WebKit, set at
// launch: neither has a DevTools protocol to emulate it with); with webgl
// false (WebKit only), one without WebGL.
export async function launch({ reducedMotion = false, engine = ENGINE, webgl = true } = {}) {
  if (engine === 'webkit') {
    let configHome;
    if (reducedMotion) {
      configHome = fs.mkdtempSync(path.join(scratch, 'gtk-'));
      fs.mkdirSync(path.join(configHome, 'gtk-3.0'));
      fs.writeFileSync(path.join(configHome, 'gtk-3.0', 'settings.ini'), '[Settings]\ngtk-enable-animations=0\n');
    }
    return launchWebKit({ downloads, configHome, webgl });
  }
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: FIREFOX,
      headless: true,
      extraPrefsFirefox: {
        'ui.prefersReducedMotion': reducedMotion ? 1 : 0,
        'browser.download.folderList': 2,
        'browser.download.dir': downloads,
        'browser.download.useDownloadDir': true,
        'browser.download.always_ask_before_handling_new_types': false,
        'browser.helperApps.neverAsk.saveToDisk': 'image/png,model/obj',
      },
    });
  }
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic',
      '--allow-file-access-from-files'],
  });
}

// A new page that records anything thrown or logged as an error.
export async function openPage(browser, { width = 1000, height = 800, ratio = 1 } = {}) {
  const page = await browser.newPage();
  if (!page.on) { // WebKit's pages record their problems themselves
    await page.setViewport({ width, height, deviceScaleFactor: ratio });
    return page;
  }
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push('thrown: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' || m.type() === 'warn') {
      page.problems.push(m.type() + ': ' + m.text());
    }
  });
  await page.setViewport({ width, height, deviceScaleFactor: ratio });
  return page;
}

export async function load(page, query, url = PAGE_URL) {
  await page.goto(url + (query ? '?' + query : ''));
  await page.waitForFunction(
    () => document.body.classList.contains('ready') || document.getElementById('messages').textContent !== '',
    { timeout: 15000 });
  await framesShown(page);
}

// Waits until the browser has shown two more frames: the page's first
// frame is drawn when it says it is ready, but an engine may put it on the
// screen a frame later (Firefox does).
export async function framesShown(page) {
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
}

let shots = 0;

// The model's verdict on a PNG file: { ok, line }.
export function judge(file, width, height, angle, settings = {}) {
  return modelCheck([...frameArgs(width, height, angle, settings), file], file);
}

// quelvor-model-check's arguments for a frame of this size, angle and settings.
function frameArgs(width, height, angle, settings) {
  const args = ['--size', width + 'x' + height, '--angle', String(angle)];
  for (const [name, value] of Object.entries(settings)) {
    args.push('--' + name, value);
  }
  return args;
}

// Two browsers' pictures of one frame against each other: the same but on
// edges and the layers' lines.
export function sameAcrossEngines(file, other, width, height, angle, settings = {}) {
  return modelCheck([...frameArgs(width, height, angle, settings), '--against', other, file], file);
}

// The same verdict, worked out by a process of its own while the browser
// goes on: a promise of { ok, line }.
export function judgeLater(file, width, height, angle, settings = {}) {
  const args = [...frameArgs(width, height, angle, settings), file];
  return new Promise((resolve, reject) => {
    execFile(MODEL_CHECK, args, { encoding: 'utf8' }, (e, stdout) => {
      if (!e) {
        resolve({ ok: true, line: stdout.trim() });
      } else if (e.code === 1) {
        resolve({ ok: false, line: String(stdout).trim() + ' (' + file + ')' });
      } else {
        reject(e);
      }
    });
  });
}

function modelCheck(args, file) {
  if (!MODEL_CHECK) {
    throw new Error('set QUELVOR_MODEL_CHECK (the model\'s front end) to judge the pictures');
  }
  try {
    return { ok: true, line: execFileSync(MODEL_CHECK, args, { encoding: 'utf8' }).trim() };
  } catch (e) {
    if (e.status === 1) {
      return { ok: false, line: String(e.stdout).trim() + ' (' + file + ')' };
    }
    throw e;
  }
}

// Where the browser saves what this page downloads: Chromium is told over
// the DevTools protocol, a folder for each page; Firefox and WebKit were
// told at launch.
export async function downloadFolder(page) {
  if (ENGINE !== 'chromium') {
    return downloads;
  }
  const folder = fs.mkdtempSync(path.join(scratch, 'saved-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  return folder;
}

// Files chosen in the file input the selector finds, as a user chooses
// them in the browser's file dialog.
export async function chooseFiles(page, selector, ...paths) {
  if (page.uploadFile) { // WebKit's page (webdriver.mjs)
    await page.uploadFile(selector, ...paths);
  } else {
    await (await page.$(selector)).uploadFile(...paths);
  }
}

// Files dropped onto the element the selector finds, as a drag from the
// desktop drops them: dragenter, dragover and drop, with the files in the
// events' DataTransfer. (No driver here drags files from outside a page.)
export async function dropFiles(page, selector, files) {
  await page.evaluate((where, list) => {
    const transfer = new DataTransfer();
    for (const f of list) {
      transfer.items.add(new File([Uint8Array.from(atob(f.data), (c) => c.charCodeAt(0))], f.name));
    }
    const target = document.querySelector(where);
    for (const type of ['dragenter', 'dragover', 'drop']) {
      target.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }
  }, selector, files.map((f) => ({ name: f.name, data: Buffer.from(f.bytes).toString('base64') })));
}

// The drawing buffer read in the page: the count of its pixels of the
// colour `want` (within 12 a channel), or with `at` ([x, y], from the top
// left) that pixel's colour.
function readCanvas(page, want, at) {
  return page.evaluate((rgb, where) => {
    const picture = document.getElementById('picture');
    const c = document.createElement('canvas');
    c.width = picture.width;
    c.height = picture.height;
    const g = c.getContext('2d');
    g.drawImage(picture, 0, 0);
    if (where) {
      return Array.from(g.getImageData(where[0], where[1], 1, 1).data.subarray(0, 3));
    }
    const data = g.getImageData(0, 0, c.width, c.height).data;
    let count = 0;
    for (let i = 0; i < data.length; i += 4) {
      count += Math.abs(data[i] - rgb[0]) <= 12 && Math.abs(data[i + 1] - rgb[1]) <= 12 &&
        Math.abs(data[i + 2] - rgb[2]) <= 12 ? 1 : 0;
    }
    return count;
  }, want, at);
}

// The pixels of the drawing buffer of this colour, within 12 a channel.
export function pixelsOfColour(page, rgb) {
  return readCanvas(page, rgb, null);
}

// The colour of one pixel of the drawing buffer, [r, g, b], x from the
// left and y from the top.
export function canvasPixel(page, x, y) {
  return readCanvas(page, null, [x, y]);
}

// A screenshot of the whole viewport (the picture alone in embed mode).
export async function screenshot(page) {
  const file = path.join(scratch, 'shot-' + ++shots + '.png');
  await page.screenshot({ path: file });
  return file;
}

// The drawing buffer itself, read from the canvas.
export async function canvasPicture(page) {
  const file = path.join(scratch, 'canvas-' + ++shots + '.png');
  const data = await page.evaluate(() => document.getElementById('picture').toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(data.split(',')[1], 'base64'));
  return file;
}

// What the page shows of its state.
export async function state(page) {
  return page.evaluate(() => {
    const value = (id) => document.getElementById(id).value;
    return {
      angle: Number(value('angle')),
      paused: document.getElementById('pause').textContent === 'Resume',
      rate: Number(value('rate')),
      culling: value('setting-culling'),
      'front-face': value('setting-front-face'),
      depth: value('setting-depth'),
      shading: value('setting-shading'),
      projection: value('setting-projection'),
      hint: document.getElementById('hint').textContent,
      address: location.search,
      messages: document.getElementById('messages').textContent,
      canvas: [document.getElementById('picture').width, document.getElementById('picture').height],
      layers: ['normals', 'winding', 'outside', 'view-test', 'hidden']
        .filter((n) => document.getElementById('layer-' + n).checked).join(','),
      flip: ['top', 'bottom', 'front', 'right'].filter((n) => document.getElementById('flip-' + n).checked).join(','),
    };
  });
}

// The settings of a state that differ from the demo's, as the model takes them.
export function changedSettings(s) {
  const demo = { culling: 'back', 'front-face': 'ccw', depth: 'reversed', shading: 'flat', projection: 'ortho',
    flip: '' };
  const out = {};
  for (const name of Object.keys(demo)) {
    if (s[name] !== undefined && s[name] !== demo[name]) {
      out[name] = s[name];
    }
  }
  return out;
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Waits until `ready()` (sync or async) is true, asking every 50 ms, for at
// most `seconds`: a busy machine may take long, so the bound is generous,
// and it fails naming `what` never came.
export async function waitUntil(what, ready, seconds = 30) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    if (await ready()) {
      return;
    }
    if (Date.now() > end) {
      throw new Error('waited ' + seconds + ' s for ' + what + ', and it never came');
    }
    await sleep(50);
  }
}

// Waits until the page has run `count` more animation frames: the frames
// in which a running page would have moved. A check that something did
// not happen waits for these, not for a time that a slow machine may not
// fill with frames. (The browser's own requestAnimationFrame, kept before
// any test wraps it, so that these frames are not counted as the page's.)
export async function framesPass(page, count = 10) {
  await page.evaluate((n) => new Promise((resolve) => {
    const ask = window.quelvorTestAsk || window.requestAnimationFrame.bind(window);
    const next = (left) => (left === 0 ? resolve() : ask(() => next(left - 1)));
    next(n);
  }), count);
}

// axe-core's WCAG 2.2 A and AA rules run on the page as it is now: the
// violations, each as its rule and the elements it found ([] when none).
const AXE = fs.readFileSync(path.join(path.dirname(new URL(import.meta.url).pathname),
  'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
export async function axeViolations(page) {
  // Put in as a script of its own, not by eval (the page's policy forbids
  // that): WebKit's driver takes a function's source, puppeteer an
  // expression.
  await page.evaluate(page.uploadFile ? '() => {' + AXE + '\n}' : '(() => {' + AXE + '\n})()');
  return page.evaluate(async () => {
    const result = await window.axe.run(document, {
      runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22a', 'wcag22aa'] },
      resultTypes: ['violations'],
    });
    return result.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
  });
}

// From now on the page's clock (performance.now and the animation frames'
// times) runs `times` as fast as the real one: a long stretch of turning
// in a short test.
export function fasterClock(page, times) {
  return page.evaluate((k) => {
    const real = performance.now.bind(performance);
    const t0 = real();
    const fast = (t) => t0 + (t - t0) * k;
    performance.now = () => fast(real());
    const ask = window.requestAnimationFrame.bind(window);
    window.quelvorTestAsk = window.quelvorTestAsk || ask;
    window.requestAnimationFrame = (f) => ask((t) => f(fast(t)));
  }, times);
}

// Counts the changes of the text of every live region on the page (polite,
// status, alert, log) from now on; liveChanges reads the count and the
// regions' texts.
export function countLiveChanges(page) {
  return page.evaluate(() => {
    window.quelvorLive = [];
    const live = '[aria-live]:not([aria-live=off]), [role=status], [role=alert], [role=log]';
    new MutationObserver((records) => {
      for (const r of records) {
        const target = r.target.nodeType === 1 ? r.target : r.target.parentElement;
        const region = target && target.closest(live);
        if (region) {
          window.quelvorLive.push(region.id + ': ' + region.textContent);
        }
      }
    }).observe(document.body, { childList: true, characterData: true, subtree: true });
  });
}

export function liveChanges(page) {
  return page.evaluate(() => window.quelvorLive);
}
