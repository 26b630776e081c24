#!/usr/bin/env python3
"""clang-tidy over the files of a compile database whose path matches a
pattern, remembering which ones it found clean.

A file is analysed again only when what clang-tidy would see has changed:
its preprocessed text (every header it includes, as included), its compile
command, the .clang-tidy configuration and clang-tidy's version, all with the
project's root taken out, so that another clone of the same sources finds
the same verdicts. Only clean verdicts are kept (in
~/.cache/quelvor-clang-tidy, or $QUELVOR_TIDY_CACHE); a file with findings
is analysed, and reported, every time.

  scripts/clang-tidy-cached.py BUILD_DIR REGEX [JOBS]

Prints clang-tidy's findings; exits 1 when there are any, 2 when a file
cannot be preprocessed or clang-tidy cannot run.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def main():
    build, pattern = sys.argv[1], re.compile(sys.argv[2])
    jobs = int(sys.argv[3]) if len(sys.argv) > 3 else os.cpu_count() or 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    cache = os.environ.get("QUELVOR_TIDY_CACHE") or os.path.join(
        os.path.expanduser("~"), ".cache", "quelvor-clang-tidy")
    os.makedirs(cache, exist_ok=True)
    with open(os.path.join(build, "compile_commands.json")) as f:
        entries = [e for e in json.load(f) if pattern.search(e["file"])]
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read()
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout

    def key(entry):
        args = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
        # The same command, preprocessing only, to standard output.
        pre, skip = [], False
        for a in args:
            if skip:
                skip = False
            elif a == "-o":
                skip = True
            elif a != "-c":
                pre.append(a)
        done = subprocess.run(pre + ["-E"], cwd=entry["directory"], capture_output=True)
        if done.returncode != 0:
            raise RuntimeError("cannot preprocess " + entry["file"] + ":\n" + done.stderr.decode(errors="replace"))
        h = hashlib.sha256()
        for part in (version, config, " ".join(pre).encode(), done.stdout):
            h.update(part.replace(root.encode(), b"@ROOT@"))
            h.update(b"\0")
        return h.hexdigest()

    def check(entry):
        k = key(entry)
        marker = os.path.join(cache, k)
        if os.path.exists(marker):
            return entry["file"], True, True, ""
        done = subprocess.run(["clang-tidy", "-p", build, "-quiet", entry["file"]], capture_output=True)
        out = done.stdout.decode(errors="replace") + done.stderr.decode(errors="replace")
        clean = done.returncode == 0 and "warning:" not in out and "error:" not in out
        if clean:
            with open(marker, "w") as f:
                f.write(entry["file"].replace(root, "@ROOT@") + "\n")
        return entry["file"], clean, False, out

    findings, reused, analysed = False, 0, 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for path, clean, cached, out in pool.map(check, entries):
                reused += cached
                analysed += not cached
                if not clean:
                    findings = True
                    sys.stdout.write(out)
    except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
        print("clang-tidy-cached: " + str(e), file=sys.stderr)
        return 2
    print("clang-tidy: %d files, %d analysed, %d unchanged since found clean" % (len(entries), analysed, reused))
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
