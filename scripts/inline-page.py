#!/usr/bin/env python3
"""Writes the web page as one file: web/page.html with its style and page.js
put in their places, and the engine, Emscripten's JavaScript (quelvor.js)
and its wasm, each gzipped and in base64 (page.js inflates them with the
browser's DecompressionStream).

    scripts/inline-page.py TEMPLATE ENGINE_JS ENGINE_WASM OUT_HTML
"""
import base64
import gzip
import os
import sys


def main():
    template_path, engine_path, wasm_path, out_path = sys.argv[1:5]
    folder = os.path.dirname(template_path)
    with open(template_path, encoding="utf-8") as f:
        page = f.read()
    parts = {
        "/*@page.css@*/": os.path.join(folder, "page.css"),
        "/*@page.js@*/": os.path.join(folder, "page.js"),
    }
    for marker, path in parts.items():
        if marker not in page:
            sys.exit(f"inline-page: {template_path} has no {marker}")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        # Inside a <script> or <style> element, "</" could end it early.
        text = text.replace("</", "<\\/")
        page = page.replace(marker, text, 1)
    for marker, path in (("/*@quelvor.js.gz@*/", engine_path), ("/*@quelvor.wasm.gz@*/", wasm_path)):
        if marker not in page:
            sys.exit(f"inline-page: {template_path} has no {marker}")
        with open(path, "rb") as f:
            # Level 9, and no time stamp: the same engine gives the same page.
            packed = gzip.compress(f.read(), compresslevel=9, mtime=0)
        page = page.replace(marker, "'" + base64.b64encode(packed).decode("ascii") + "'", 1)
    temporary = out_path + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(temporary, out_path)


if __name__ == "__main__":
    main()
