#!/usr/bin/env python3
"""Runs the README's examples of vorpdi on a copy of the bundled workspace and
checks that every output line the README shows is printed, in that order.

A README example is an indented block starting with "$ vorpdi ..."; the lines
after it, up to the next "$" line or the end of the block, are its output.
"..." stands for lines left out, a line ending in " ..." for the start of a
printed line; the others must be printed as shown. Only the commands named below are run: those
that work on the bundled example as it is and change none of its files.

    readme-examples.py TOOL README WORKSPACE
"""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

COMMANDS = [
    "tree --vault vault.json assembly.vorproduct assembly.vordrawing",
    "items --vault vault.json assembly.vordrawing",
    "items --select Crankshaft.1/Piston.2 --select CoverKit.1 assembly.vorproduct",
    "unloadable --modified piston.vorpart assembly.vorproduct crankshaft.vorproduct piston.vorpart",
    "unloadable --modified piston.vorpart --modified assembly.vorproduct "
    "--locked bolt.vorpart assembly.vorproduct crankshaft.vorproduct piston.vorpart bolt.vorpart",
    "insert --into crankshaft.vorproduct piston.vorpart washer.vorpart",
    "insert --into crankshaft.vorproduct vault.json",
    "bom --vault vault.json assembly.vorproduct",
]


def examples(readme):
    """The README's examples: command line -> lines shown after it."""
    found = {}
    lines = open(readme, encoding="utf-8").read().split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if not line.startswith("    $ vorpdi "):
            i += 1
            continue
        command = line[len("    $ vorpdi "):]
        while command.endswith("\\"):
            i += 1
            command = command[:-1].rstrip() + " " + lines[i].strip()
        command = command.split("  #")[0].strip()
        shown = []
        i += 1
        while i < len(lines) and lines[i].startswith("    ") and not lines[i].startswith("    $ "):
            shown.append(lines[i][4:])
            i += 1
        found[command] = shown
    return found


def main():
    tool, readme, workspace = (os.path.abspath(arg) for arg in sys.argv[1:4])
    found = examples(readme)
    failures = 0
    for command in COMMANDS:
        if command not in found:
            print(f"README: no example of 'vorpdi {command}'")
            failures += 1
            continue
        with tempfile.TemporaryDirectory() as work:
            copy = shutil.copytree(workspace, work + "/workspace")
            run = subprocess.run([tool] + shlex.split(command), cwd=copy, capture_output=True,
                                 text=True)
        printed = (run.stdout + run.stderr).split("\n")
        at = 0
        for shown in found[command]:
            if shown.strip() in ("", "...") or shown.strip().endswith("..."):
                continue
            # A line cut short with " ..." shows the start of the printed line.
            cut = " ..." in shown
            shown = shown.split(" ...")[0]
            while at < len(printed) and not (printed[at].startswith(shown) if cut
                                             else printed[at] == shown):
                at += 1
            if at == len(printed):
                print(f"vorpdi {command}: the README shows a line the tool does not print "
                      f"(or not in this order):\n  {shown}\n--- printed:\n{run.stdout}{run.stderr}")
                failures += 1
                break
            at += 1
    sys.exit(1 if failures else 0)


main()
