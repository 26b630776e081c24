// The web page's size and speed, in headless chromium (figures only;
// nothing is asserted):
//   node web/tests/bench.mjs PAGE.html
// - the page's size, and what takes it;
// - from navigation to the first frame drawn (median of 5 loads);
// - the CPU time of the whole browser (all its processes) over 5 s paused
//   and over 5 s turning;
// - on a slow phone (Chromium's mobile profile: the CPU slowed 4 times, a
//   360 x 640 screen at pixel ratio 3, touch): navigation to the first frame
//   (median of 5; goal at most 1 s here) and the share of frames that missed
//   their time while turning for 5 s.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

import puppeteer from 'puppeteer-core';

// (A large model on the page, in each engine: bench-models.mjs.)
const [pagePath] = process.argv.slice(2);
// Briefly (BENCH_QUICK set, as ./check.sh runs it): one load and one
// second where the figures take five.
const quick = Boolean(process.env.BENCH_QUICK) && process.env.BENCH_QUICK !== '0';
const loads = quick ? 1 : 5;
const seconds = quick ? 1 : 5;
const url = 'file://' + path.resolve(pagePath);
const kib = (n) => (n / 1024).toFixed(1) + ' KiB';

const page = fs.statSync(pagePath).size;
const html = fs.readFileSync(pagePath, 'utf8');
// The page's one script: unlzma.js and boot.js, after the wasm and the rest
// of the JavaScript (Emscripten's and page.js), each packed with LZMA and
// seven bits a character (scripts/inline-page.py).
const script = /<script>([\s\S]*)<\/script>/.exec(html)[1];
const packed = /const quelvorPackedWasm="([^"]*)",quelvorPackedCode="([^"]*)";/.exec(script);
const utf8 = (text) => Buffer.byteLength(text, 'utf8');
const folder = path.join(path.dirname(new URL(import.meta.url).pathname), '..');
console.log('page: ' + kib(page) + ' (goal: at most 150 KiB)');
// The page's own LZMA decoder.
const decoding = vm.createContext({});
vm.runInContext(fs.readFileSync(path.join(folder, 'unlzma.js'), 'utf8'), decoding);
// Seven bits a character back to the packed bytes.
function packedBytes(text) {
  const awkward = [0, 10, 13, 34, 92, 60];
  const chunks = [];
  for (const ch of text) {
    const c = ch.charCodeAt(0);
    chunks.push(...(c < 128 ? [c] : c < 0x400 ? [awkward[(c - 0x100) >> 7], c & 127] : [awkward[c - 0x400]]));
  }
  const bytes = [];
  let bits = 0, count = 0;
  for (const c of chunks) {
    bits = (bits << 7) | c;
    count += 7;
    if (count >= 8) {
      count -= 8;
      bytes.push(bits >> count);
      bits &= (1 << count) - 1;
    }
  }
  return Buffer.from(bytes);
}
if (packed) {
  for (const [what, text] of [['wasm', packed[1]], ['JavaScript (Emscripten\'s and page.js, minified)', packed[2]]]) {
    const bytes = packedBytes(text);
    const started = performance.now();
    const size = decoding.unlzma(bytes).length;
    const ms = performance.now() - started;
    console.log('  ' + what + ': ' + kib(size) + ', packed with LZMA ' + kib(bytes.length) +
      ', seven bits a character ' + kib(utf8(text)) + ' (decoded in ' + ms.toFixed(0) + ' ms in node)');
  }
  console.log('  unlzma.js and boot.js, minified: ' + kib(utf8(script.slice(packed.index + packed[0].length))));
}
for (const part of ['unlzma.js', 'boot.js', 'page.js', 'page.css', 'page.html']) {
  console.log('  ' + part + ' (source): ' + kib(fs.statSync(path.join(folder, part)).size));
}

const browser = await puppeteer.launch({
  executablePath: process.env.QUELVOR_CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync', '--disable-quic'],
});
const tab = await browser.newPage();
await tab.setViewport({ width: 1000, height: 800 });

const firsts = [];
for (let i = 0; i < loads; ++i) {
  await tab.goto(url + '?paused&angle=30');
  await tab.waitForFunction(() => performance.getEntriesByName('quelvor-first-frame').length > 0);
  firsts.push(await tab.evaluate(() => performance.getEntriesByName('quelvor-first-frame')[0].startTime));
}
firsts.sort((a, b) => a - b);
console.log('navigation to first frame: median ' + firsts[firsts.length >> 1].toFixed(0) + ' ms (of ' +
  firsts.map((t) => t.toFixed(0)).join(', ') + ')');

// CPU seconds of the browser and all its descendants, from /proc.
function browserCpu() {
  const ticks = Number(process.env.CLK_TCK || 100);
  const parents = new Map();
  const cpu = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync('/proc/' + pid + '/stat', 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parents.set(Number(pid), Number(fields[1]));
      cpu.set(Number(pid), (Number(fields[11]) + Number(fields[12])) / ticks);
    } catch (e) {
      // the process ended meanwhile
    }
  }
  const root = browser.process().pid;
  let total = 0;
  for (const [pid, used] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p) || 0) {
      if (p === root) {
        total += used;
        break;
      }
    }
  }
  return total;
}

async function cpuOver(query) {
  await tab.goto(url + '?' + query);
  await tab.waitForSelector('body.ready');
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const before = browserCpu();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  return (browserCpu() - before) / seconds;
}
const paused = await cpuOver('paused&angle=30');
const turning = await cpuOver('angle=30');
console.log('browser CPU while paused: ' + (100 * paused).toFixed(1) + '% of one core');
console.log('browser CPU while turning: ' + (100 * turning).toFixed(1) + '% of one core');

// The slow phone.
const phone = await browser.newPage();
await phone.setViewport({ width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
await phone.emulateCPUThrottling(4);
const phoneFirsts = [];
for (let i = 0; i < loads; ++i) {
  await phone.goto(url + '?paused&angle=30');
  await phone.waitForFunction(() => performance.getEntriesByName('quelvor-first-frame').length > 0,
    { timeout: 60000 });
  phoneFirsts.push(await phone.evaluate(() => performance.getEntriesByName('quelvor-first-frame')[0].startTime));
}
phoneFirsts.sort((a, b) => a - b);
console.log('slow phone (CPU / 4, 360 x 640 at ratio 3, touch): navigation to first frame: median ' +
  phoneFirsts[phoneFirsts.length >> 1].toFixed(0) + ' ms (of ' + phoneFirsts.map((t) => t.toFixed(0)).join(', ') + '; goal: at most 1000)');
// Turning for a while: the time between animation frames, against the
// display's own frame time (the shortest interval seen); a frame that took
// more than one and a half of those missed its time.
await phone.goto(url + '?angle=30');
await phone.waitForSelector('body.ready');
const intervals = await phone.evaluate((s) => new Promise((resolve) => {
  const times = [];
  const start = performance.now();
  const step = (t) => {
    times.push(t);
    if (t - start < s * 1000) {
      requestAnimationFrame(step);
    } else {
      resolve(times.slice(1).map((x, i) => x - times[i]));
    }
  };
  requestAnimationFrame(step);
}), seconds);
const frameTime = Math.max(1000 / 60, Math.min(...intervals));
const missed = intervals.filter((d) => d > 1.5 * frameTime).length;
console.log('slow phone, turning for ' + seconds + ' s: ' + intervals.length + ' frames, ' + missed + ' missed their time (' +
  (100 * missed / Math.max(1, intervals.length)).toFixed(1) + '%), frame time ' + frameTime.toFixed(1) + ' ms');
await browser.close();
