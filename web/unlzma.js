// LZMA decoding, for the page's packed engine and JavaScript (the first
// part of its one script, before boot.js). The packed form, as
// scripts/inline-page.py writes it: the unpacked size (4 bytes, little
// endian), the LZMA properties byte ((pb * 5 + lp) * 9 + lc), then the raw
// LZMA stream. Decoding stops at the size; the stream's end marker after it
// is never read. Throws on bytes that are not such a stream.
'use strict';

function unlzma(packed) {
  const size = (packed[0] | packed[1] << 8 | packed[2] << 16 | packed[3] << 24) >>> 0;
  let props = packed[4];
  const lc = props % 9;
  props = (props - lc) / 9;
  const lp = props % 5;
  const pb = (props - lp) / 5;
  if (pb > 4 || packed[5] !== 0) {
    throw new Error('the packed bytes are not LZMA');
  }
  const out = new Uint8Array(size);
  let at = 6;
  const next = () => {
    if (at >= packed.length) {
      throw new Error('the packed bytes end early');
    }
    return packed[at++];
  };

  // The range decoder (range and code kept as unsigned 32-bit numbers).
  let range = 0xFFFFFFFF, code = 0;
  for (let i = 0; i < 4; ++i) {
    code = (code * 256 + next()) >>> 0;
  }
  // The probabilities, 11 bits each, all one table: where each model
  // begins in it.
  const isMatch = 0, isRep = 192, isRepG0 = 204, isRepG1 = 216, isRepG2 = 228, isRep0Long = 240;
  const posSlot = 432, posModels = 688, align = 803, matchLen = 819, repLen = 1333, literals = 1847;
  const p = new Uint16Array(literals + (0x300 << (lc + lp))).fill(1024);
  const bit = (i) => {
    const bound = (range >>> 11) * p[i];
    let b;
    if (code < bound) {
      range = bound;
      p[i] += (2048 - p[i]) >> 5;
      b = 0;
    } else {
      range -= bound;
      code -= bound;
      p[i] -= p[i] >> 5;
      b = 1;
    }
    if (range < 0x1000000) {
      range = (range * 256) >>> 0;
      code = (code * 256 + next()) >>> 0;
    }
    return b;
  };
  const tree = (base, bits) => {
    let m = 1;
    for (let i = 0; i < bits; ++i) {
      m = (m << 1) | bit(base + m);
    }
    return m - (1 << bits);
  };
  const reverse = (base, bits) => {
    let m = 1, v = 0;
    for (let i = 0; i < bits; ++i) {
      const b = bit(base + m);
      m = (m << 1) | b;
      v |= b << i;
    }
    return v;
  };
  const direct = (bits) => {
    let v = 0;
    for (let i = 0; i < bits; ++i) {
      range >>>= 1;
      const b = code >= range ? 1 : 0;
      code -= b * range;
      v = (v << 1) | b;
      if (range < 0x1000000) {
        range = (range * 256) >>> 0;
        code = (code * 256 + next()) >>> 0;
      }
    }
    return v;
  };
  // A length model: choice, choice 2, 16 low trees and 16 middle ones of
  // 3 bits, one high tree of 8 bits.
  const length = (base, posState) => bit(base) === 0 ? tree(base + 2 + posState * 8, 3)
    : bit(base + 1) === 0 ? 8 + tree(base + 130 + posState * 8, 3) : 16 + tree(base + 258, 8);

  let state = 0, rep0 = 0, rep1 = 0, rep2 = 0, rep3 = 0, n = 0;
  while (n < size) {
    const posState = n & ((1 << pb) - 1);
    if (bit(isMatch + (state << 4) + posState) === 0) {
      const previous = n > 0 ? out[n - 1] : 0;
      const base = literals + 0x300 * (((n & ((1 << lp) - 1)) << lc) + (previous >> (8 - lc)));
      let symbol = 1;
      if (state >= 7) {
        let match = out[n - rep0 - 1];
        while (symbol < 0x100) {
          const matchBit = (match >> 7) & 1;
          match <<= 1;
          const b = bit(base + ((1 + matchBit) << 8) + symbol);
          symbol = (symbol << 1) | b;
          if (b !== matchBit) {
            break;
          }
        }
      }
      while (symbol < 0x100) {
        symbol = (symbol << 1) | bit(base + symbol);
      }
      out[n++] = symbol;
      state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
      continue;
    }
    let len;
    if (bit(isRep + state) === 1) {
      if (n === 0) {
        throw new Error('the packed bytes repeat before anything is written');
      }
      if (bit(isRepG0 + state) === 0) {
        if (bit(isRep0Long + (state << 4) + posState) === 0) {
          state = state < 7 ? 9 : 11;
          out[n] = out[n - rep0 - 1];
          ++n;
          continue;
        }
      } else {
        let distance;
        if (bit(isRepG1 + state) === 0) {
          distance = rep1;
        } else {
          if (bit(isRepG2 + state) === 0) {
            distance = rep2;
          } else {
            distance = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = distance;
      }
      len = length(repLen, posState);
      state = state < 7 ? 8 : 11;
    } else {
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      len = length(matchLen, posState);
      state = state < 7 ? 7 : 10;
      const slot = tree(posSlot + (len < 3 ? len : 3) * 64, 6);
      if (slot < 4) {
        rep0 = slot;
      } else {
        const bits = (slot >> 1) - 1;
        rep0 = (2 | (slot & 1)) * 2 ** bits;
        rep0 += slot < 14 ? reverse(posModels + rep0 - slot, bits)
          : direct(bits - 4) * 16 + reverse(align, 4);
      }
    }
    if (rep0 >= n) {
      throw new Error('the packed bytes repeat from before the start');
    }
    for (len += 2; len > 0 && n < size; --len, ++n) {
      out[n] = out[n - rep0 - 1];
    }
  }
  return out;
}
