#!/usr/bin/env python3
"""Writes the web page as one file: web/page.html with its style, the wasm
engine (quelvor.js, the wasm inside it) and page.js put in their places.

    scripts/inline-page.py TEMPLATE ENGINE_JS OUT_HTML
"""
import os
import sys


def main():
    template_path, engine_path, out_path = sys.argv[1:4]
    folder = os.path.dirname(template_path)
    with open(template_path, encoding="utf-8") as f:
        page = f.read()
    parts = {
        "/*@page.css@*/": os.path.join(folder, "page.css"),
        "/*@quelvor.js@*/": engine_path,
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
    temporary = out_path + ".part"
    with open(temporary, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(temporary, out_path)


if __name__ == "__main__":
    main()
