// The page's LZMA decoder (web/unlzma.js) against the page's packing
// (scripts/inline-page.py, Python's lzma): every kind of input gives back
// its bytes exactly, and bytes that are not a packed stream are refused.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');
const context = vm.createContext({});
vm.runInContext(fs.readFileSync(path.join(root, 'web/unlzma.js'), 'utf8'), context);
const unlzma = (bytes) => context.unlzma(new Uint8Array(bytes));

// Packed by inline-page.py's own packed(), or for each of `settings`
// (lc, lp, pb, as LZMA allows them) with those: one packed stream each.
function packedWith(data, settings) {
  const program = `
import lzma, runpy, sys
packer = runpy.run_path(sys.argv[1])['packed']
data = sys.stdin.buffer.read()
for lc, lp, pb in [tuple(int(x) for x in s.split(',')) for s in sys.argv[2:]]:
    f = [{'id': lzma.FILTER_LZMA1, 'preset': 6, 'lc': lc, 'lp': lp, 'pb': pb}]
    out = len(data).to_bytes(4, 'little') + bytes([(pb * 5 + lp) * 9 + lc]) + \\
        lzma.compress(data, format=lzma.FORMAT_RAW, filters=f)
    print(out.hex())
if len(sys.argv) == 2:
    print(packer(data).hex())
`;
  return execFileSync('python3', ['-c', program, path.join(root, 'scripts/inline-page.py'), ...settings],
    { input: data, maxBuffer: 1 << 27, encoding: 'utf8' }).trim().split('\n').map((h) => Buffer.from(h, 'hex'));
}
const packed = (data) => packedWith(data, [])[0];

// A text of words that repeat near and far, as a program's do.
function wordy(size) {
  const words = ['face', 'culled', 'front', 'back', 'winding', 'the', 'of', 'vertex', '0.5', '-1', '\n', ' '];
  let state = 1;
  let text = '';
  while (text.length < size) {
    state = (state * 1103515245 + 12345) >>> 0;
    text += words[state % words.length] + (state & 0x10000 ? ' ' : '');
  }
  return Buffer.from(text.slice(0, size));
}

const inputs = {
  'nothing': Buffer.alloc(0),
  'one byte': Buffer.from([0x7f]),
  'one byte many times': Buffer.alloc(100000, 0xab),
  'random bytes': crypto.randomBytes(70000),
  'words': wordy(200000),
  'a long repeat far back': Buffer.concat([crypto.randomBytes(3000), Buffer.alloc(40000, 1), crypto.randomBytes(3000)]),
};
inputs['random bytes, then repeated'] = Buffer.concat([inputs['random bytes'], inputs['random bytes']]);

describe('the page\'s LZMA decoder', () => {
  for (const [name, data] of Object.entries(inputs)) {
    test(name + ' (' + data.length + ' bytes), as the page packs it', () => {
      const out = unlzma(packed(data));
      assert.equal(out.length, data.length);
      assert.ok(Buffer.from(out).equals(data), 'decoded bytes differ');
    });
  }

  test('every literal and position setting LZMA allows', () => {
    const data = Buffer.concat([wordy(20000), crypto.randomBytes(2000), wordy(5000)]);
    const settings = [];
    for (let lc = 0; lc <= 4; ++lc) {
      for (let lp = 0; lc + lp <= 4; ++lp) {
        for (let pb = 0; pb <= 4; ++pb) {
          settings.push(lc + ',' + lp + ',' + pb);
        }
      }
    }
    const streams = packedWith(data, settings);
    assert.equal(streams.length, settings.length);
    streams.forEach((stream, i) => {
      assert.ok(Buffer.from(unlzma(stream)).equals(data), 'lc, lp, pb ' + settings[i] + ': decoded bytes differ');
    });
  });

  test('the engine as built, where there is one', { skip: !fs.existsSync(path.join(root,
    'build-web/cmake/web/quelvor.wasm')) && 'no build-web/cmake/web/quelvor.wasm' }, () => {
    const wasm = fs.readFileSync(path.join(root, 'build-web/cmake/web/quelvor.wasm'));
    assert.ok(Buffer.from(unlzma(packed(wasm))).equals(wasm));
  });

  test('bytes cut short, or not a packed stream, are refused', () => {
    const good = packed(wordy(50000));
    assert.throws(() => unlzma(good.subarray(0, good.length >> 1)), /end early/);
    assert.throws(() => unlzma(good.subarray(0, 5)), /end early|not LZMA/);
    const properties = Buffer.from(good);
    properties[4] = 225; // pb 5
    assert.throws(() => unlzma(properties), /not LZMA/);
    const start = Buffer.from(good);
    start[5] = 1; // a range coder's stream begins with a zero byte
    assert.throws(() => unlzma(start), /not LZMA/);
  });
});
