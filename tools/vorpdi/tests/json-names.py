#!/usr/bin/env python3
"""Every command names a path the same way in its JSON output: "file" as the
user gave it (relative to the working folder when below it), "path" the real
path (absolute). Runs each case on a copy of the bundled workspace.

    json-names.py TOOL WORKSPACE
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

tool, source = sys.argv[1:3]

# Each case: the arguments, then where in the output objects naming a file are
# (a path of keys and indexes; "*" is every element of an array).
CASES = [
    ("tree --format json assembly.vorproduct", ["roots", 0]),
    ("tree --format json assembly.vorproduct", ["roots", 0, "children", "*", "item"]),
    ("items --format json assembly.vorproduct", ["items", "*"]),
    ("items --format json assembly.vorproduct", ["items", "*", "document"]),
    ("items --format json --select CoverKit.1 assembly.vorproduct", ["currentItem"]),
    ("unloadable --format json assembly.vorproduct crankshaft.vorproduct", ["documents", "*"]),
    ("status --format json assembly.vorproduct", ["documents", "*"]),
    ("bom --format json assembly.vorproduct", ["components", "*"]),
    ("save --dry-run --all --format json assembly.vorproduct", ["documents", "*"]),
    ("preview --type jpg --format json bolt.vorpart", ["documents", "*"]),
    ("insert --format json --into crankshaft.vorproduct washer.vorpart", ["inserted", "*"]),
]
OLD_NAMES = {"realFullName", "fullPath", "realPath"}


def objects(value, where):
    if not where:
        yield value
        return
    key, rest = where[0], where[1:]
    if key == "*":
        for element in value:
            yield from objects(element, rest)
    elif isinstance(value, list) and isinstance(key, int) and key < len(value):
        yield from objects(value[key], rest)
    elif isinstance(value, dict) and key in value:
        yield from objects(value[key], rest)


failures = []
with tempfile.TemporaryDirectory() as work:
    workspace = os.path.join(work, "w")
    shutil.copytree(source, workspace)
    for args, where in CASES:
        done = subprocess.run([tool, *args.split()], cwd=workspace, capture_output=True, text=True)
        if done.returncode != 0:
            failures.append(f"vorpdi {args}: exit {done.returncode}: {done.stderr}")
            continue
        found = list(objects(json.loads(done.stdout), where))
        if not found:
            failures.append(f"vorpdi {args}: nothing at {where}")
        for o in found:
            if not isinstance(o, dict):
                failures.append(f"vorpdi {args} at {where}: not an object: {o!r}"[:200])
                continue
            what = f"vorpdi {args} at {where}"
            if set(o) & OLD_NAMES:
                failures.append(f"{what}: an old name {sorted(set(o) & OLD_NAMES)}")
            file, path = o.get("file"), o.get("path")
            if not isinstance(file, str) or not isinstance(path, str):
                failures.append(f"{what}: no file and path: {sorted(o)}")
                continue
            if os.path.isabs(file) or not os.path.isabs(path):
                failures.append(f"{what}: file {file!r} should be relative, path {path!r} absolute")
            elif os.path.realpath(os.path.join(workspace, file)) != os.path.realpath(path):
                failures.append(f"{what}: file {file!r} and path {path!r} name different files")
for message in failures:
    print(message, file=sys.stderr)
sys.exit(1 if failures else 0)
