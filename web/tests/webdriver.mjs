// WebKit for the page tests: WebKitWebDriver (Debian's webkit2gtk-driver)
// over W3C WebDriver, in plain HTTP, driving the small browser beside this
// file (webkit-browser.py). It is shaped like the part of puppeteer's
// Browser and Page that the tests use, so that one test body runs in every
// engine. WebKitGTK has no headless mode: run it on an X display.
//
// One driver, one session, one browser process; each page is a window of
// its own. WebDriver acts on one window (and frame) at a time: each call
// first makes its page the current one.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import { fileURLToPath } from 'node:url';

const DRIVER = process.env.QUELVOR_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const BROWSER = fileURLToPath(new URL('./webkit-browser.py', import.meta.url));
const ELEMENT = 'element-6066-11e4-a52e-4f735466cecf'; // WebDriver's key for an element reference

// WebDriver's code points for the named keys the tests press.
const KEYS = {
  Tab: '\uE004', Enter: '\uE007', Escape: '\uE00C', ArrowLeft: '\uE012', ArrowUp: '\uE013', ArrowRight: '\uE014',
  ArrowDown: '\uE015', Shift: '\uE008',
};

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts the driver and a session. downloads: where saved files go.
// configHome: an XDG_CONFIG_HOME for GTK's settings (reduced motion).
// webgl: false starts a browser with WebGL turned off.
export async function launchWebKit({ downloads, configHome, webgl = true }) {
  const port = await freePort();
  const env = { ...process.env, QUELVOR_DOWNLOADS: downloads, QUELVOR_WEBKIT_WEBGL: webgl ? '1' : '0' };
  if (configHome) {
    env.XDG_CONFIG_HOME = configHome;
  }
  // In a process group of its own, so that closing ends the browser too.
  const driver = spawn(DRIVER, ['--port=' + port], { env, stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  const browser = new WebKitBrowser(driver, 'http://127.0.0.1:' + port);
  await browser.start();
  return browser;
}

class WebKitBrowser {
  constructor(driver, base) {
    this.driver = driver;
    this.base = base;
    this.pages = new Set();
    this.current = null; // the page (or frame) WebDriver acts on now
    this.log = [];
    let rest = '';
    const take = (chunk) => {
      rest += chunk;
      for (let i = rest.indexOf('\n'); i >= 0; i = rest.indexOf('\n')) {
        this.line(rest.slice(0, i));
        rest = rest.slice(i + 1);
      }
    };
    driver.stdout.setEncoding('utf8').on('data', take);
    driver.stderr.setEncoding('utf8').on('data', take);
    this.exited = new Promise((resolve) => driver.on('exit', resolve));
  }

  // The browser prints each console message as "where: CONSOLE <KIND>
  // text"; an error or a warning (an uncaught exception is a "JS ERROR") is
  // a problem of every page open at the time.
  line(text) {
    this.log.push(text);
    const m = /CONSOLE ((?:[A-Z]+ )*?)(ERROR|WARN|WARNING) (.*)$/.exec(text);
    if (m) {
      const kind = m[2] === 'ERROR' ? (m[1].includes('JS') ? 'thrown' : 'error') : 'warn';
      for (const page of this.pages) {
        page.problems.push(kind + ': ' + m[3]);
      }
    }
  }

  async command(method, path, body) {
    const response = await fetch(this.base + path, {
      method,
      headers: { 'Content-Type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.value && answer.value.error) {
      throw new Error('WebDriver ' + method + ' ' + path + ': ' + answer.value.error + ': ' + answer.value.message);
    }
    return answer.value;
  }

  session(method, path, body) {
    return this.command(method, '/session/' + this.id + path, body);
  }

  // WebDriver's reference to the element the selector finds in the current
  // window or frame.
  find(selector) {
    return this.session('POST', '/element', { using: 'css selector', value: selector });
  }

  async start() {
    for (let i = 0; ; ++i) {
      try {
        const status = await this.command('GET', '/status');
        if (status.ready) {
          break;
        }
      } catch (e) {
        if (i >= 200) { // 10 s
          throw new Error('WebKitWebDriver did not answer: ' + e.message + '\n' + this.log.join('\n'));
        }
      }
      await sleep(50);
    }
    const created = await this.command('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: BROWSER, args: [] } } },
    });
    this.id = created.sessionId;
    // The session's first window stays open and empty: closing a session's
    // last window ends the session.
    this.home = await this.session('GET', '/window');
  }

  async newPage() {
    const { handle } = await this.session('POST', '/window/new', { type: 'window' });
    const page = new WebKitPage(this, handle);
    this.pages.add(page);
    return page;
  }

  async close() {
    try {
      await this.session('DELETE', '');
    } catch {
      // The driver may already have let the browser go; it ends below.
    }
    try {
      process.kill(-this.driver.pid, 'SIGTERM');
    } catch {
      // already gone
    }
    await this.exited;
  }
}

class WebKitPage {
  constructor(browser, handle, frameSelector = null) {
    this.browser = browser;
    this.handle = handle;
    this.frameSelector = frameSelector;
    this.problems = [];
    this.pointer = { x: 0, y: 0 };
    // (A key held down, as Shift, stays down between calls, as WebDriver
    // keeps its input state until released.)
    this.keyboard = {
      press: (key) => this.press(key),
      down: (key) => this.keys([{ type: 'keyDown', value: KEYS[key] || key }]),
      up: (key) => this.keys([{ type: 'keyUp', value: KEYS[key] || key }]),
    };
    this.mouse = {
      move: (x, y, options) => this.move(x, y, options),
      down: () => this.pointerActions([{ type: 'pointerDown', button: 0 }]),
      up: () => this.pointerActions([{ type: 'pointerUp', button: 0 }]),
      click: async (x, y) => {
        await this.move(x, y);
        await this.pointerActions([{ type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }]);
      },
    };
  }

  // Makes this page (and its frame) the one WebDriver acts on.
  async use() {
    const key = this.handle + (this.frameSelector || '');
    if (this.browser.current === key) {
      return;
    }
    await this.browser.session('POST', '/window', { handle: this.handle });
    await this.browser.session('POST', '/frame', { id: null });
    if (this.frameSelector) {
      await this.browser.session('POST', '/frame', { id: await this.browser.find(this.frameSelector) });
    }
    this.browser.current = key;
  }

  async setViewport({ width, height, deviceScaleFactor = 1 }) {
    if (deviceScaleFactor !== 1) {
      throw new Error('WebKitGTK takes its pixel ratio from the display, not from the page');
    }
    await this.use();
    // The window is the web view and nothing else (webkit-browser.py).
    await this.browser.session('POST', '/window/rect', { width, height });
    const inner = await this.evaluate(() => [innerWidth, innerHeight]);
    if (inner[0] !== width || inner[1] !== height) {
      throw new Error('asked for a ' + width + 'x' + height + ' viewport, got ' + inner.join('x'));
    }
  }

  async goto(url) {
    await this.use();
    await this.browser.session('POST', '/url', { url });
  }

  // Runs a function (or the source of one) in the page with the arguments
  // given, awaiting what it returns; its value comes back as JSON.
  async evaluate(fn, ...args) {
    await this.use();
    const script = 'const done = arguments[arguments.length - 1];' +
      'const args = Array.prototype.slice.call(arguments, 0, -1);' +
      'Promise.resolve().then(() => (' + String(fn) + ').apply(null, args))' +
      '.then((value) => done({ value: value === undefined ? null : value }),' +
      ' (e) => done({ thrown: String(e && e.stack || e) }));';
    const result = await this.browser.session('POST', '/execute/async', { script, args });
    if (result && result.thrown !== undefined) {
      throw new Error('in the page: ' + result.thrown);
    }
    return result.value;
  }

  $eval(selector, fn, ...args) {
    const source = '(selector, ...rest) => { const e = document.querySelector(selector);' +
      ' if (!e) { throw new Error("no element " + selector); } return (' + String(fn) + ')(e, ...rest); }';
    return this.evaluate(source, selector, ...args);
  }

  async $(selector) {
    const page = this;
    return {
      boundingBox: () => page.$eval(selector, (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x, y: r.y, width: r.width, height: r.height };
      }),
      contentFrame: async () => new WebKitPage(page.browser, page.handle, selector).sharing(page),
    };
  }

  // A frame's page reports its problems with its window's.
  sharing(page) {
    this.problems = page.problems;
    return this;
  }

  async waitForFunction(fn, { timeout = 30000 } = {}) {
    const end = Date.now() + timeout;
    for (;;) {
      if (await this.evaluate(fn)) {
        return;
      }
      if (Date.now() > end) {
        throw new Error('waited ' + timeout + ' ms for ' + String(fn));
      }
      await sleep(50);
    }
  }

  waitForSelector(selector, options) {
    return this.waitForFunction('() => document.querySelector(' + JSON.stringify(selector) + ') !== null', options);
  }

  focus(selector) {
    return this.$eval(selector, (e) => e.focus());
  }

  // A real click, at the element's centre, as WebDriver makes it.
  async click(selector) {
    await this.use();
    const element = await this.browser.find(selector);
    await this.browser.session('POST', '/element/' + element[ELEMENT] + '/click', {});
  }

  // As puppeteer's select: the value set, then input and change.
  select(selector, value) {
    return this.$eval(selector, (e, v) => {
      e.value = v;
      e.dispatchEvent(new Event('input', { bubbles: true }));
      e.dispatchEvent(new Event('change', { bubbles: true }));
    }, value);
  }

  // Files chosen in a file input, as WebDriver's Element Send Keys gives
  // them: their paths, one a line.
  async uploadFile(selector, ...paths) {
    await this.use();
    const element = await this.browser.find(selector);
    await this.browser.session('POST', '/element/' + element[ELEMENT] + '/value', { text: paths.join('\n') });
  }

  press(key) {
    const value = KEYS[key] || key;
    return this.keys([{ type: 'keyDown', value }, { type: 'keyUp', value }]);
  }

  async keys(actions) {
    await this.use();
    await this.browser.session('POST', '/actions', { actions: [{ type: 'key', id: 'keyboard', actions }] });
  }

  async move(x, y, { steps = 1 } = {}) {
    const from = this.pointer;
    const moves = [];
    for (let i = 1; i <= steps; ++i) {
      moves.push({
        type: 'pointerMove', origin: 'viewport', duration: 0,
        x: Math.round(from.x + (x - from.x) * i / steps), y: Math.round(from.y + (y - from.y) * i / steps),
      });
    }
    await this.pointerActions(moves);
    this.pointer = { x, y };
  }

  async pointerActions(actions) {
    await this.use();
    await this.browser.session('POST', '/actions', {
      actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions }],
    });
  }

  // The viewport as it is on the screen; with clip, the part of it in that
  // rectangle. (WebKit's screenshot of an element leaves out what WebGL
  // drew in it, so the viewport's is cut here, on a canvas in the empty
  // home window.)
  async screenshot({ path, clip }) {
    await this.use();
    let data = await this.browser.session('GET', '/screenshot');
    if (clip) {
      const home = new WebKitPage(this.browser, this.browser.home);
      data = await home.evaluate(async (png, r) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + png;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = r.width;
        canvas.height = r.height;
        canvas.getContext('2d').drawImage(image, r.x, r.y, r.width, r.height, 0, 0, r.width, r.height);
        return canvas.toDataURL('image/png').split(',')[1];
      }, data, clip);
    }
    fs.writeFileSync(path, Buffer.from(data, 'base64'));
  }

  async close() {
    this.browser.pages.delete(this);
    await this.use();
    await this.browser.session('DELETE', '/window');
    // WebDriver makes new windows from the current one: that is home again.
    await this.browser.session('POST', '/window', { handle: this.browser.home });
    this.browser.current = this.browser.home;
  }
}
