// The web page in a real browser: every picture it draws judged by the
// independent model; its keys, controls, address, clock and messages; from
// disk, from a loopback server and inside an iframe; on a phone's screen.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';

import { execFileSync } from 'node:child_process';

import {
  ENGINE, PAGE, PAGE_URL, axeViolations, canvasPicture, canvasPixel, changedSettings, chooseFiles,
  countLiveChanges, downloadFolder, dropFiles, fasterClock, framesShown, judge, judgeLater, launch, liveChanges, load,
  openPage, framesPass,
  pixelsOfColour, sameAcrossEngines, scratch, screenshot, sleep, state, waitUntil,
} from './browser.mjs';

const values = {
  culling: ['back', 'front', 'none'],
  'front-face': ['ccw', 'cw'],
  depth: ['reversed', 'usual', 'off'],
  shading: ['flat', 'smooth'],
  projection: ['ortho', 'perspective'],
};

// The 72 combinations, the demo's first, the projection varying fastest.
function combinations() {
  let out = [{}];
  for (const [name, choices] of Object.entries(values)) {
    out = out.flatMap((partial) => choices.map((value) => ({ ...partial, [name]: value })));
  }
  return out;
}

function query(settings) {
  return Object.entries(settings).map(([k, v]) => k + '=' + v).join('&');
}

let browser;
before(async () => {
  browser = await launch();
});
after(async () => {
  await browser.close();
});

// A browser of the test's own, started as launch's options say, closed after.
async function withOwnBrowser(options, body) {
  const own = await launch(options);
  try {
    await body(own);
  } finally {
    await own.close();
  }
}

// Each test's page must end with nothing thrown and nothing logged as an error.
async function withPage(options, body, inBrowser = browser) {
  const page = await openPage(inBrowser, options);
  try {
    await body(page);
    assert.deepEqual(page.problems, [], 'the page logged or threw');
  } finally {
    await page.close();
  }
}

// The 72 combinations as a walk of key presses: c, f, d, s and p each turn
// their setting to the next value (after the last, the first), and each step
// of the walk is one press. A setting cycles through all its values while
// every setting after it walks all of theirs from wherever they stand.
const keys = { culling: 'c', 'front-face': 'f', depth: 'd', shading: 's', projection: 'p' };

function keyWalk() {
  const names = Object.keys(values);
  const at = Object.fromEntries(names.map((n) => [n, 0]));
  const steps = [];
  const visit = (level, key) => {
    if (level === names.length) {
      steps.push({ key, settings: Object.fromEntries(names.map((n) => [n, values[n][at[n]]])) });
      return null;
    }
    const name = names[level];
    for (let i = 0; i < values[name].length; ++i) {
      if (i > 0) {
        at[name] = (at[name] + 1) % values[name].length;
        key = keys[name];
      }
      key = visit(level + 1, key);
    }
    return key;
  };
  visit(0, null);
  return steps;
}

describe('pictures', () => {
  // Every combination at two angles and two window shapes, each screenshot
  // judged by the model. The page is loaded afresh from the address every
  // twelfth step, six steps later at the second angle (so that every value of
  // every setting is read from an address); in between, one key press leads
  // to the next combination, and the address follows it.
  test('every combination of settings in embed mode matches the model', async () => {
    let matched = 0;
    for (const [width, height] of [[400, 400], [517, 333]]) {
      await withPage({ width, height }, async (page) => {
        // Each screenshot is judged by the model while the browser draws the
        // next; every verdict is awaited and asserted below.
        const verdicts = [];
        for (const angle of [30, 150]) {
          const offset = angle === 30 ? 0 : 6;
          for (const [index, { key, settings }] of keyWalk().entries()) {
            const loaded = index === 0 || index % 12 === offset;
            const what = width + 'x' + height + ' at ' + angle + ' deg, ' + query(settings) +
              (loaded ? ', loaded from the address' : ', after the key ' + key);
            if (loaded) {
              await load(page, 'embed&paused&angle=' + angle + '&' + query(settings));
              // Keys act on the picture with the focus. An embed's focus ring
              // and Resume button then lie over the picture: what is judged
              // here is the picture, so they are put out of sight (they are
              // tested in embed mode below, 'from disk').
              await page.evaluate(() => {
                const picture = document.getElementById('picture');
                picture.style.outline = 'none';
                document.getElementById('embed-pause').style.setProperty('display', 'none', 'important');
                picture.focus();
              });
            } else {
              await page.keyboard.press(key);
              await framesShown(page);
              const address = new URLSearchParams(await page.evaluate(() => location.search));
              for (const [name, value] of Object.entries(settings)) {
                assert.equal(address.get(name), value === values[name][0] ? null : value, what + ': the address');
              }
            }
            verdicts.push(judgeLater(await screenshot(page), width, height, angle, changedSettings(settings))
              .then((verdict) => ({ what, verdict })));
          }
        }
        for (const { what, verdict } of await Promise.all(verdicts)) {
          assert.ok(verdict.ok, what + ': ' + verdict.line);
          ++matched;
        }
      });
    }
    console.log('embed screenshots matching the model: ' + matched);
  });

  test('a 360x640 phone screen at pixel ratio 3: the picture fits and is drawn at 3 buffer pixels a CSS pixel',
    { skip: ENGINE === 'webkit' && 'WebKitGTK takes its pixel ratio from the display (GDK_SCALE), for the whole ' +
      'browser and in whole numbers: a page cannot ask for one' }, async () => {
      await withPage({ width: 360, height: 640, ratio: 3 }, async (page) => {
        await load(page, 'paused&angle=90');
        const layout = await page.evaluate(() => {
          const box = document.getElementById('picture').getBoundingClientRect();
          return { scrollWidth: document.documentElement.scrollWidth, cssWidth: box.width, cssHeight: box.height };
        });
        assert.ok(layout.scrollWidth <= 360, 'the page scrolls sideways: ' + layout.scrollWidth + ' px wide');
        assert.ok(layout.cssWidth <= 360 && layout.cssWidth >= 300, 'picture ' + layout.cssWidth + ' px wide');
        const s = await state(page);
        assert.deepEqual(s.canvas, [Math.round(layout.cssWidth * 3), Math.round(layout.cssHeight * 3)]);
        const verdict = judge(await canvasPicture(page), s.canvas[0], s.canvas[1], 90);
        assert.ok(verdict.ok, verdict.line);
        await hintUnderPicture(page);
      });
    });

  // Where the picture and the hint that explains each change are on a
  // phone's screen: the hint right under the picture.
  async function hintUnderPicture(page) {
    const gap = await page.evaluate(() => document.getElementById('hint').getBoundingClientRect().top -
      document.getElementById('picture').getBoundingClientRect().bottom);
    assert.ok(gap >= 0 && gap <= 16, 'the hint is ' + gap + ' px below the picture');
  }

  test('a phone on its side, 844 x 390: the whole picture on the first screen, the hint under it, and a control ' +
    'that hides the text over it', async () => {
    await withPage({ width: 844, height: 390 }, async (page) => {
      await load(page, 'paused&angle=90');
      const box = await page.evaluate(() => {
        const r = document.getElementById('picture').getBoundingClientRect();
        return { top: r.top, bottom: r.bottom, width: r.width, height: r.height, scrollY: window.scrollY };
      });
      console.log('844 x 390: the picture from ' + box.top + ' to ' + box.bottom + ' px, ' + box.width + ' x ' +
        box.height);
      assert.ok(box.scrollY === 0 && box.top >= 0 && box.bottom <= 390, 'the picture is not all on the first ' +
        'screen: ' + JSON.stringify(box));
      assert.ok(box.height >= 320, 'the picture is only ' + box.height + ' px high');
      const s = await state(page);
      const verdict = judge(await canvasPicture(page), s.canvas[0], s.canvas[1], 90);
      assert.ok(verdict.ok, verdict.line);
      await hintUnderPicture(page);
      await page.click('#overlay-shown');
      assert.equal(await page.$eval('#overlay', (e) => e.hidden), true, 'the checkbox did not hide the text');
    });
  });
});

describe('keys and controls', () => {
  // The page as a student first sees it; with QUELVOR_SCREENSHOTS set, its
  // picture is kept there (the README's pictures come from here).
  test('the page opens with its controls, the hint and the picture, and no message', async () => {
    await withPage({ width: 900, height: 560 }, async (page) => {
      await load(page, 'paused&angle=30&culling=none');
      const s = await state(page);
      assert.equal(s.messages, '');
      assert.equal(s.hint, 'culling off: outer faces show; depth decides overlaps');
      const first = await page.evaluate(() => performance.getEntriesByName('quelvor-first-frame')[0].startTime);
      console.log(ENGINE + ': the first frame ' + first.toFixed(0) + ' ms after navigation began');
      const verdict = judge(await canvasPicture(page), 400, 400, 30, { culling: 'none' });
      assert.ok(verdict.ok, verdict.line);
      assert.deepEqual(await axeViolations(page), [], 'axe-core, WCAG 2.2 AA, the page as it opens');
      // Its head names it to a host: a description, and an icon drawn (under
      // the page's own policy, which allows images from data: only).
      const head = await page.evaluate(async () => {
        const icon = new Image();
        icon.src = document.querySelector('link[rel=icon]').href;
        await icon.decode();
        return { description: document.querySelector('meta[name=description]').content, icon: icon.width };
      });
      assert.match(head.description, /^Back-face culling/);
      assert.ok(head.icon > 0, 'the icon did not draw');
      if (process.env.QUELVOR_SCREENSHOTS) {
        await page.screenshot({ path: path.join(process.env.QUELVOR_SCREENSHOTS, 'web-page.png') });
      }
    });
  });

  // Each key as the explorer has it: the state after it, and the picture.
  test('each key changes the state and the picture as the explorer does', async () => {
    await withPage({}, async (page) => {
      await load(page, 'paused&angle=30');
      await page.focus('#picture');
      const steps = [
        ['c', { culling: 'front' }], ['c', { culling: 'none' }], ['c', { culling: 'back' }],
        ['f', { 'front-face': 'cw' }], ['d', { depth: 'usual' }], ['d', { depth: 'off' }],
        ['s', { shading: 'smooth' }], ['p', { projection: 'perspective' }], ['ArrowRight', { angle: 30.25 }],
        ['ArrowLeft', { angle: 30 }],
        ['ArrowUp', { angle: 45 }], ['ArrowDown', { angle: 30 }], ['+', { rate: 60 }], ['-', { rate: 30 }],
        ['-', { rate: 15 }],
        ['r', { angle: 0, culling: 'back', 'front-face': 'ccw', depth: 'reversed', shading: 'flat',
          projection: 'ortho', rate: 30, paused: true }],
      ];
      for (const [key, expected] of steps) {
        await page.keyboard.press(key);
        const s = await state(page);
        for (const [name, value] of Object.entries(expected)) {
          assert.equal(s[name], value, 'after ' + key + ': ' + name);
        }
        const verdict = judge(await canvasPicture(page), 400, 400, s.angle, changedSettings(s));
        assert.ok(verdict.ok, 'after ' + key + ': ' + verdict.line);
      }
      // h hides the text over the picture and brings it back.
      await page.keyboard.press('h');
      assert.equal(await page.$eval('#overlay', (e) => e.hidden), true);
      await page.keyboard.press('h');
      assert.equal(await page.$eval('#overlay', (e) => e.hidden), false);
      // space resumes; then the angle moves; space pauses it again.
      await page.keyboard.press(' ');
      await waitUntil('the page to resume after space', async () => !(await state(page)).paused);
      await waitUntil('the angle to move after space', async () => (await state(page)).angle > 0);
      await page.keyboard.press(' ');
      const held = (await state(page)).angle;
      await framesPass(page);
      assert.equal((await state(page)).angle, held, 'it moved while paused');
    });
  });

  test('each control changes the state and the picture', async () => {
    await withPage({}, async (page) => {
      await load(page, 'paused&angle=30');
      const check = async (what) => {
        const s = await state(page);
        const verdict = judge(await canvasPicture(page), 400, 400, s.angle, changedSettings(s));
        assert.ok(verdict.ok, what + ': ' + verdict.line);
        return s;
      };
      await page.select('#setting-culling', 'none');
      assert.equal((await check('culling none')).culling, 'none');
      await page.select('#setting-front-face', 'cw');
      await page.select('#setting-depth', 'usual');
      await page.select('#setting-shading', 'smooth');
      await page.select('#setting-projection', 'perspective');
      const s = await check('five settings');
      assert.deepEqual([s.culling, s['front-face'], s.depth, s.shading, s.projection],
        ['none', 'cw', 'usual', 'smooth', 'perspective']);
      await page.click('#forward');
      assert.equal((await check('forward')).angle, 30.25);
      await page.click('#back');
      await page.click('#back');
      assert.equal((await check('back twice')).angle, 29.75);
      await page.$eval('#angle', (e) => { e.value = '271.3'; });
      await page.$eval('#angle', (e) => e.dispatchEvent(new Event('change')));
      assert.equal((await check('angle field')).angle, 271.25, 'the angle is taken to a whole quarter degree');
      await page.select('#rate', '120');
      assert.equal((await state(page)).rate, 120);
      await page.click('#reset');
      const reset = await check('reset');
      assert.deepEqual([reset.angle, reset.culling, reset.shading, reset.projection, reset.rate, reset.paused],
        [0, 'back', 'flat', 'ortho', 30, true]);
      await page.click('#pause');
      await waitUntil('the turn to start after Resume', async () => (await state(page)).angle > 0);
    });
  });

  test('every control is reached with Tab and shows where the focus is', async () => {
    await withPage({}, async (page) => {
      await load(page, 'paused');
      const wanted = ['picture', 'describe', 'setting-culling', 'setting-front-face', 'setting-depth',
        'setting-shading', 'setting-projection', 'pause', 'back', 'forward', 'angle', 'rate', 'view-yaw', 'view-pitch',
        'overlay-shown', 'layer-normals', 'layer-winding', 'layer-outside', 'layer-view-test', 'layer-hidden',
        'flip-top', 'flip-bottom', 'flip-front', 'flip-right', 'reset', 'copy'];
      const reached = new Set();
      for (let i = 0; i < 40; ++i) {
        await page.keyboard.press('Tab');
        // (Past the last control, Tab leaves the page for the browser's own
        // bar in Firefox: the page's element keeps the focus but is not
        // focused then, and is left out.)
        const focus = await page.evaluate(() => {
          const e = document.activeElement;
          const style = getComputedStyle(e);
          return { id: document.hasFocus() ? e.id : '', outline: style.outlineStyle,
            width: parseFloat(style.outlineWidth) };
        });
        if (focus.id) {
          reached.add(focus.id);
          assert.ok(focus.outline !== 'none' && focus.width >= 2, focus.id + ' has no visible focus');
        }
        if (wanted.every((id) => reached.has(id))) {
          break; // (before Tab leaves the page)
        }
      }
      for (const id of wanted) {
        assert.ok(reached.has(id), id + ' is not reached with Tab');
      }
      // Each control is labelled.
      const unlabelled = await page.evaluate(() => [...document.querySelectorAll('select, input:not([hidden]), button')]
        .filter((e) => !(e.labels && e.labels.length) && !e.getAttribute('aria-label') && !e.textContent.trim())
        .map((e) => e.id));
      assert.deepEqual(unlabelled, []);

      // The keys act on the picture only. With the focus on a button, a
      // letter is not the explorer's, and space is the button's own click.
      await page.focus('#reset');
      await page.keyboard.press('c');
      await page.keyboard.press('ArrowRight');
      let s = await state(page);
      assert.deepEqual([s.culling, s.angle], ['back', 0], 'a key acted with the focus on Reset');
      await page.focus('#pause');
      await page.keyboard.press(' ');
      await waitUntil('the turn to start after space on Resume', async () => !(await state(page)).paused);
      await page.keyboard.press(' ');
      s = await state(page);
      assert.equal(s.paused, true, 'space on Pause did not pause once');
      // With nothing focused, space and the arrows scroll the page (this
      // window is shorter than it) and change nothing.
      await page.setViewport({ width: 1000, height: 400 });
      await page.evaluate(() => {
        document.activeElement.blur();
        window.scrollTo(0, 0);
      });
      await page.keyboard.press(' ');
      await page.keyboard.press('ArrowDown');
      await waitUntil('the page to scroll', () => page.evaluate(() => window.scrollY > 0));
      const t = await state(page);
      assert.deepEqual([t.paused, t.angle], [true, s.angle], 'space or an arrow acted with nothing focused');
    });
  });

  test('dragging turns the view; a click without moving changes nothing', async () => {
    await withPage({}, async (page) => {
      await load(page, 'paused&angle=30');
      const box = await (await page.$('#picture')).boundingBox();
      const before = fs.readFileSync(await canvasPicture(page));
      await page.mouse.click(box.x + 200, box.y + 200);
      assert.ok(before.equals(fs.readFileSync(await canvasPicture(page))), 'a click changed the picture');
      // (It picked the pixel under it, a story told beside the picture:
      // taken away again with k, twice: the cursor on it, then away.)
      // (A driver may round the click to a whole CSS pixel: within one.)
      const picked = /why=(\d+),(\d+)/.exec((await state(page)).address);
      assert.ok(picked && Math.abs(picked[1] - 200) <= 1 && Math.abs(picked[2] - 200) <= 1,
        'the click did not pick the pixel under it: ' + (await state(page)).address);
      await page.focus('#picture');
      await page.keyboard.press('k');
      await page.keyboard.press('k');
      assert.doesNotMatch((await state(page)).address, /why=/);
      await page.mouse.move(box.x + 200, box.y + 200);
      await page.mouse.down();
      await page.mouse.move(box.x + 260, box.y + 230, { steps: 6 });
      await page.mouse.up();
      const dragged = await canvasPicture(page);
      assert.ok(!before.equals(fs.readFileSync(dragged)), 'the drag did not change the picture');
      assert.ok(!judge(dragged, 400, 400, 30).ok, 'the view did not turn');
      // The dragged view is in the address: Copy link gives the same picture.
      await page.click('#copy');
      const link = await page.$eval('#link', (e) => e.value);
      assert.match(link, /view=-?\d+(\.\d+)?,-?\d+(\.\d+)?/);
      await withPage({}, async (copy) => {
        await load(copy, '', link);
        assert.ok(fs.readFileSync(dragged).equals(fs.readFileSync(await canvasPicture(copy))),
          'the link draws another picture than the drag left: ' + link);
      });
      // Shift and the arrows turn and tilt the view by 5 degrees, as the
      // fields beside the angle do.
      await page.focus('#picture');
      await page.keyboard.press('r');
      await page.keyboard.down('Shift');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.up('Shift');
      const keyed = await canvasPicture(page);
      assert.match((await state(page)).address, /view=5,-5/);
      await page.keyboard.press('r');
      await page.$eval('#view-yaw', (e) => { e.value = '5'; });
      await page.$eval('#view-pitch', (e) => { e.value = '-5'; });
      await page.$eval('#view-pitch', (e) => e.dispatchEvent(new Event('change')));
      assert.ok(fs.readFileSync(keyed).equals(fs.readFileSync(await canvasPicture(page))),
        'the view fields do not draw what Shift and the arrows drew');
      await page.focus('#picture');
      await page.keyboard.press('r');
      const verdict = judge(await canvasPicture(page), 400, 400, 0);
      assert.ok(verdict.ok, 'r did not bring the view back: ' + verdict.line);
      // One finger turns the view, two zoom the page (the browser's pinch).
      assert.equal(await page.$eval('#picture', (e) => getComputedStyle(e).touchAction), 'pinch-zoom');
      if (ENGINE === 'chromium') {
        const cdp = await page.createCDPSession();
        await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 2 });
        const touch = async (points) => {
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points[0] });
          for (const p of points.slice(1)) {
            await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: p });
          }
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
          await framesShown(page);
        };
        // (Where the picture is now: Copy link may have scrolled the page.)
        const now = await (await page.$('#picture')).boundingBox();
        const at = (x, y, id = 0) => ({ x: now.x + x, y: now.y + y, id });
        const plain = fs.readFileSync(await canvasPicture(page));
        await touch([[at(200, 200), at(150, 200, 1)], [at(220, 200), at(130, 200, 1)],
          [at(240, 200), at(110, 200, 1)], [at(260, 200), at(90, 200, 1)]]);
        assert.ok(plain.equals(fs.readFileSync(await canvasPicture(page))), 'a pinch turned the view');
        assert.doesNotMatch((await state(page)).address, /view=/);
        await touch([[at(200, 200)], [at(220, 200)], [at(240, 210)]]);
        assert.match((await state(page)).address, /view=/, 'a finger did not turn the view');
      }
    });
  });

  test('a copied link reproduces the view', async () => {
    await withPage({}, async (page) => {
      await load(page, 'paused&angle=10');
      await page.focus('#picture');
      for (const key of ['c', 'c', 'd', 's', 'p', 'ArrowUp', 'ArrowRight', '+']) {
        await page.keyboard.press(key);
      }
      await page.click('#copy');
      const link = await page.$eval('#link', (e) => e.value);
      assert.match(link, /angle=25\.25/);
      const s = await state(page);
      assert.equal(s.address, '?' + link.split('?')[1], 'the address does not follow the view');
      const original = fs.readFileSync(await canvasPicture(page));
      await withPage({}, async (copy) => {
        await copy.goto(link);
        await copy.waitForSelector('body.ready');
        const t = await state(copy);
        for (const name of ['angle', 'paused', 'rate', 'culling', 'front-face', 'depth', 'shading', 'projection']) {
          assert.equal(t[name], s[name], name);
        }
        assert.ok(original.equals(fs.readFileSync(await canvasPicture(copy))), 'the link draws another picture');
      });
    });
  });
});

describe('why a face is culled', () => {
  test('the layers\' checkboxes and keys draw them over the model\'s frame, and a link brings them back',
    async () => {
      await withPage({ width: 900, height: 620 }, async (page) => {
        await load(page, 'paused&angle=150');
        const plain = fs.readFileSync(await canvasPicture(page));
        // Each checkbox adds its layer: the picture changes, and outside the
        // pixels the layers report it is still the model's frame.
        const boxes = [['layer-normals', 'normals'], ['layer-winding', 'normals,winding'],
          ['layer-outside', 'normals,winding,outside']];
        let previous = plain;
        for (const [box, layers] of boxes) {
          await page.click('#' + box);
          const s = await state(page);
          assert.equal(s.layers, layers);
          const file = await canvasPicture(page);
          const now = fs.readFileSync(file);
          // (This page is wide: the outside view goes into a panel.)
          const verdict = judge(file, 400, 400, 150, { layers, 'outside-view': 'panel' });
          assert.ok(verdict.ok, layers + ': ' + verdict.line);
          if (box === 'layer-outside') {
            // A page this wide shows the outside view in a panel beside the
            // picture, half its size, and leaves the picture as it was.
            assert.ok(now.equals(previous), 'the outside view is in the picture as well as in its panel');
            const panel = await page.$eval('#outside-panel', (c) => {
              const box = c.getBoundingClientRect();
              const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
              let lit = 0;
              for (let i = 0; i < data.length; i += 4) {
                lit += data[i] + data[i + 1] + data[i + 2] > 60 ? 1 : 0;
              }
              return { hidden: c.hidden, width: box.width, lit, pixels: c.width * c.height };
            });
            const picture = await page.$eval('#picture', (c) => c.getBoundingClientRect().width);
            assert.equal(panel.hidden, false);
            assert.equal(panel.width, picture / 2);
            assert.ok(panel.lit > panel.pixels / 4, 'the panel is nearly empty: ' + panel.lit + ' lit pixels');
          } else {
            assert.ok(!now.equals(previous), box + ' did not change the picture');
          }
          previous = now;
        }
        assert.deepEqual(await axeViolations(page), [], 'axe-core, WCAG 2.2 AA, with the layers on');
        // On a narrower page the outside view stays an inset in the picture.
        await withPage({ width: 700, height: 800 }, async (narrow) => {
          await load(narrow, 'paused&angle=150&outside');
          assert.equal(await narrow.$eval('#outside-panel', (c) => c.hidden), true);
          const file = await canvasPicture(narrow);
          assert.ok(!fs.readFileSync(file).equals(plain), 'no inset in the picture');
          const verdict = judge(file, 400, 400, 150, { layers: 'outside' });
          assert.ok(verdict.ok, 'inset: ' + verdict.line);
        });
        if (process.env.QUELVOR_SCREENSHOTS) {
          await page.screenshot({ path: path.join(process.env.QUELVOR_SCREENSHOTS, 'web-layers.png') });
        }
        // The keys take them off again, one by one.
        await page.focus('#picture');
        await page.keyboard.press('o');
        assert.equal((await state(page)).layers, 'normals,winding');
        const twoLayers = fs.readFileSync(await canvasPicture(page));
        assert.equal((await state(page)).address.includes('normals&winding'), true, 'the address lacks the layers');
        await withPage({}, async (copy) => {
          await load(copy, 'paused&angle=150&normals&winding');
          assert.equal((await state(copy)).layers, 'normals,winding');
          assert.ok(twoLayers.equals(fs.readFileSync(await canvasPicture(copy))),
            'the link with normals&winding draws another picture');
        });
        await page.keyboard.press('n');
        await page.keyboard.press('w');
        assert.equal((await state(page)).layers, '');
        assert.ok(plain.equals(fs.readFileSync(await canvasPicture(page))), 'with the layers off the frame changed');
      });
    });
});

describe('why this pixel', () => {
  const FRAMES = process.env.QUELVOR_FRAMES;
  // What quelvor-frames says of a pixel of the same frame, in words or as JSON.
  const tool = (args) => execFileSync(FRAMES, ['--size', '400x400', ...args], { encoding: 'utf8' });
  // The story as the page shows it: its heading's pixel and its sentences.
  const story = (page) => page.evaluate(() => ({
    shown: !document.getElementById('why').hidden,
    marker: !document.getElementById('why-marker').hidden,
    heading: document.querySelector('#why h2').textContent,
    lines: Array.from(document.querySelectorAll('#why-list li'), (e) => e.textContent),
    said: document.getElementById('said').textContent,
  }));
  const words = (s) => s.heading.replace(/^Why this pixel: /, '') + ': ' + s.lines.join(' ');

  test('a click picks a pixel and its story is quelvor-frames --why\'s, spoken too; k and the arrows move a ' +
    'cursor; why= and view=depth in the address bring them back', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30&culling=none');
      const box = await (await page.$('#picture')).boundingBox();
      await page.mouse.click(box.x + 200.5, box.y + 120.5);
      await waitUntil('the story of (200, 120)', async () => (await story(page)).shown);
      let s = await story(page);
      // (A driver may round the click to a whole CSS pixel: within one.)
      const [, px, py] = /\((\d+), (\d+)\)/.exec(s.heading).map(Number);
      assert.ok(Math.abs(px - 200) <= 1 && Math.abs(py - 120) <= 1, 'the click picked ' + s.heading);
      assert.equal(words(s), tool(['--angle', '30', '--culling', 'none', '--why', px + ',' + py]).trim());
      const expected = tool(['--angle', '30', '--culling', 'none', '--why', '200,120']).trim();
      assert.match(expected, /is not less, so it fails and the pixel stays blue\./);
      assert.equal(s.said, words(s), 'the live region did not say it');
      assert.ok(s.marker, 'no marker over the pixel');
      assert.match((await state(page)).address, new RegExp('why=' + px + ',' + py));
      // With QUELVOR_SCREENSHOTS set, the page with the story is kept there
      // for the docs.
      const keep = async (name) => {
        if (process.env.QUELVOR_SCREENSHOTS) {
          await page.setViewport({ width: 900, height: 1000 });
          await page.evaluate(() => window.scrollTo(0, 0));
          await framesShown(page);
          await page.screenshot({ path: path.join(process.env.QUELVOR_SCREENSHOTS, name) });
          await page.setViewport({ width: 900, height: 700 });
        }
      };
      await keep('web-why.png');

      // A click beside the picture takes the pick away; another picks again.
      const lead = await (await page.$('.lead')).boundingBox();
      await page.mouse.click(lead.x + 5, lead.y + 5);
      assert.ok(!(await story(page)).shown, 'a click beside the picture did not take the pick away');
      await page.mouse.click(box.x + 200.5, box.y + 120.5);
      await waitUntil('the story again', async () => (await story(page)).shown);
      // A mouse's pick leaves the arrows as they were: they turn the box.
      await page.focus('#picture');
      await page.keyboard.press('ArrowRight');
      assert.equal((await state(page)).angle, 30.25);
      await page.keyboard.press('ArrowLeft');
      // k: the cursor on the pick; k again: away; k once more: the cursor in
      // the middle, moved by the arrows (a pixel, Shift ten), and the box
      // keeps its angle.
      await page.keyboard.press('k');
      assert.ok((await story(page)).heading.includes('(' + px + ', ' + py + ')'), 'k moved the pick');
      await page.keyboard.press('k');
      assert.ok(!(await story(page)).shown, 'k did not take the pick away');
      await page.keyboard.press('k');
      await page.keyboard.press('ArrowLeft');
      await page.keyboard.down('Shift');
      await page.keyboard.press('ArrowUp');
      await page.keyboard.up('Shift');
      s = await story(page);
      assert.equal(words(s), tool(['--angle', '30', '--culling', 'none', '--why', '199,190']).trim());
      assert.equal((await state(page)).angle, 30, 'the arrows turned the box with a pixel picked');

      // A change of setting tells the story again, of the new frame.
      await page.keyboard.press('d');
      await waitUntil('the story under depth usual', async () =>
        words(await story(page)) === tool(['--angle', '30', '--culling', 'none', '--depth', 'usual', '--why',
          '199,190']).trim());

      // The address: the depth buffer as grey, and the pixel's story.
      await load(page, 'paused&angle=30&culling=none&view=depth&why=200,120');
      await waitUntil('the story from the address', async () => (await story(page)).shown);
      assert.equal(words(await story(page)), expected);
      assert.ok(await page.$eval('#depth-view', (e) => e.checked), 'view=depth did not check the depth view');
      const account = JSON.parse(tool(['--angle', '30', '--culling', 'none', '--why', '200,120', '--json']))[0];
      const winner = account.fragments.find((f) => f.draw === account.shown.draw);
      const grey = Math.round(255 * winner.depth);
      const seen = await canvasPixel(page, 200, 120);
      assert.ok(seen.every((v) => Math.abs(v - grey) <= 1), 'the depth view shows ' + seen + ' where the depth is ' +
        winner.depth + ' (grey ' + grey + ')');
      assert.deepEqual(await canvasPixel(page, 5, 5), [255, 255, 255], 'the cleared buffer is not white');
      await page.click('#copy');
      const link = await page.$eval('#link', (e) => e.value);
      assert.match(link, /view=depth/);
      assert.match(link, /why=200,120/);

      // Bad values are named, and nothing is picked.
      for (const [query, message] of [['why=400,5', "why '400,5' is outside the picture, whose columns run 0 to " +
        '399 and rows 0 to 399'], ['why=a,b', "why 'a,b' is not two whole numbers X,Y"], ['view=deep',
        "view 'deep' is not two numbers"]]) {
        await load(page, 'paused&angle=30&' + query);
        assert.match((await state(page)).messages, new RegExp(message.replace(/[()]/g, '\\$&')));
        assert.ok(!(await story(page)).shown, query + ' picked a pixel');
      }
    });
  });

  test('on a model the faces are named by their lines, as quelvor-frames --why --model names them', async () => {
    const models = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../docs/models');
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=40&culling=none&model=cube-split-wrong&why=210,190');
      await waitUntil('the story of the model', async () => (await story(page)).shown);
      const expected = tool(['--angle', '40', '--culling', 'none', '--model', path.join(models,
        'cube-split-wrong.obj'), '--why', '210,190']).trim();
      assert.match(expected, /face \d+, line \d+ \(/);
      assert.equal(words(await story(page)), expected);
    });
  });
});

describe('in perspective', () => {
  // The view-direction test's layer: in perspective at 40 degrees that test
  // would wrongly cull the bottom face (drawn, since the eye is on its inner
  // side); the hint names it, the layer marks it, and outside the pixels it
  // reports the frame is the model's. In the orthographic view it marks
  // nothing, and the picture is the plain frame.
  test('p and the view-test flag show where the view-direction test goes wrong', async () => {
    await withPage({ width: 900, height: 620 }, async (page) => {
      await load(page, 'paused&angle=40&view-test');
      let s = await state(page);
      assert.equal(s.layers, 'view-test');
      assert.match(s.hint, /always right/);
      let verdict = judge(await canvasPicture(page), 400, 400, 40);
      assert.ok(verdict.ok, 'ortho with the view-test layer: ' + verdict.line);
      await page.focus('#picture');
      await page.keyboard.press('p');
      s = await state(page);
      assert.equal(s.projection, 'perspective');
      assert.match(s.hint, /wrongly cull the bottom face/);
      assert.match(s.address, /projection=perspective/);
      assert.match(s.address, /view-test/);
      const marked = await canvasPicture(page);
      verdict = judge(marked, 400, 400, 40, { projection: 'perspective', layers: 'view-test' });
      assert.ok(verdict.ok, 'perspective with the view-test layer: ' + verdict.line);
      await page.keyboard.press('v');
      assert.equal((await state(page)).layers, '');
      const plain = await canvasPicture(page);
      assert.ok(!fs.readFileSync(plain).equals(fs.readFileSync(marked)), 'the layer drew nothing');
      verdict = judge(plain, 400, 400, 40, { projection: 'perspective' });
      assert.ok(verdict.ok, 'perspective: ' + verdict.line);
    });
  });
});

describe('the mirror', () => {
  // The box mirrored in x: under glTF's rule the front face is reversed
  // with it and the inner sides still show; with the rule ignored, the
  // outer ones. The address, the checkboxes, the keys i and u, the hint and
  // the words follow; the picture is judged each time.
  test('mirror=x and mirrorRule=ignore, their checkboxes and the keys i and u', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30&mirror=x');
      let s = await state(page);
      assert.match(s.hint, /^mirrored: faces run the other way round, so the front face does/);
      assert.equal(await page.$eval('#mirror-x', (e) => e.checked), true);
      assert.match(await page.$eval('#description', (e) => e.textContent),
        /Mirrored: its faces run the other way round on the screen, so the front face is reversed/);
      let verdict = judge(await canvasPicture(page), 400, 400, 30, { mirror: 'x' });
      assert.ok(verdict.ok, 'mirror=x: ' + verdict.line);
      await page.focus('#picture');
      await page.keyboard.press('u');
      s = await state(page);
      assert.match(s.address, /mirror=x&mirrorRule=ignore/);
      assert.match(s.hint, /^mirrored, rule ignored/);
      assert.equal(await page.$eval('#mirror-ignore', (e) => e.checked), true);
      verdict = judge(await canvasPicture(page), 400, 400, 30, { mirror: 'x', 'mirror-rule': 'ignore' });
      assert.ok(verdict.ok, 'the rule ignored: ' + verdict.line);
      await page.click('#mirror-x');
      s = await state(page);
      assert.doesNotMatch(s.address, /mirror=/);
      verdict = judge(await canvasPicture(page), 400, 400, 30, { 'mirror-rule': 'ignore' });
      assert.ok(verdict.ok, 'no mirror, the rule alone: ' + verdict.line);
      await page.focus('#picture');
      await page.keyboard.press('i');
      await page.keyboard.press('r');
      s = await state(page);
      assert.doesNotMatch(s.address, /mirror/);
      assert.equal(await page.$eval('#mirror-x', (e) => e.checked), false);
    });
  });
});

describe('a face turned inside out, and what the depth test hid', () => {
  // The right face flipped: culling now shows its outer side. Its checkbox,
  // key, hint, address and picture follow; r clears it.
  test('the flip parameter, checkboxes and keys 1 to 4 turn faces inside out', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30&flip=right');
      let s = await state(page);
      assert.equal(s.flip, 'right');
      assert.match(s.hint, /the right face is wound the other way: culling now shows its outer side/);
      let verdict = judge(await canvasPicture(page), 400, 400, 30, { flip: 'right' });
      assert.ok(verdict.ok, 'flip=right: ' + verdict.line);
      await page.click('#flip-top');
      await page.focus('#picture');
      await page.keyboard.press('4');
      await page.keyboard.press('3');
      s = await state(page);
      assert.equal(s.flip, 'top,front');
      assert.match(s.address, /flip=top%2Cfront|flip=top,front/);
      verdict = judge(await canvasPicture(page), 400, 400, 30, { flip: 'top,front' });
      assert.ok(verdict.ok, 'top and front flipped: ' + verdict.line);
      await page.click('#copy');
      const link = await page.$eval('#link', (e) => e.value);
      await withPage({}, async (copy) => {
        await copy.goto(link);
        await copy.waitForSelector('body.ready');
        assert.equal((await state(copy)).flip, 'top,front', 'the link lost the flips');
      });
      await page.focus('#picture');
      await page.keyboard.press('r');
      s = await state(page);
      assert.equal(s.flip, '');
      verdict = judge(await canvasPicture(page), 400, 400, 0);
      assert.ok(verdict.ok, 'after r: ' + verdict.line);
    });
  });

  // At 90 degrees the top rim's near edge runs behind the bottom face: the
  // hidden flag dots it; with the usual depth order it shows, and the dots go.
  test('the hidden flag and e draw what the depth test hid over the model\'s frame', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=90&hidden');
      let s = await state(page);
      assert.equal(s.layers, 'hidden');
      assert.match(s.hint, /dotted: what lost at the depth test/);
      const dotted = await canvasPicture(page);
      const verdict = judge(dotted, 400, 400, 90, { layers: 'hidden' });
      assert.ok(verdict.ok, 'hidden: ' + verdict.line);
      await page.focus('#picture');
      await page.keyboard.press('d');
      s = await state(page);
      assert.match(s.hint, /nothing is hidden here/);
      await page.keyboard.press('e');
      assert.equal((await state(page)).layers, '');
      await page.keyboard.press('d');
      await page.keyboard.press('d');
      assert.ok(!fs.readFileSync(await canvasPicture(page)).equals(fs.readFileSync(dotted)), 'e drew nothing');
    });
  });
});

describe('in words, and a picture to keep', () => {
  test('the words under the picture and the canvas\'s name say what it shows while paused; over 30 s of turning ' +
    'the live regions say nothing, and a key is said at once', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30');
      const words = () => page.evaluate(() => ({
        text: document.getElementById('description').textContent,
        name: document.getElementById('picture').getAttribute('aria-label'),
        live: document.getElementById('description').closest('[aria-live], [role=status]'),
        said: document.getElementById('said').textContent,
      }));
      let w = await words();
      assert.equal(w.live, null, 'the words are in a live region');
      assert.match(w.text, /^Drawn: the inner sides of the top and right faces\. Culled, as they show you their back sides: the outer sides of the bottom and front faces\./);
      assert.equal(w.name, w.text);
      await page.focus('#picture');
      await page.keyboard.press('c');
      await page.keyboard.press('c');
      w = await words();
      assert.match(w.text, /Nothing is culled: culling is off\./);
      assert.equal(w.name, w.text);
      assert.equal(w.said, 'culling none. culling off: outer faces show; depth decides overlaps');
      // Turning for 30 s by the page's clock (run 15 times as fast, so that
      // the test takes 2 s): no live region changes.
      await page.keyboard.press('r');
      await page.keyboard.press(' ');
      await fasterClock(page, 15);
      await countLiveChanges(page);
      const began = await page.evaluate(() => performance.now());
      const angles = new Set();
      for (let i = 0; i < 20; ++i) {
        angles.add((await state(page)).angle);
        await sleep(100);
      }
      const turned = await page.evaluate(() => performance.now()) - began;
      assert.ok(turned >= 30000, 'only ' + turned + ' ms of the page\'s clock passed');
      assert.ok(angles.size >= 10, 'it hardly turned: ' + [...angles].join(', '));
      assert.deepEqual(await liveChanges(page), [], 'the live regions changed while it turned');
      assert.match((await words()).text, /^The box turns at 30°\/s: pause it/);
      // Describe: the words of that moment, said.
      await page.click('#describe');
      w = await words();
      assert.match(w.text, /^At \d+(\.\d+)?°: (Drawn|Nothing)/);
      assert.equal(w.said, w.text.replace(/^At [^:]*: /, ''));
      // A key the student pressed is said at once, once.
      await page.focus('#picture');
      await page.keyboard.press('c');
      const said = await liveChanges(page);
      assert.equal(said.length, 2, said.join(' | '));
      assert.match(said[1], /^said: culling front\. culling front: only outer sides/);
    });
  });

  test('Save picture writes the canvas as a PNG named after its state', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      const folder = await downloadFolder(page);
      await load(page, 'paused&angle=150&culling=none');
      const save = async (name) => {
        await page.click('#save');
        const file = path.join(folder, name);
        // Firefox puts an empty file under the name at once and fills it
        // later: the file is there when it ends with the PNG's last chunk.
        const pngEnd = Buffer.from([0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]); // IEND and its CRC
        const saved = () => fs.existsSync(file) && fs.readFileSync(file).subarray(-8).equals(pngEnd);
        await waitUntil('a whole ' + name + ' (the folder holds: ' + fs.readdirSync(folder).join(', ') + ')', saved,
          60);
        return file;
      };
      // The pixels of a saved file against the canvas's own, in the page.
      const sameAsCanvas = (file) => page.evaluate(async (data) => {
        const image = new Image();
        image.src = 'data:image/png;base64,' + data;
        await image.decode();
        const read = (source) => {
          const c = document.createElement('canvas');
          c.width = image.width;
          c.height = image.height;
          const g = c.getContext('2d');
          g.drawImage(source, 0, 0);
          return g.getImageData(0, 0, c.width, c.height).data;
        };
        const a = read(image), b = read(document.getElementById('picture'));
        let differ = 0;
        for (let i = 0; i < a.length; ++i) {
          differ += a[i] !== b[i] ? 1 : 0;
        }
        return { differ, width: image.width, height: image.height };
      }, fs.readFileSync(file).toString('base64'));

      await page.focus('#picture');
      await page.keyboard.press('h');
      const plain = await save('quelvor-150deg-culling-none.png');
      const verdict = judge(plain, 400, 400, 150, { culling: 'none' });
      assert.ok(verdict.ok, 'the saved picture: ' + verdict.line);

      await page.click('#layer-normals');
      await page.click('#flip-right');
      const layers = await save('quelvor-150deg-culling-none-flip-right.png');
      const compared = await sameAsCanvas(layers);
      assert.deepEqual([compared.width, compared.height], [400, 400]);
      assert.equal(compared.differ, 0, 'the saved picture with the layers is not the canvas');

      await page.focus('#picture');
      await page.keyboard.press('h');
      fs.rmSync(layers);
      const withText = await save('quelvor-150deg-culling-none-flip-right.png');
      assert.ok((await sameAsCanvas(withText)).differ > 100, 'the text over the picture is not in the saved one');
    });
  });
});

describe('one picture in every engine', () => {
  // Run from the Firefox and the WebKit runs, which then start Chromium too:
  // a frame with every layer on is the same picture in both, but on edges
  // and the lines' own pixels (the number boxes' edges lie on whole pixels).
  const name = { firefox: 'Firefox', webkit: 'WebKit' }[ENGINE];
  test('a frame with every layer on is the same in Chromium and ' + (name || 'another engine'), {
    skip: ENGINE === 'chromium' && 'compared from the Firefox and WebKit runs, which start Chromium too' },
  async () => {
    const chromium = await launch({ engine: 'chromium' });
    try {
      const layers = 'normals,winding,outside,view-test,hidden';
      let compared = 0;
      // One page in each browser, loaded afresh for each frame.
      await withPage({ width: 400, height: 400 }, async (page) => {
        await withPage({ width: 400, height: 400 }, async (other) => {
          for (const projection of ['ortho', 'perspective']) {
            for (const angle of [30, 150, 250]) {
              const query = 'embed&paused&angle=' + angle + '&projection=' + projection + '&' +
                layers.replace(/,/g, '&');
              const shots = [];
              for (const p of [page, other]) {
                await load(p, query);
                shots.push(await screenshot(p));
              }
              const verdict = sameAcrossEngines(shots[0], shots[1], 400, 400, angle, { projection, layers });
              assert.ok(verdict.ok, projection + ' at ' + angle + ' deg, ' + name + ' against Chromium: ' +
                verdict.line);
              ++compared;
            }
          }
        }, chromium);
      }, browser);
      console.log('frames the same in Chromium and ' + name + ': ' + compared);
    } finally {
      await chromium.close();
    }
  });
});

describe('the clock', () => {
  test('it turns at 30 degrees a second by the clock', async () => {
    await withPage({}, async (page) => {
      await load(page, 'angle=10');
      // Read in an animation frame, after the page's own drew it: the angle
      // and the frame's time belong together, however far apart frames are.
      const read = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame((t) => resolve({
        angle: Number(document.getElementById('angle').value), t }))));
      const first = await read();
      await sleep(2000);
      const second = await read();
      const rate = (second.angle - first.angle) / ((second.t - first.t) / 1000);
      console.log('measured turning rate: ' + rate.toFixed(2) + ' deg/s over ' +
        ((second.t - first.t) / 1000).toFixed(2) + ' s');
      assert.ok(Math.abs(rate - 30) <= 30 * 0.15, 'turning at ' + rate + ' deg/s');
    });
  });

  test('while paused the page asks for no animation frames', { skip: ENGINE === 'webkit' &&
    'WebDriver (classic) cannot run a script before the page\'s own, which counting its frame requests needs' },
  async () => {
    await withPage({}, async (page) => {
      await page.evaluateOnNewDocument(() => {
        window.framesAsked = 0;
        const ask = window.requestAnimationFrame.bind(window);
        window.quelvorTestAsk = ask; // for the test's own frames, not counted
        window.requestAnimationFrame = (f) => {
          window.framesAsked += 1;
          return ask(f);
        };
      });
      await load(page, 'paused&angle=30');
      await page.evaluate(() => { window.framesAsked = 0; }); // the frames load waited for were its own
      await page.focus('#picture');
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('c');
      await waitUntil('the right arrow\'s step to 30.25', async () => (await state(page)).angle === 30.25);
      await framesPass(page, 30);
      assert.equal(await page.evaluate(() => window.framesAsked), 0);
      await page.keyboard.press(' ');
      await waitUntil('a frame asked for after space', () => page.evaluate(() => window.framesAsked > 0));
    });
  });

  test('a browser that prefers reduced motion starts paused', async () => {
    // Chromium emulates the preference over the DevTools protocol; Firefox
    // and WebKit, which have none, get a browser of their own started with it.
    const check = (inBrowser) => withPage({}, async (page) => {
      if (inBrowser === browser) {
        await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
      }
      await load(page, 'angle=45');
      await framesPass(page);
      const s = await state(page);
      assert.equal(s.paused, true);
      assert.equal(s.angle, 45);
    }, inBrowser);
    await (ENGINE === 'chromium' ? check(browser) : withOwnBrowser({ reducedMotion: true }, check));
  });
});

describe('your own model', () => {
  const models = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../docs/models');
  const WINDING = process.env.QUELVOR_WINDING;

  // What quelvor-winding prints of a file, its folder left out of the names.
  function windingLines(file) {
    let out;
    try {
      out = execFileSync(WINDING, [file], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    } catch (e) {
      out = String(e.stdout) + String(e.stderr);
    }
    return out.trim().split('\n').map((l) => l.split(path.dirname(file) + '/').join(''));
  }

  // With QUELVOR_SCREENSHOTS set, the page with its report, drawn as a
  // student's own program would draw the model (the nearer fragment
  // winning), is kept there for the docs.
  async function keepScreenshot(page, name) {
    if (!process.env.QUELVOR_SCREENSHOTS) {
      return;
    }
    await page.select('#setting-depth', 'usual');
    await page.setViewport({ width: 900, height: 1000 });
    await page.evaluate(() => window.scrollTo(0, 0));
    await framesShown(page);
    await page.screenshot({ path: path.join(process.env.QUELVOR_SCREENSHOTS, name) });
    await page.setViewport({ width: 900, height: 700 });
    await page.select('#setting-depth', 'reversed');
  }

  // Model files given to "Open a model", and the wait for the report on
  // the one named `title`.
  const openModel = async (page, title, ...files) => {
    await chooseFiles(page, '#model-file', ...files);
    await waitUntil('the report on ' + title, async () => (await report(page)).title === title);
  };

  // The report as the page shows it.
  const report = (page) => page.evaluate(() => {
    const texts = (id) => Array.from(document.querySelectorAll('#' + id + ' li')).map((e) => e.textContent);
    return {
      shown: !document.getElementById('report').hidden,
      title: document.getElementById('report-title').textContent,
      summary: document.getElementById('report-summary').textContent,
      errors: texts('report-errors'),
      warnings: texts('report-warnings'),
      parts: texts('report-parts'),
      turn: Array.from(document.querySelectorAll('#report-turn button')).map((b) => Number(b.dataset.line)),
      sample: document.getElementById('model-sample').value,
      overlay: document.getElementById('overlay').textContent,
      address: location.search,
      download: !document.getElementById('download-fixed').disabled,
      messages: document.getElementById('messages').textContent,
    };
  });

  test('a sample from the address and the menu: the box read from OBJ is the box\'s picture, and the report ' +
    'names the faces to turn as quelvor-winding does; picking one outlines it', async () => {
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30&model=box');
      let r = await report(page);
      assert.equal(r.title, 'box.obj');
      assert.equal(r.summary, windingLines(path.join(models, 'box.obj')).at(-1));
      assert.match(r.overlay, /model: box\.obj/);
      assert.match(r.address, /model=box/);
      const verdict = judge(await canvasPicture(page), 400, 400, 30);
      assert.ok(verdict.ok, 'the box read from box.obj: ' + verdict.line);

      await page.select('#model-sample', await page.$eval('#model-sample',
        (e) => Array.from(e.options).find((o) => o.textContent.startsWith('cube-split-wrong')).value));
      await framesShown(page);
      r = await report(page);
      const tool = windingLines(path.join(models, 'cube-split-wrong.obj'));
      assert.equal(r.title, 'cube-split-wrong.obj');
      assert.equal(r.summary, tool.at(-1));
      const toolTurn = tool.map((l) => l.match(/^cube-split-wrong\.obj:(\d+): error: face \d+ is wound against/))
        .filter(Boolean).map((m) => Number(m[1]));
      assert.deepEqual(r.turn, toolTurn);
      assert.deepEqual(r.parts, ['Part 1: 12 faces, closed, 6 to turn']);
      assert.match(r.address, /model=cube-split-wrong/);

      // A line picked: its face outlined in white over the faces wound wrong.
      const white = [255, 255, 255];
      assert.equal(await pixelsOfColour(page, white), 0, 'white before any face is picked');
      // (Scrolled to the middle first: WebKit's driver misses a button on the
      // window's bottom edge, where its own scrolling leaves it.)
      await page.$eval('#report-turn button', (e) => e.scrollIntoView({ block: 'center' }));
      await page.click('#report-turn button');
      await framesShown(page);
      assert.ok(await pixelsOfColour(page, white) > 40, 'the picked face is not outlined');
      await keepScreenshot(page, 'web-model.png');
      assert.ok((await state(page)).layers === '' && await page.$eval('#layer-wound-wrong', (e) => e.checked),
        'picking a face did not show the faces wound wrong');
      assert.deepEqual(await axeViolations(page), [], 'axe-core, WCAG 2.2 AA, with a model and its report');
      // The lines to pick are targets of at least 24 x 24 pixels, apart.
      const lines = await page.evaluate(() => Array.from(document.querySelectorAll('#report-turn button'))
        .map((b) => b.getBoundingClientRect()).map((r) => [r.top, r.bottom, r.height]));
      for (let i = 0; i < lines.length; ++i) {
        assert.ok(lines[i][2] >= 24, 'a line\'s button is ' + lines[i][2] + ' px high');
        assert.ok(i === 0 || lines[i][0] > lines[i - 1][1], 'two lines\' buttons touch');
      }
      // m: the box again, and the model back.
      await page.focus('#picture');
      await page.keyboard.press('m');
      await framesShown(page);
      const box = judge(await canvasPicture(page), 400, 400, 30, { layers: 'wound-wrong' });
      assert.ok(box.ok, 'm did not bring the box back: ' + box.line);
      assert.equal((await report(page)).sample, '');
    });
  });

  test('over a model the layers\' keys draw their marks and name them in the hint, the words count its faces, ' +
    'and Save picture keeps it', async () => {
    const file = path.join(models, 'cube-split-wrong.obj');
    await withPage({ width: 700, height: 800 }, async (page) => {
      const folder = await downloadFolder(page);
      await load(page, 'paused&angle=30&model=cube-split-wrong');
      const words = await page.$eval('#description', (e) => e.textContent);
      assert.match(words, /^The model cube-split-wrong\.obj, 12 faces: /);
      assert.match(words, /6 faces are wound against their neighbours/);
      let previous = fs.readFileSync(await canvasPicture(page));
      // Each key adds its layer; the hint names the newest (each outranks
      // the one before). The hidden parts show the box only, and the
      // view-direction test is never wrong in the orthographic view: those
      // two leave the picture as it was.
      const keys = [['n', 'normals', /^n: each face's front normal; culled faces dashed$/, true],
        ['o', 'outside', /^o: the model from outside, drawn faces filled, culled ones outlined$/, true],
        ['w', 'winding', /^w: corners numbered in the order written; the arrow turns the way they run$/, true],
        ['e', 'hidden', /^e shows the box only/, false],
        ['v', 'view-test', /^ortho: the view-direction test is always right here$/, false],
        ['x', 'wound-wrong', /^x: 6 faces wound wrong \(lines \d+, \d+, \d+, \.\.\.\), 3 culled now$/, true]];
      const layers = [];
      await page.focus('#picture');
      for (const [key, layer, hint, changes] of keys) {
        await page.keyboard.press(key);
        await framesShown(page);
        layers.push(layer);
        assert.match((await state(page)).hint, hint, 'after ' + key);
        const picture = await canvasPicture(page);
        const verdict = judge(picture, 400, 400, 30, { layers: layers.join(','), model: file });
        assert.ok(verdict.ok, layers.join(',') + ': ' + verdict.line);
        const now = fs.readFileSync(picture);
        assert.equal(!now.equals(previous), changes, key + (changes ? ' did not change' : ' changed') + ' the picture');
        previous = now;
      }
      // Saved without the text over it: the model's frame with its layers.
      await page.keyboard.press('h');
      await page.click('#save');
      const saved = path.join(folder, 'quelvor-30deg-model-cube-split-wrong.png');
      const pngEnd = Buffer.from([0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82]); // IEND and its CRC
      await waitUntil('a whole ' + path.basename(saved) + ' (the folder holds: ' + fs.readdirSync(folder).join(', ') +
        ')', () => fs.existsSync(saved) && fs.readFileSync(saved).subarray(-8).equals(pngEnd), 60);
      const verdict = judge(saved, 400, 400, 30, { layers: layers.join(','), model: file });
      assert.ok(verdict.ok, 'the saved picture: ' + verdict.line);
    });
  });

  test('a file of your own through Open a model and dropped onto the picture (in embed mode too); ' +
    'Download fixed model writes what quelvor-winding --fix writes', async () => {
    const own = path.join(fs.mkdtempSync(path.join(scratch, 'own-')), 'my cube.obj');
    fs.copyFileSync(path.join(models, 'cube-split-wrong.obj'), own);
    const fixedByTool = path.join(path.dirname(own), 'by-tool.obj');
    try {
      execFileSync(WINDING, [own, '--fix', fixedByTool], { stdio: 'ignore' });
    } catch (e) {
      assert.equal(e.status, 1, 'quelvor-winding --fix failed');
    }
    await withPage({ width: 900, height: 700 }, async (page) => {
      const folder = await downloadFolder(page);
      await load(page, 'paused&angle=30');
      await openModel(page, 'my cube.obj', own);
      await framesShown(page);
      let r = await report(page);
      assert.equal(r.summary, windingLines(own).at(-1));
      assert.equal(r.turn.length, 6);
      assert.ok(!/model=/.test(r.address), 'a file of the student\'s own went into the address: ' + r.address);
      assert.equal(r.sample, 'own');
      await page.click('#copy');
      assert.ok(!(await page.$eval('#link-note', (e) => e.hidden)), 'Copy link did not say the model stays out');

      await page.click('#download-fixed');
      const file = path.join(folder, 'my cube-fixed.obj');
      const expected = fs.readFileSync(fixedByTool);
      await waitUntil('my cube-fixed.obj, whole (the folder holds: ' + fs.readdirSync(folder).join(', ') + ')',
        () => fs.existsSync(file) && fs.statSync(file).size === expected.length, 60);
      assert.ok(fs.readFileSync(file).equals(expected), 'the fixed model is not what quelvor-winding --fix wrote');
      // The fixed file opened again: nothing left to turn.
      await openModel(page, 'my cube-fixed.obj', file);
      r = await report(page);
      assert.equal(r.summary, 'my cube-fixed.obj: 12 faces, 1 part (closed), no face to turn');
      assert.deepEqual(r.turn, []);
      await keepScreenshot(page, 'web-model-fixed.png');

      // A part wound inward as a whole is named so, not as faces wound
      // against their neighbours (none of them is).
      const welded = path.resolve(models, '../../tests/models/two-cubes-welded.obj');
      await openModel(page, 'two-cubes-welded.obj', welded);
      r = await report(page);
      assert.equal(r.summary, windingLines(welded).at(-1));
      assert.deepEqual(r.parts, ['Part 1: 6 faces, closed',
        'Part 2: 6 faces, closed, wound inward as a whole: every face to turn']);
      assert.equal(await page.$eval('#report-turn-intro', (e) => e.textContent),
        'The 6 faces to turn, by their lines in the file (pick one to outline it):');

      // Dropped: the box read from OBJ, with its materials, in embed mode.
      await load(page, 'embed&paused&angle=150');
      await dropFiles(page, '#picture', [
        { name: 'box.obj', bytes: fs.readFileSync(path.join(models, 'box.obj')) },
        { name: 'box.mtl', bytes: fs.readFileSync(path.join(models, 'box.mtl')) }]);
      await waitUntil('the dropped box.obj', async () => (await report(page)).title === 'box.obj');
      await framesShown(page);
      r = await report(page);
      assert.match(r.overlay, /model: box\.obj/);
      const verdict = judge(await screenshot(page), 900, 700, 150);
      assert.ok(verdict.ok, 'the dropped box.obj in embed mode: ' + verdict.line);
    });
  });

  // A cube whose faces take their colours from two libraries, named on one
  // mtllib line.
  const cube = 'mtllib a.mtl b.mtl\nv -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\n' +
    'v -1 1 1\nusemtl red\nf 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nusemtl blue\nf 3 4 8 7\nf 2 3 7 6\nf 4 1 5 8\n';
  const libraries = { 'a.mtl': 'newmtl red\nKd 1 0 0\n', 'b.mtl': 'newmtl blue\nKd 0 0 1\n' };

  test('every .mtl chosen with a model is offered by its name; two models at once are refused, naming both; ' +
    'the last choice wins; a message of an earlier opening goes; a file too large is refused up front', async () => {
    const folder = fs.mkdtempSync(path.join(scratch, 'two-libraries-'));
    fs.writeFileSync(path.join(folder, 'colours.obj'), cube);
    fs.writeFileSync(path.join(folder, 'a.mtl'), libraries['a.mtl']);
    const onlyA = windingLines(path.join(folder, 'colours.obj')); // b.mtl not beside it yet
    fs.writeFileSync(path.join(folder, 'b.mtl'), libraries['b.mtl']);
    const both = windingLines(path.join(folder, 'colours.obj'));
    assert.ok(onlyA.some((l) => /b\.mtl/.test(l)) && !both.some((l) => /warning/.test(l)), both.join('\n'));
    const file = (name) => ({ name, bytes: Buffer.from(name === 'colours.obj' ? cube : libraries[name]) });
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30');
      for (const [chosen, tool] of [[['a.mtl'], onlyA], [['a.mtl', 'b.mtl'], both]]) {
        await dropFiles(page, '#picture', [file('colours.obj'), ...chosen.map(file)]);
        await waitUntil('the report on colours.obj with ' + chosen.join(' and '), async () => {
          const r = await report(page);
          return r.title === 'colours.obj' && r.warnings.length === tool.length - 1;
        });
        const r = await report(page);
        assert.deepEqual([...r.warnings, r.summary], tool, 'with ' + chosen.join(' and '));
      }

      // Two models dropped together: neither opens, and both are named.
      await dropFiles(page, '#picture', [file('colours.obj'), { name: 'other.obj', bytes: Buffer.from(cube) }]);
      let r = await report(page);
      assert.match(r.messages, /One model at a time: colours\.obj and other\.obj came together/);
      assert.equal(r.title, 'colours.obj');

      // A large model, then at once a small one: the large one's bytes come
      // later, and give way. The small one's steps are shown as it opens,
      // and the message before it goes.
      await page.evaluate((small) => {
        window.titles = [];
        new MutationObserver(() => window.titles.push(document.getElementById('report-title').textContent))
          .observe(document.getElementById('report-title'), { childList: true });
        const lines = ['v 0 0 0', 'v 1 0 0', 'v 0 1 0'];
        for (let i = 0; i < 400000; ++i) {
          lines.push('f 1 2 3');
        }
        const drop = (files) => {
          const transfer = new DataTransfer();
          files.forEach((f) => transfer.items.add(f));
          document.getElementById('picture').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true,
            dataTransfer: transfer }));
        };
        drop([new File([lines.join('\n')], 'large.obj')]);
        drop([new File([small], 'small.obj')]);
      }, cube.replace('mtllib a.mtl b.mtl\n', ''));
      await waitUntil('small.obj opened', async () => (await report(page)).title === 'small.obj' &&
        !(await page.evaluate(() => document.body.classList.contains('busy'))));
      await framesPass(page, 20);
      r = await report(page);
      assert.equal(r.title, 'small.obj', 'an earlier choice took its place');
      assert.match(r.overlay, /model: small\.obj/);
      assert.equal(r.messages, '', 'the message of an earlier opening stayed');
      const titles = await page.evaluate(() => window.titles);
      assert.ok(titles.includes('Opening small.obj (0.0 MiB): reading it, step 1 of 3\u2026') &&
        titles.includes('Opening small.obj (0.0 MiB): finding the faces wound wrong, step 2 of 3\u2026'),
      titles.join(' | '));
      assert.ok(!titles.some((t) => /^Opening large\.obj.*step/.test(t)), 'large.obj was read: ' + titles.join(' | '));

      // Too large for the page: refused before it is read, naming the limit
      // and quelvor-winding.
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(64 * 1048576 + 1)], 'huge.obj'));
        document.getElementById('picture').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true,
          dataTransfer: transfer }));
      });
      r = await report(page);
      assert.equal(r.title, 'huge.obj: not opened');
      assert.deepEqual(r.errors, ['huge.obj is 64.1 MiB: this page opens models of up to 64 MiB and 2,000,000 ' +
        'faces. quelvor-winding checks and fixes a model of any size: quelvor-winding huge.obj --fix fixed.obj']);
      assert.equal(r.summary, 'The model before it is still shown.');
      assert.match(r.overlay, /model: small\.obj/);
      // Within the size but with too many faces: counted, and refused
      // before the engine reads it.
      await page.evaluate(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['v 0 0 0\nv 1 0 0\nv 0 1 0\n', 'f 1 2 3\n'.repeat(2000001)], 'many.obj'));
        document.getElementById('picture').dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true,
          dataTransfer: transfer }));
      });
      await waitUntil('many.obj refused', async () => (await report(page)).title === 'many.obj: not opened');
      r = await report(page);
      assert.deepEqual(r.errors, ['many.obj has 2,000,001 faces: this page opens models of up to 64 MiB and ' +
        '2,000,000 faces. quelvor-winding checks and fixes a model of any size: quelvor-winding many.obj --fix ' +
        'fixed.obj']);
      assert.match(r.overlay, /model: small\.obj/);
    });
  });

  // An STL's facets as an OBJ of the same triangles in the same order,
  // for the model of the picture, which reads OBJ; and the same facets as
  // binary STL.
  function stlFacets(text) {
    return text.split('facet normal').slice(1).map((f) => f.split('\n').filter((l) => /^\s*vertex /.test(l))
      .map((l) => l.trim().split(/\s+/).slice(1).map(Number)));
  }
  function asObj(facets) {
    return facets.map((f) => f.map((v) => 'v ' + v.join(' ')).join('\n')).join('\n') + '\n' +
      facets.map((f, i) => 'f ' + (3 * i + 1) + ' ' + (3 * i + 2) + ' ' + (3 * i + 3)).join('\n') + '\n';
  }
  function asBinaryStl(facets) {
    const out = Buffer.alloc(84 + 50 * facets.length);
    out.write('solid binary, though its header begins so', 0, 'latin1');
    out.writeUInt32LE(facets.length, 80);
    facets.forEach((f, i) => f.flat().forEach((x, k) => out.writeFloatLE(x, 84 + 50 * i + 12 + 4 * k)));
    return out;
  }

  test('an STL file, as text and binary, and the STL sample: the report names its facets as quelvor-winding ' +
    'does, the picture is its model\'s, and Download fixed model writes what quelvor-winding --fix writes',
  async () => {
    const folderOwn = fs.mkdtempSync(path.join(scratch, 'stl-'));
    const text = fs.readFileSync(path.join(models, 'torus-normals.stl'), 'utf8');
    const facets = stlFacets(text);
    const objFile = path.join(folderOwn, 'as-obj.obj');
    fs.writeFileSync(objFile, asObj(facets));
    const binary = path.join(folderOwn, 'Ring.STL');
    fs.writeFileSync(binary, asBinaryStl(facets));
    const fixedByTool = path.join(folderOwn, 'by-tool.stl');
    try {
      execFileSync(WINDING, [binary, '--fix', fixedByTool], { stdio: 'ignore' });
    } catch (e) {
      assert.equal(e.status, 1, 'quelvor-winding --fix failed');
    }
    await withPage({ width: 900, height: 700 }, async (page) => {
      const folder = await downloadFolder(page);
      // The sample, from the address: its facets by their lines, to pick.
      await load(page, 'paused&angle=30&model=torus-normals');
      let r = await report(page);
      const tool = windingLines(path.join(models, 'torus-normals.stl'));
      assert.equal(r.title, 'torus-normals.stl');
      assert.equal(r.summary, tool.at(-1));
      assert.deepEqual(r.warnings, tool.filter((l) => /: warning: /.test(l)));
      const toolTurn = tool.map((l) => l.match(/^torus-normals\.stl:(\d+): error: facet \d+ is wound against/))
        .filter(Boolean).map((m) => Number(m[1]));
      assert.ok(toolTurn.length > 0, 'the tool turns nothing in the sample');
      assert.deepEqual(r.turn, toolTurn);
      assert.match(await page.$eval('#report-turn-intro', (e) => e.textContent),
        /^The \d+ faces to turn \(pick one to outline it\):$/);
      assert.match(await page.$eval('#report-turn button', (e) => e.textContent), /^facet \d+$/);
      let verdict = judge(await canvasPicture(page), 400, 400, 30, { model: objFile });
      assert.ok(verdict.ok, 'the STL sample: ' + verdict.line);

      // Binary (its header begins with "solid"), chosen: no lines, so its
      // facets are named, not picked; the same picture.
      await openModel(page, 'Ring.STL', binary);
      await framesShown(page);
      r = await report(page);
      const toolBinary = windingLines(binary);
      assert.equal(r.summary, toolBinary.at(-1));
      assert.deepEqual(r.turn, []);
      const named = await page.evaluate(() => Array.from(document.querySelectorAll('#report-turn li'),
        (e) => e.textContent));
      assert.deepEqual(named, toolBinary.map((l) => l.match(/^Ring\.STL: error: (facet \d+) is wound against/))
        .filter(Boolean).map((m) => m[1]));
      assert.equal(await page.$eval('#report-turn-intro', (e) => e.textContent),
        'The ' + named.length + ' faces to turn:');
      verdict = judge(await canvasPicture(page), 400, 400, 30, { model: objFile });
      assert.ok(verdict.ok, 'the binary STL: ' + verdict.line);

      await page.click('#download-fixed');
      const file = path.join(folder, 'Ring-fixed.stl');
      const expected = fs.readFileSync(fixedByTool);
      await waitUntil('Ring-fixed.stl, whole (the folder holds: ' + fs.readdirSync(folder).join(', ') + ')',
        () => fs.existsSync(file) && fs.statSync(file).size === expected.length, 60);
      assert.ok(fs.readFileSync(file).equals(expected), 'the fixed STL is not what quelvor-winding --fix wrote');

      // Dropped, truncated: refused as the tool refuses it, the model before it kept.
      const cut = path.join(folderOwn, 'cut.stl');
      fs.writeFileSync(cut, asBinaryStl(facets).subarray(0, 300));
      await dropFiles(page, '#picture', [{ name: 'cut.stl', bytes: fs.readFileSync(cut) }]);
      await waitUntil('the report on cut.stl', async () => (await report(page)).title === 'cut.stl: not opened');
      r = await report(page);
      assert.deepEqual(r.errors, windingLines(cut));
      assert.equal(r.summary, 'The model before it is still shown.');
    });
  });

  // The same facets as a glTF scene: one mesh of one indexed primitive
  // (16-bit indices), three vertices of its own for each triangle, each in
  // the colour of the triangle's number in the polygon model's palette
  // (COLOR_0, linear: the page shows it in sRGB), as a .glb (its buffer in
  // the BIN chunk) or as a .gltf whose buffer is the file `uri` names.
  const palette = [[230, 159, 0], [86, 180, 233], [0, 158, 115], [240, 228, 66], [0, 114, 178], [213, 94, 0],
    [204, 121, 167], [191, 191, 191]];
  const linear = (c) => c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4;
  function asGltf(facets, uri) {
    const n = 3 * facets.length;
    const bin = Buffer.alloc(24 * n + 2 * n + (n % 2 ? 2 : 0));
    facets.flat().forEach((v, i) => v.forEach((x, k) => bin.writeFloatLE(x, 12 * i + 4 * k)));
    facets.forEach((f, t) => [0, 1, 2].forEach((c) => palette[t % palette.length].forEach((x, k) =>
      bin.writeFloatLE(linear(x), 12 * n + 12 * (3 * t + c) + 4 * k))));
    for (let i = 0; i < n; ++i) {
      bin.writeUInt16LE(i, 24 * n + 2 * i);
    }
    const corners = facets.flat().map((v) => v.map(Math.fround));
    const json = JSON.stringify({
      asset: { version: '2.0' },
      scenes: [{ nodes: [0] }],
      nodes: [{ mesh: 0 }],
      meshes: [{ primitives: [{ attributes: { POSITION: 0, COLOR_0: 1 }, indices: 2 }] }],
      accessors: [
        { bufferView: 0, componentType: 5126, count: n, type: 'VEC3',
          min: [0, 1, 2].map((k) => Math.min(...corners.map((v) => v[k]))),
          max: [0, 1, 2].map((k) => Math.max(...corners.map((v) => v[k]))) },
        { bufferView: 1, componentType: 5126, count: n, type: 'VEC3' },
        { bufferView: 2, componentType: 5123, count: n, type: 'SCALAR' }],
      bufferViews: [
        { buffer: 0, byteOffset: 0, byteLength: 12 * n },
        { buffer: 0, byteOffset: 12 * n, byteLength: 12 * n },
        { buffer: 0, byteOffset: 24 * n, byteLength: 2 * n }],
      buffers: [uri === undefined ? { byteLength: bin.length } : { byteLength: bin.length, uri }],
    }, null, 1) + '\n';
    if (uri !== undefined) {
      return { gltf: Buffer.from(json), bin };
    }
    const text = Buffer.concat([Buffer.from(json), Buffer.alloc((4 - json.length % 4) % 4, ' ')]);
    const glb = Buffer.alloc(12 + 8 + text.length + 8 + bin.length);
    glb.write('glTF', 0, 'latin1');
    glb.writeUInt32LE(2, 4);
    glb.writeUInt32LE(glb.length, 8);
    glb.writeUInt32LE(text.length, 12);
    glb.write('JSON', 16, 'latin1');
    text.copy(glb, 20);
    glb.writeUInt32LE(bin.length, 20 + text.length);
    glb.write('BIN\0', 24 + text.length, 'latin1');
    bin.copy(glb, 28 + text.length);
    return { glb };
  }

  test('a .glb, and a .gltf with its .bin chosen or dropped with it: the report names its triangles as ' +
    'quelvor-winding does, the picture is its model\'s, Download fixed model writes what quelvor-winding --fix ' +
    'writes, and a buffer climbing out with .., absolute or missing is refused as quelvor-winding refuses it',
  async () => {
    const own = fs.mkdtempSync(path.join(scratch, 'gltf-'));
    const facets = stlFacets(fs.readFileSync(path.join(models, 'torus-normals.stl'), 'utf8'));
    const objFile = path.join(own, 'as-obj.obj');
    fs.writeFileSync(objFile, asObj(facets));
    const glbFile = path.join(own, 'Ring.glb');
    fs.writeFileSync(glbFile, asGltf(facets).glb);
    const { gltf, bin } = asGltf(facets, 'ring.bin');
    const gltfFile = path.join(own, 'ring.gltf');
    fs.writeFileSync(gltfFile, gltf);
    fs.writeFileSync(path.join(own, 'ring.bin'), bin);
    const fixedByTool = (file, out) => {
      try {
        execFileSync(WINDING, [file, '--fix', path.join(own, out)], { stdio: 'ignore' });
      } catch (e) {
        assert.equal(e.status, 1, 'quelvor-winding --fix failed on ' + file);
      }
    };
    const tools = fs.mkdtempSync(path.join(own, 'tool-'));
    fixedByTool(glbFile, path.basename(tools) + '/Ring-fixed.glb');
    fixedByTool(gltfFile, path.basename(tools) + '/ring-fixed.gltf');
    const expected = {
      'Ring-fixed.glb': fs.readFileSync(path.join(tools, 'Ring-fixed.glb')),
      'ring-fixed.gltf': fs.readFileSync(path.join(tools, 'ring-fixed.gltf')),
      'ring-fixed.bin': fs.readFileSync(path.join(tools, 'ring-fixed.bin')),
    };
    // The triangles to turn as the tool names them, in its order.
    const toTurn = (lines, name) => lines.map((l) => l.match(new RegExp('^' + name.replace('.', '\\.') +
      '(?::\\d+)?: error: (mesh \\d+ primitive \\d+ triangle \\d+) is wound against'))).filter(Boolean)
      .map((m) => m[1]);
    const named = (page) => page.evaluate(() => Array.from(document.querySelectorAll('#report-turn li'),
      (e) => e.textContent));

    await withPage({ width: 900, height: 700 }, async (page) => {
      const folder = await downloadFolder(page);
      await load(page, 'paused&angle=30');
      // The .glb, chosen.
      await openModel(page, 'Ring.glb', glbFile);
      await framesShown(page);
      let r = await report(page);
      const toolGlb = windingLines(glbFile);
      assert.equal(r.summary, toolGlb.at(-1));
      assert.deepEqual(r.errors, []);
      assert.deepEqual(r.warnings, toolGlb.filter((l) => /: warning: /.test(l)));
      assert.deepEqual(r.turn, [], 'a glTF model\'s triangles are named, not picked by line');
      const turnGlb = toTurn(toolGlb, 'Ring.glb');
      assert.equal(turnGlb.length, 10, 'the tool does not turn the ten facets the STL sample turns');
      assert.deepEqual(await named(page), turnGlb);
      assert.equal(await page.$eval('#report-turn-intro', (e) => e.textContent), 'The 10 faces to turn:');
      assert.match(r.overlay, /model: Ring\.glb/);
      let verdict = judge(await canvasPicture(page), 400, 400, 30, { model: objFile });
      assert.ok(verdict.ok, 'the .glb: ' + verdict.line);
      await page.click('#download-fixed');
      await waitUntil('Ring-fixed.glb, whole', () => fs.existsSync(path.join(folder, 'Ring-fixed.glb')) &&
        fs.statSync(path.join(folder, 'Ring-fixed.glb')).size === expected['Ring-fixed.glb'].length, 60);
      assert.ok(fs.readFileSync(path.join(folder, 'Ring-fixed.glb')).equals(expected['Ring-fixed.glb']),
        'the fixed .glb is not what quelvor-winding --fix wrote');

      // The .gltf dropped with its .bin (and a file it does not name): the
      // same triangles, by the JSON's line, and the same picture.
      await dropFiles(page, '#picture', [{ name: 'ring.gltf', bytes: gltf }, { name: 'ring.bin', bytes: bin },
        { name: 'notes.txt', bytes: Buffer.from('not a buffer\n') }]);
      await waitUntil('the report on ring.gltf', async () => (await report(page)).title === 'ring.gltf');
      await framesShown(page);
      r = await report(page);
      const toolGltf = windingLines(gltfFile);
      assert.equal(r.summary, toolGltf.at(-1));
      assert.deepEqual(r.warnings, toolGltf.filter((l) => /: warning: /.test(l)));
      assert.deepEqual(r.turn, []);
      assert.deepEqual(await named(page), toTurn(toolGltf, 'ring.gltf'));
      assert.deepEqual(await named(page), turnGlb);
      assert.equal(await page.$eval('#report-note', (e) => e.textContent), 'The fixed model reads its buffer ' +
        'from ring-fixed.bin: download it too, and keep it beside the fixed model. Download ring-fixed.bin');
      verdict = judge(await canvasPicture(page), 400, 400, 30, { model: objFile });
      assert.ok(verdict.ok, 'the .gltf: ' + verdict.line);
      for (const [name, button] of [['ring-fixed.gltf', '#download-fixed'], ['ring-fixed.bin', '.download-beside']]) {
        await page.click(button);
        const file = path.join(folder, name);
        await waitUntil(name + ', whole (the folder holds: ' + fs.readdirSync(folder).join(', ') + ')',
          () => fs.existsSync(file) && fs.statSync(file).size === expected[name].length, 60);
        assert.ok(fs.readFileSync(file).equals(expected[name]), name + ' is not what quelvor-winding --fix wrote');
      }

      // Chosen with its buffer under a folder of its uri: found by its name.
      const below = fs.mkdtempSync(path.join(own, 'below-'));
      fs.mkdirSync(path.join(below, 'buffers'));
      fs.writeFileSync(path.join(below, 'buffers', 'ring.bin'), bin);
      fs.writeFileSync(path.join(below, 'deep.gltf'), asGltf(facets, 'buffers/ring.bin').gltf);
      await openModel(page, 'deep.gltf', path.join(below, 'deep.gltf'), path.join(below, 'buffers', 'ring.bin'));
      r = await report(page);
      assert.equal(r.summary, windingLines(path.join(below, 'deep.gltf')).at(-1));

      // Refused as the tool refuses them, each with ring.bin beside it (and
      // given with it), the model before them kept.
      for (const [name, uri] of [['climbs.gltf', '../ring.bin'], ['absolute.gltf', '/srv/models/ring.bin'],
        ['alone.gltf', 'ring.bin']]) {
        const file = path.join(own, name);
        fs.writeFileSync(file, asGltf(facets, uri).gltf);
        const given = [{ name, bytes: fs.readFileSync(file) }];
        if (name !== 'alone.gltf') {
          given.push({ name: 'ring.bin', bytes: bin });
        }
        const alone = fs.mkdtempSync(path.join(own, 'alone-'));
        const judged = name === 'alone.gltf' ? path.join(alone, name) : file;
        fs.copyFileSync(file, judged);
        await dropFiles(page, '#picture', given);
        await waitUntil('the report on ' + name, async () => (await report(page)).title === name + ': not opened');
        r = await report(page);
        const tool = windingLines(judged);
        assert.match(tool.join('\n'), /buffer 0/, 'the tool did not refuse ' + name + ': ' + tool.join(' | '));
        assert.deepEqual(r.errors, tool);
        assert.equal(r.summary, 'The model before it is still shown.');
        assert.match(r.overlay, /model: deep\.gltf/);
      }
      // Not a glTF file after all: refused in the tool's words.
      const cut = path.join(own, 'scene.glb');
      fs.writeFileSync(cut, 'glTF');
      await dropFiles(page, '#picture', [{ name: 'scene.glb', bytes: fs.readFileSync(cut) }]);
      await waitUntil('the report on scene.glb', async () => (await report(page)).title === 'scene.glb: not opened');
      assert.deepEqual((await report(page)).errors, windingLines(cut));
    });
  });

  test('a bad file: its errors on the page as quelvor-winding gives them, and the box kept', async () => {
    const bad = path.join(fs.mkdtempSync(path.join(scratch, 'bad-')), 'bad.obj');
    fs.writeFileSync(bad, 'v 0 0 0\nv 1 0 0\nf 1 2 3\nf 1 2\n');
    await withPage({ width: 900, height: 700 }, async (page) => {
      await load(page, 'paused&angle=30');
      await dropFiles(page, '#picture', [{ name: 'bad.obj', bytes: fs.readFileSync(bad) }]);
      await waitUntil('the report on bad.obj', async () => (await report(page)).shown);
      await framesShown(page);
      const r = await report(page);
      assert.equal(r.title, 'bad.obj: not opened');
      assert.deepEqual(r.errors, windingLines(bad));
      assert.equal(r.summary, 'The box is shown instead.');
      assert.ok(!r.download, 'a fixed model is offered for a file refused');
      const verdict = judge(await canvasPicture(page), 400, 400, 30);
      assert.ok(verdict.ok, 'the box was not kept: ' + verdict.line);

      // In embed mode the errors come as messages; an unknown sample too.
      await load(page, 'embed&paused&angle=30&model=teapot');
      await dropFiles(page, '#picture', [{ name: 'bad.obj', bytes: fs.readFileSync(bad) }]);
      await waitUntil('the messages on bad.obj', async () => (await report(page)).messages.includes('bad.obj:3'));
      const m = (await report(page)).messages;
      assert.ok(m.includes("model 'teapot' is not one of box, "), m);
      for (const line of windingLines(bad)) {
        assert.ok(m.includes(line), 'no message "' + line + '" in: ' + m);
      }
    });
  });
});

describe('bad input', () => {
  test('a bad value is named with the allowed ones and keeps the demo\'s setting', async () => {
    await withPage({ width: 400, height: 400 }, async (page) => {
      await load(page, 'embed&paused&angle=30&culling=sideways&depth=usual&rate=1000&paused=maybe&shading=SMOOTH' +
        '&projection=sideways&flip=left&mirror=y&mirrorRule=GLTF');
      const s = await state(page);
      for (const text of ["culling 'sideways' is not one of back, front, none",
        "rate '1000' is not a number from 1.875 to 480", "shading 'SMOOTH' is not one of flat, smooth",
        "projection 'sideways' is not one of ortho, perspective",
        "flip 'left' is not none or a list of top, bottom, front, right",
        "mirror 'y' is not one of none, x", "mirrorRule 'GLTF' is not one of gltf, ignore"]) {
        assert.ok(s.messages.includes(text), 'no message "' + text + '" in: ' + s.messages);
      }
      assert.equal(s.culling, 'back');
      assert.equal(s.projection, 'ortho');
      assert.equal(s.flip, '');
      assert.equal(s.depth, 'usual', 'a good value beside bad ones was lost');
      assert.equal(s.rate, 30);
      // An empty flip names the parameter too, and flips nothing.
      await load(page, 'embed&paused&angle=30&flip=');
      const t = await state(page);
      assert.ok(t.messages.includes("flip '' is not none or a list of top, bottom, front, right"), t.messages);
      assert.equal(t.flip, '');
    });
  });

  test('without WebGL 2 the page says what it needs', async () => {
    // WebKit: a browser started with WebGL off (WebDriver cannot run a
    // script before the page's own); the others: getContext answers null.
    const check = (inBrowser) => withPage({}, async (page) => {
      if (inBrowser === browser) {
        await page.evaluateOnNewDocument(() => {
          const get = HTMLCanvasElement.prototype.getContext;
          HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
            return kind === 'webgl2' ? null : get.call(this, kind, ...rest);
          };
        });
      }
      await load(page, '');
      const s = await page.$eval('#messages', (e) => e.textContent);
      assert.match(s, /needs WebGL 2/);
    }, inBrowser);
    await (ENGINE === 'webkit' ? withOwnBrowser({ webgl: false }, check) : check(browser));
  });
});

describe('where the page runs', () => {
  let server;
  let origin;
  // The policy the page carries in its head, which a course site's server
  // may send as its own: served with it here, as a header too.
  const html = fs.readFileSync(PAGE);
  const policy = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/.exec(html.toString())[1];
  before(async () => {
    server = http.createServer((request, response) => {
      if (request.url.startsWith('/frame.html')) {
        response.writeHead(200, { 'Content-Type': 'text/html' });
        response.end('<!doctype html><title>a course page</title><p>The box:</p>' +
          '<iframe id="demo" src="/quelvor.html?embed&paused&angle=150&culling=none" width="517" height="333" ' +
          'style="border:0;display:block" title="Quelvor"></iframe>');
      } else {
        response.writeHead(200, { 'Content-Type': 'text/html', 'Content-Security-Policy': policy });
        response.end(html);
      }
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    origin = 'http://127.0.0.1:' + server.address().port;
  });
  after(() => server.close());

  for (const where of ['file', 'server']) {
    test('from ' + (where === 'file' ? 'disk (file://)' : 'a loopback web server, under the page\'s own ' +
      'Content-Security-Policy as a header: nothing evaluated from a string'), async () => {
      // No 'unsafe-eval', no 'unsafe-inline': the page's one script and its
      // style by their hashes, the script that one adds, and WebAssembly.
      assert.match(policy, /script-src 'sha256-[A-Za-z0-9+/=]{44}' 'strict-dynamic' 'wasm-unsafe-eval';/);
      assert.doesNotMatch(policy, /'unsafe-eval'|'unsafe-inline'/);
      await withPage({ width: 400, height: 400 }, async (page) => {
        await load(page, 'embed&paused&angle=90', where === 'file' ? PAGE_URL : origin + '/quelvor.html');
        const verdict = judge(await screenshot(page), 400, 400, 90);
        assert.ok(verdict.ok, verdict.line);
        if (where === 'file') {
          assert.deepEqual(await axeViolations(page), [], 'axe-core, WCAG 2.2 AA, in embed mode');
          // Its focus ring inside the window's edge, and a button to pause
          // shown while it turns (and while paused, with the focus in it).
          // The focus given by a click, as a student gives it (WebKit shows
          // no focus in a window the driver has not clicked into).
          await page.mouse.click(100, 100);
          const focused = await page.evaluate(() => {
            const style = getComputedStyle(document.getElementById('picture'));
            return { offset: parseFloat(style.outlineOffset), width: parseFloat(style.outlineWidth),
              button: document.getElementById('embed-pause').hidden, windowFocused: document.hasFocus(),
              text: document.getElementById('embed-pause').textContent };
          });
          // (WebKitGTK under the driver never counts its window as focused,
          // and then shows no focus ring at all: there, the ring is left out.)
          assert.ok(focused.windowFocused || ENGINE === 'webkit', 'the window has no focus');
          assert.ok(!focused.windowFocused || (focused.width >= 2 && focused.offset <= -focused.width),
            'the focus ring is outside the picture: ' + JSON.stringify(focused));
          assert.deepEqual([focused.button, focused.text], [false, 'Resume']);
          await page.click('#embed-pause');
          await waitUntil('the embed to turn after Resume', async () => !(await state(page)).paused);
          await page.evaluate(() => document.activeElement.blur());
          assert.equal(await page.$eval('#embed-pause', (e) => e.hidden), false, 'no Pause while it turns');
          // Half a second after the click on Resume, as a person's second
          // click comes: clicked again at once, at the same place, WebKitGTK
          // lost the second click now and then (in one run of eight here;
          // and in a run of the whole suite, still not paused 5 s later).
          await sleep(600);
          await page.click('#embed-pause');
          await waitUntil('the embed\'s Pause to pause it', async () => (await state(page)).paused, 5);
        }
      });
    });
  }

  test('inside an iframe', async () => {
    await withPage({}, async (page) => {
      await page.goto(origin + '/frame.html');
      const frame = await (await page.$('#demo')).contentFrame();
      await frame.waitForSelector('body.ready', { timeout: 15000 });
      await framesShown(frame);
      const file = path.join(scratch, 'iframe.png');
      // The page clipped to the frame's box (Firefox's screenshot of the
      // element itself lands a margin off).
      const box = await (await page.$('#demo')).boundingBox();
      await page.screenshot({ path: file, clip: box });
      const verdict = judge(file, 517, 333, 150, { culling: 'none' });
      assert.ok(verdict.ok, verdict.line);
      // Keys reach the embedded page once a click has put the focus in it,
      // as a student's click does.
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.keyboard.press('ArrowRight');
      assert.equal(await frame.$eval('#angle', (e) => Number(e.value)), 150.25);
    });
  });
});
