#!/usr/bin/env python3
"""Compiles every source of a configured build on its own, as a build without unity batches does.

Usage: compile_alone.py BUILD_DIR JOBS

A unity batch hides a source that lacks an include another source of its batch brings in; a user's build,
which compiles each source alone, then fails. Each source of BUILD_DIR's compile database is compiled with
its own command, syntax only (the parse and template instantiation, where a missing declaration shows; no
code is generated), JOBS at a time. Every source that fails is named with the compiler's messages; the exit
status is 1 when any failed.
"""
import json
import os
import shlex
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor


def syntax_only(entry):
    """The entry's command with its object output replaced by a syntax-only check."""
    words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    kept = []
    skip = False
    for word in words:
        if skip:
            skip = False
        elif word in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif word not in ("-c", "-MD", "-MMD"):
            kept.append(word)
    return kept + ["-fsyntax-only"]


def check(entry):
    result = subprocess.run(syntax_only(entry), cwd=entry["directory"], stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, text=True)
    return entry["file"], result.returncode, result.stdout


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    build, jobs = sys.argv[1], int(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json")) as database:
        entries = json.load(database)
    started = time.monotonic()
    failed = []
    with ThreadPoolExecutor(max_workers=max(jobs, 1)) as pool:
        for source, status, output in pool.map(check, entries):
            if status != 0:
                failed.append(source)
                print("-- %s does not compile on its own:\n%s" % (source, output), flush=True)
    print("%d sources compiled alone, %d failed, in %.0f s" % (len(entries), len(failed),
                                                              time.monotonic() - started))
    sys.exit(1 if failed or not entries else 0)


if __name__ == "__main__":
    main()
