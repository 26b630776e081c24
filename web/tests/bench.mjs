// The web page's size and speed, in headless chromium (figures only;
// nothing is asserted):
//   node web/tests/bench.mjs PAGE.html ENGINE.js
// - the page's size, and what takes it;
// - from navigation to the first frame drawn (median of 5 loads);
// - the CPU time of the whole browser (all its processes) over 5 s paused
//   and over 5 s turning.
import fs from 'node:fs';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [pagePath, enginePath] = process.argv.slice(2);
const url = 'file://' + path.resolve(pagePath);
const kib = (n) => (n / 1024).toFixed(1) + ' KiB';

const page = fs.statSync(pagePath).size;
const engine = fs.readFileSync(enginePath, 'utf8');
const wasm = /base64,([A-Za-z0-9+/=]+)/.exec(engine);
const wasmBytes = wasm ? Buffer.from(wasm[1], 'base64').length : 0;
const folder = path.join(path.dirname(new URL(import.meta.url).pathname), '..');
console.log('page: ' + kib(page) + ' (goal: at most 400 KiB)');
console.log('  wasm: ' + kib(wasmBytes) + ', as base64 inside the engine: ' + kib(wasm ? wasm[1].length : 0));
console.log('  engine JavaScript (Emscripten\'s glue) besides the wasm: ' +
  kib(engine.length - (wasm ? wasm[1].length : 0)));
for (const part of ['page.js', 'page.css', 'page.html']) {
  console.log('  ' + part + ': ' + kib(fs.statSync(path.join(folder, part)).size));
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
for (let i = 0; i < 5; ++i) {
  await tab.goto(url + '?paused&angle=30');
  await tab.waitForFunction(() => performance.getEntriesByName('quelvor-first-frame').length > 0);
  firsts.push(await tab.evaluate(() => performance.getEntriesByName('quelvor-first-frame')[0].startTime));
}
firsts.sort((a, b) => a - b);
console.log('navigation to first frame: median ' + firsts[2].toFixed(0) + ' ms (of ' +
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
  for (const [pid, seconds] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p) || 0) {
      if (p === root) {
        total += seconds;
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
  await new Promise((resolve) => setTimeout(resolve, 5000));
  return (browserCpu() - before) / 5;
}
const paused = await cpuOver('paused&angle=30');
const turning = await cpuOver('angle=30');
console.log('browser CPU while paused: ' + (100 * paused).toFixed(1) + '% of one core');
console.log('browser CPU while turning: ' + (100 * turning).toFixed(1) + '% of one core');
await browser.close();
