#!/usr/bin/env python3
"""Checks that every file includes what it uses: each source compiles without
the precompiled header, and each header compiles on its own.

The precompiled header only speeds the build up; a file that compiles only
through it breaks as soon as the header's list changes. This runs the
compiler's syntax check (no code made) with the flags of a configured build
(compile_commands.json), minus the precompiled header. It is no part of the
test command (it parses every file once more); run it after changing
includes or the precompiled header's list:

    python3 scripts/check_includes.py                 # src/app, sources and headers
    python3 scripts/check_includes.py --under backend --under tests
    python3 scripts/check_includes.py src/app/sales/controllers/main_sales_returns.cpp
"""

import argparse
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def without_pch(arguments):
    """The compile command as a syntax check, without the precompiled header."""
    out = []
    skip_next = False
    for i, arg in enumerate(arguments):
        if skip_next:
            skip_next = False
            continue
        if arg == "-include" and i + 1 < len(arguments) and "cmake_pch" in arguments[i + 1]:
            skip_next = True
            continue
        if arg in ("-o", "-c"):
            skip_next = True
            continue
        if arg == "-Winvalid-pch":
            continue
        out.append(arg)
    return out + ["-fsyntax-only"]


def command_of(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def run(job):
    label, arguments, directory, stdin = job
    done = subprocess.run(arguments, cwd=directory, input=stdin, capture_output=True, text=True)
    return label, done.returncode, done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("files", nargs="*", help="only these sources or headers")
    parser.add_argument("--build", default="build", help="the configured build folder (default: build)")
    parser.add_argument("--under", action="append", help="source folders to check (default: src/app)")
    parser.add_argument("-j", "--jobs", type=int, default=3, help="compilers at once (default: 3)")
    parser.add_argument("--no-headers", action="store_true", help="sources only")
    parser.add_argument("--headers-only", action="store_true", help="headers only")
    args = parser.parse_args()

    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    database = os.path.join(root, args.build, "compile_commands.json")
    if not os.path.exists(database):
        sys.exit(f"no {database}: configure the build first")
    with open(database, encoding="utf-8") as f:
        entries = json.load(f)

    folders = [os.path.join(root, u.rstrip("/")) + os.sep for u in (args.under or ["src/app"])]
    wanted = {os.path.abspath(p) for p in args.files}

    def chosen(path):
        if wanted:
            return os.path.abspath(path) in wanted
        return any(path.startswith(folder) for folder in folders) and "_autogen" not in path

    jobs = []
    flags_for_headers = {}  # folder -> (arguments, directory) of one of its sources
    for entry in entries:
        path = os.path.abspath(os.path.join(entry["directory"], entry["file"]))
        arguments = without_pch(command_of(entry))
        for folder in folders:
            if path.startswith(folder) and "_autogen" not in path:
                flags_for_headers.setdefault(folder, (arguments, entry["directory"]))
        if chosen(path) and not args.headers_only:
            jobs.append((os.path.relpath(path, root), arguments + [path], entry["directory"], None))

    for folder, (arguments, directory) in ({} if args.no_headers else flags_for_headers).items():
        for base, _, names in os.walk(folder):
            for name in sorted(names):
                if not name.endswith(".h"):
                    continue
                path = os.path.join(base, name)
                if wanted and os.path.abspath(path) not in wanted:
                    continue
                # Drop the source file of the command the flags came from.
                flags = [a for a in arguments if not a.endswith((".cpp", ".cc", ".cxx"))]
                stub = f'#include "{path}"\n'
                jobs.append((os.path.relpath(path, root), flags + ["-x", "c++", "-"], directory, stub))

    if not jobs:
        sys.exit("nothing to check")
    failed = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        for label, code, errors in pool.map(run, jobs):
            if code != 0:
                failed.append(label)
                first = "\n".join(line for line in errors.splitlines() if "error" in line)[:2000]
                print(f"{label}: does not compile on its own\n{first}\n", flush=True)
    print(f"{len(jobs) - len(failed)} passed, {len(failed)} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
