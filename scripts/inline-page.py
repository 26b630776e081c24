#!/usr/bin/env python3
"""Writes the web page as one file: web/page.html with its style and its one
script put in their places, and the Content-Security-Policy that allows
exactly that style and that script (by their hashes) in its head.

The script is boot.js (minified, after web/unlzma.js), with two constants
before it: the engine's wasm and the rest of the page's JavaScript
(Emscripten's and page.js, minified, one after the other), each packed with
LZMA (see packed()) and written seven bits to a character. boot.js unpacks
and decodes both, hands the wasm on as bytes and adds the JavaScript as a
script of its own, which the policy's 'strict-dynamic' allows; nothing on
the page is evaluated from a string.

    scripts/inline-page.py TEMPLATE PAGE_CSS BOOT_JS CODE_JS ENGINE_WASM OUT_HTML

Prints the policy as its one line of output.
"""
import base64
import hashlib
import lzma
import os
import re
import sys

# The 7-bit values that may not stand for themselves inside a JavaScript
# string in an HTML <script>: NUL (the HTML parser replaces it), line feed
# and carriage return (they end the literal, and the parser changes a CR),
# the literal's quote, the backslash and '<' (which could begin "</script"
# or "<!--"). boot.js's unpacked() has the same list, in the same order.
AWKWARD = [0, 10, 13, 34, 92, 60]


def seven_bits(data):
    """The bytes as a string of characters, seven bits each, most significant
    bit first, the last one padded with zeros. A 7-bit value in AWKWARD is
    written with the next one as a single character from U+0100 (two bytes
    of UTF-8 for fourteen bits); at the very end, as U+0400 onwards."""
    chunks = []
    bits = 0
    count = 0
    for byte in data:
        bits = (bits << 8) | byte
        count += 8
        while count >= 7:
            count -= 7
            chunks.append((bits >> count) & 127)
        bits &= (1 << count) - 1
    if count:
        chunks.append((bits << (7 - count)) & 127)
    out = []
    i = 0
    while i < len(chunks):
        c = chunks[i]
        if c not in AWKWARD:
            out.append(chr(c))
            i += 1
        elif i + 1 < len(chunks):
            out.append(chr(0x100 + AWKWARD.index(c) * 128 + chunks[i + 1]))
            i += 2
        else:
            out.append(chr(0x400 + AWKWARD.index(c)))
            i += 1
    return ''.join(out)


def packed(data):
    """The bytes packed as web/unlzma.js reads them: their size (4 bytes,
    little endian), LZMA's properties byte, then the raw LZMA stream
    (Python's lzma, the strongest preset). Of the literal and position
    settings tried, the smallest result; the same bytes give the same
    packing."""
    best = None
    for lc in range(5):
        for pb in range(3):
            lp = 0
            filters = [{'id': lzma.FILTER_LZMA1, 'preset': 9 | lzma.PRESET_EXTREME, 'lc': lc, 'lp': lp, 'pb': pb,
                        'dict_size': max(4096, 1 << max(0, len(data) - 1).bit_length())}]
            stream = lzma.compress(data, format=lzma.FORMAT_RAW, filters=filters)
            head = len(data).to_bytes(4, 'little') + bytes([(pb * 5 + lp) * 9 + lc])
            if best is None or len(head) + len(stream) < len(best):
                best = head + stream
    return best


def minified_css(text):
    """The style without comments and the spaces that mean nothing."""
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    text = re.sub(r'\s+', ' ', text)
    return re.sub(r' ?([{};,]) ?', r'\1', text).strip()


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode('ascii') + "'"


def main():
    template_path, css_path, boot_path, code_path, wasm_path, out_path = sys.argv[1:7]
    with open(template_path, encoding='utf-8') as f:
        page = f.read()
    with open(css_path, encoding='utf-8') as f:
        style = minified_css(f.read())
    with open(boot_path, encoding='utf-8') as f:
        boot = f.read().strip()
    with open(code_path, 'rb') as f:
        code = seven_bits(packed(f.read()))
    with open(wasm_path, 'rb') as f:
        wasm = seven_bits(packed(f.read()))
    # Inside a <script> or <style> element, "</" could end it early (the
    # packed text holds no '<' at all).
    script = ('const quelvorPackedWasm="' + wasm + '",quelvorPackedCode="' + code + '";\n' + boot).replace('</', '<\\/')
    style = style.replace('</', '<\\/')
    # No policy for what the page does not do: no fetch, no frame, no form,
    # no plugin; images only as data: (the icon). The one script by its
    # hash, and ('strict-dynamic') the script it adds from its own bytes.
    # WebAssembly needs its own permission ('wasm-unsafe-eval'), which is
    # not 'unsafe-eval'.
    policy = ("default-src 'none'; script-src " + digest(script) + " 'strict-dynamic' 'wasm-unsafe-eval'; style-src " +
              digest(style) + "; img-src data:; base-uri 'none'; form-action 'none'")
    for marker, text in (('@csp@', policy), ('/*@page.css@*/', style), ('/*@script@*/', script)):
        if page.count(marker) != 1:
            sys.exit(f'inline-page: {template_path} has not one {marker}')
        page = page.replace(marker, text, 1)
    temporary = out_path + '.part'
    with open(temporary, 'w', encoding='utf-8', newline='\n') as f:
        f.write(page)
    os.replace(temporary, out_path)
    print(policy)


if __name__ == '__main__':
    main()
