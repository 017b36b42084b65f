#!/usr/bin/env python3
"""Saving, opening, exporting and inserting, side by side with their baselines.

    run.py VORPDI VORPDI_GEN [--runs N] [--only save,bom,open,insert]
           [--save-sizes 10000,100000] [--bom-size 1000000] [--before OTHER_VORPDI]

Every figure is a ratio of two commands run one after the other in the same
round, on the same files; the summary gives the median of the rounds and their
spread (lowest to highest).

save    vorpdi save --all --modified <every file> of a generated workspace
        against `cp -r` of the same files into a new folder followed by one
        `sync -f` of that file system; also the save's dry run (open and
        analysis only) against the same baseline; with --before, the save
        of another vorpdi (the previous main) against this one, same round.
bom     peak memory of `vorpdi bom --format cyclonedx` against
        `vorpdi tree --format json` of the same product.
open    `vorpdi tree --depth 0` of a product of 200 000 components against one
        of 20 000, and `vorpdi replace --dry-run` of a plan of 160 000 entries
        against one of 16 000 (linear: 10).
insert  `vorpdi insert` of 4 000 parts against 400 parts (linear: 10).
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import uuid


def run(command, cwd=None):
    """Seconds of wall time of one command."""
    started = time.monotonic()
    done = subprocess.run(command, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("%s: exit %d\n%s" % (" ".join(command[:3]), done.returncode,
                                      done.stderr.decode(errors="replace")))
    return elapsed


def peak(command, cwd=None):
    """Peak resident memory of one command, in KiB, through /usr/bin/time."""
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, cwd=cwd,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0:
        sys.exit("%s: exit %d\n%s" % (" ".join(command[:3]), done.returncode,
                                      done.stderr.decode(errors="replace")))
    return int(done.stderr.decode().strip().splitlines()[-1])


def summary(name, ratios, target=None):
    median = statistics.median(ratios)
    line = "%-48s median %7.2f   spread %7.2f to %7.2f   (%d rounds)" % (
        name, median, min(ratios), max(ratios), len(ratios))
    if target is not None:
        line += "   target %s: %s" % (target, "met" if median <= target else "missed")
    print(line, flush=True)


def documents(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith((".vorpart", ".vorproduct")))


def reset(source, work):
    """The generated files again, as they were written."""
    shutil.rmtree(work, ignore_errors=True)
    shutil.copytree(source, work)


def bench_save(args, tmp):
    for size in args.save_sizes:
        source = os.path.join(tmp, "save-%d" % size)
        subprocess.run([args.gen, "--out", source, "--instances", str(size)], check=True,
                       stdout=subprocess.DEVNULL)
        names = documents(source)
        work = os.path.join(tmp, "save-work")
        reset(source, work)
        command = [args.vorpdi, "save", "--all"]
        for name in names:
            command += ["--modified", name]
        command += names
        dry = command[:2] + ["--dry-run"] + command[2:]
        saves, drys, befores = [], [], []
        for _ in range(args.runs):
            copy = os.path.join(tmp, "cp-copy")
            shutil.rmtree(copy, ignore_errors=True)
            started = time.monotonic()
            subprocess.run(["cp", "-r", work, copy], check=True)
            subprocess.run(["sync", "-f", copy], check=True)
            baseline = time.monotonic() - started
            shutil.rmtree(copy)
            reset(source, work)
            save = run(command, cwd=work)
            dryRun = run(dry, cwd=work)
            saves.append(save / baseline)
            drys.append(dryRun / baseline)
            line = "  save %d files: cp -r + sync %.3f s, save %.3f s, dry run %.3f s" % (
                len(names), baseline, save, dryRun)
            if args.before:
                reset(source, work)
                before = run([args.before] + command[1:], cwd=work)
                befores.append(before / save)
                line += ", the previous binary's save %.3f s" % before
            print(line, flush=True)
        summary("save --all, %d files / cp -r + sync" % len(names), saves,
                3 if size >= 100000 else None)
        summary("save --dry-run, %d files / cp -r + sync" % len(names), drys)
        if befores:
            summary("the previous binary's save / this save, %d files" % len(names), befores)
        shutil.rmtree(work)


def bench_bom(args, tmp):
    source = os.path.join(tmp, "bom-%d" % args.bom_size)
    subprocess.run([args.gen, "--out", source, "--instances", str(args.bom_size)], check=True,
                   stdout=subprocess.DEVNULL)
    root = os.path.join(source, "root.vorproduct")
    ratios = []
    for _ in range(args.runs):
        tree = peak([args.vorpdi, "tree", "--format", "json", "--max-items",
                     str(10 * args.bom_size), root])
        bom = peak([args.vorpdi, "bom", "--format", "cyclonedx", root])
        ratios.append(bom / tree)
        print("  %d instances: tree --format json %d MB, bom --format cyclonedx %d MB"
              % (args.bom_size, tree // 1024, bom // 1024), flush=True)
    summary("bom peak / tree --format json peak", ratios, 1.1)
    shutil.rmtree(source)


def bench_open(args, tmp):
    paths = {}
    for count in (20000, 200000):
        path = os.path.join(tmp, "components-%d.vorproduct" % count)
        document = {"format": 1, "type": "VORProduct", "product": {
            "name": "top",
            "instances": [{"name": "I%d" % i, "component": "C%d" % i} for i in range(count)],
            "components": [{"name": "C%d" % i} for i in range(count)]}}
        with open(path, "w") as f:
            json.dump(document, f, indent=2)
        paths[count] = path
    ratios = []
    for _ in range(args.runs):
        small = run([args.vorpdi, "tree", "--depth", "0", paths[20000]])
        large = run([args.vorpdi, "tree", "--depth", "0", paths[200000]])
        ratios.append(large / small)
        print("  open: 20 000 components %.3f s, 200 000 %.3f s" % (small, large), flush=True)
    summary("open 200 000 components / 20 000", ratios, 11)

    # A replace plan read and checked, for a product that holds none of its files.
    plans = {}
    for count in (16000, 160000):
        path = os.path.join(tmp, "plan-%d.json" % count)
        files = [{"path": "f%06d.txt" % i, "uuid": "", "move": 0, "access": 0}
                 for i in range(count)]
        with open(path, "w") as f:
            json.dump({"format": 1, "files": files}, f, indent=2)
        plans[count] = path
    top = os.path.join(tmp, "plan-top.vorproduct")
    with open(top, "w") as f:
        json.dump({"format": 1, "type": "VORProduct"}, f)
    ratios = []
    for _ in range(args.runs):
        small = run([args.vorpdi, "replace", plans[16000], "--dry-run", top])
        large = run([args.vorpdi, "replace", plans[160000], "--dry-run", top])
        ratios.append(large / small)
        print("  plan: 16 000 entries %.3f s, 160 000 %.3f s" % (small, large), flush=True)
    summary("replace plan of 160 000 entries / 16 000", ratios, 11)


def bench_insert(args, tmp):
    folder = os.path.join(tmp, "insert")
    os.makedirs(folder)
    for i in range(4000):
        with open(os.path.join(folder, "p%04d.vorpart" % i), "w") as f:
            json.dump({"format": 1, "type": "VORPart", "uuid": str(uuid.uuid4())}, f)
    with open(os.path.join(folder, "top.vorproduct"), "w") as f:
        json.dump({"format": 1, "type": "VORProduct"}, f)
    parts = sorted(n for n in os.listdir(folder) if n.endswith(".vorpart"))
    ratios = []
    for _ in range(args.runs):
        small = run([args.vorpdi, "insert", "--into", "top.vorproduct"] + parts[:400],
                       cwd=folder)
        large = run([args.vorpdi, "insert", "--into", "top.vorproduct"] + parts, cwd=folder)
        ratios.append(large / small)
        print("  insert: 400 files %.3f s, 4 000 files %.3f s" % (small, large), flush=True)
    summary("insert 4 000 files / 400", ratios, 11)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("vorpdi")
    parser.add_argument("gen")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--before", help="another vorpdi (the previous main) to save with too")
    parser.add_argument("--only", default="save,bom,open,insert")
    parser.add_argument("--save-sizes", default="10000,100000")
    parser.add_argument("--bom-size", type=int, default=1000000)
    args = parser.parse_args()
    args.vorpdi, args.gen = os.path.abspath(args.vorpdi), os.path.abspath(args.gen)
    if args.before:
        args.before = os.path.abspath(args.before)
    args.save_sizes = [int(s) for s in args.save_sizes.split(",")]
    tmp = tempfile.mkdtemp(prefix="vor-bench-disk-", dir=os.environ.get("VOR_BENCH_TMP"))
    try:
        for name in args.only.split(","):
            {"save": bench_save, "bom": bench_bom, "open": bench_open,
             "insert": bench_insert}[name](args, tmp)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
