// The page's first script, the one its policy names by its hash (after
// unlzma.js, in the same script). The engine's wasm and the rest of the
// page's JavaScript (Emscripten's and page.js) come packed with LZMA inside
// it, seven bits to a character (scripts/inline-page.py, whose list of
// awkward values this one repeats): unpacked and decoded here. LZMA packs
// the wasm some 13 % smaller than gzip does, more than its decoder takes,
// and decodes it in some tens of milliseconds. The wasm is handed on as bytes
// (window.quelvorWasm); the JavaScript runs as a script of its own, added
// from its bytes, which the policy's 'strict-dynamic' allows for a script
// that this trusted one adds. Nothing is evaluated from a string.
'use strict';

(function () {
  function unpacked(text) {
    const awkward = [0, 10, 13, 34, 92, 60];
    const out = new Uint8Array(Math.ceil(text.length * 14 / 8));
    let n = 0, bits = 0, count = 0;
    const put = function (c) {
      bits = (bits << 7) | c;
      count += 7;
      if (count >= 8) {
        count -= 8;
        out[n++] = bits >> count;
        bits &= (1 << count) - 1;
      }
    };
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      if (c < 128) {
        put(c);
      } else if (c < 0x400) {
        put(awkward[(c - 0x100) >> 7]);
        put(c & 127);
      } else {
        put(awkward[c - 0x400]);
      }
    }
    return out.subarray(0, n);
  }

  const failed = function (error) {
    const line = document.createElement('p');
    line.textContent = 'The page could not start: ' + error;
    document.getElementById('messages').appendChild(line);
  };
  try {
    const code = unlzma(unpacked(quelvorPackedCode));
    window.quelvorWasm = Promise.resolve(unlzma(unpacked(quelvorPackedWasm)));
    const script = document.createElement('script');
    script.src = URL.createObjectURL(new Blob([code], { type: 'text/javascript' }));
    script.onload = () => URL.revokeObjectURL(script.src);
    script.onerror = () => failed('its script did not load');
    document.body.appendChild(script);
  } catch (error) {
    failed(error);
  }
})();
