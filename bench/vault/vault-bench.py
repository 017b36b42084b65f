#!/usr/bin/env python3
"""The vault side by side with git on the same files, in one run.

For each workspace size (vorpdi-gen --instances N), a copy of the workspace
goes into a vault (vorpdi checkin) and into a git repository (git add -A &&
git commit); then, repetition after repetition in random order, the same
changes go through both: one part checked out, changed and checked in against
the part changed and committed; the history of that part (vorpdi log against
git log -- FILE). CPU time (user + system of the child processes) and peak
memory are measured per command; stored bytes are the vault's store against
git's pack after git gc, on-disc sizes counted in blocks. Where-used of the
part (one level, and every level up to the root) is read from the rows the
vault keeps per pointer: its cost follows the size of the answer (the part's
uses, about the same at every size), not the size of the vault.

    vault-bench.py --vorpdi PATH --gen PATH [--sizes 100000,1000000] [--reps 5]
                   [--tmp DIR] [--json FILE]
"""
import argparse
import json
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time

from edits import change_part


def run(cmd, cwd, env=None):
    """Runs a command; answers (cpu seconds, peak rss KiB). Fails loudly."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    proc = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE)
    _, err = proc.communicate()
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if proc.returncode != 0:
        sys.exit("failed (%d): %s in %s\n%s" % (proc.returncode, " ".join(cmd), cwd,
                                                err.decode(errors="replace")))
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return cpu, after.ru_maxrss


def run_shell(script, cwd):
    return run(["bash", "-c", script], cwd)


def peak_rss(cmd, cwd, env):
    """Peak memory of one command, through /usr/bin/time when it is there."""
    if not shutil.which("/usr/bin/time"):
        return None
    out = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, cwd=cwd, env=env,
                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        return int(out.stderr.decode().strip().splitlines()[-1])
    except (ValueError, IndexError):
        return None


def tree_bytes(folder):
    """Bytes of the files below folder, and bytes of the blocks they take."""
    apparent = blocks = 0
    for root, _, files in os.walk(folder):
        for name in files:
            st = os.lstat(os.path.join(root, name))
            apparent += st.st_size
            blocks += st.st_blocks * 512
    return apparent, blocks


def bench_size(args, instances, results):
    base = os.path.join(args.tmp, "n%d" % instances)
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    ws, repo, vault = (os.path.join(base, x) for x in ("ws", "repo", "vault"))
    pristine = os.path.join(base, "pristine")
    subprocess.run([args.gen, "--out", pristine, "--instances", str(instances)], check=True,
                   stdout=subprocess.DEVNULL)
    files = sum(len(f) for _, _, f in os.walk(pristine))
    env = dict(os.environ, VOR_USER="bench", GIT_AUTHOR_NAME="bench",
               GIT_AUTHOR_EMAIL="bench@localhost", GIT_COMMITTER_NAME="bench",
               GIT_COMMITTER_EMAIL="bench@localhost")
    os.environ.update(env)
    r = {"instances": instances, "files": files}

    # The first check-in of the whole workspace against git add + commit, each
    # on a fresh copy, in random order; the last copies are kept for the rest.
    firsts = [("vault", k) for k in range(args.first_reps)] + \
             [("git", k) for k in range(args.first_reps)]
    random.shuffle(firsts)
    first = {"vault": [], "git": []}
    for side, _ in firsts:
        target = ws if side == "vault" else repo
        shutil.rmtree(target, ignore_errors=True)
        subprocess.run(["chmod", "-R", "u+w", base], check=False)
        shutil.copytree(pristine, target)
        if side == "vault":
            shutil.rmtree(vault, ignore_errors=True)
            cpu, _ = run([args.vorpdi, "checkin", "--vault", vault, "root.vorproduct"], ws)
        else:
            shutil.rmtree(os.path.join(repo, ".git"), ignore_errors=True)
            run(["git", "init", "-q"], repo)
            # One gc, at the end, measured: none started by git on its own.
            run(["git", "config", "gc.auto", "0"], repo)
            cpu, _ = run_shell("git add -A && git commit -q -m first", repo)
        first[side].append(cpu)
    r["first_checkin_cpu"] = statistics.median(first["vault"])
    r["first_commit_cpu"] = statistics.median(first["git"])
    r["first_checkin_spread"] = [min(first["vault"]), max(first["vault"])]
    r["first_commit_spread"] = [min(first["git"]), max(first["git"])]

    part = "part_00007.vorpart"
    vorpdi = lambda *a: [args.vorpdi] + list(a)
    samples = {k: [] for k in ("checkout", "checkin", "commit", "log", "gitlog", "whereused",
                               "whereused_all")}
    order = []
    for rep in range(args.reps):
        order += [("vault", rep), ("git", rep)]
    random.shuffle(order)
    for side, rep in order:
        if side == "vault":
            cpu, _ = run(vorpdi("checkout", "--vault", vault, part), ws)
            samples["checkout"].append(cpu)
            change_part(os.path.join(ws, part), rep)
            cpu, _ = run(vorpdi("checkin", "--vault", vault, part), ws)
            samples["checkin"].append(cpu)
            cpu, _ = run(vorpdi("log", "--vault", vault, "part_00007"), ws)
            samples["log"].append(cpu)
            cpu, _ = run(vorpdi("where-used", "--vault", vault, "part_00007"), ws)
            samples["whereused"].append(cpu)
            cpu, _ = run(vorpdi("where-used", "--all", "--vault", vault, "part_00007"), ws)
            samples["whereused_all"].append(cpu)
        else:
            change_part(os.path.join(repo, part), rep)
            cpu, _ = run_shell("git add -A && git commit -q -m edit", repo)
            samples["commit"].append(cpu)
            cpu, _ = run(["git", "log", "--", part], repo)
            samples["gitlog"].append(cpu)
    # The size of the answers: the rows where-used hands over.
    for key, extra in (("whereused_rows", []), ("whereused_all_rows", ["--all"])):
        out = subprocess.run(vorpdi("where-used", "--format", "json", *extra, "--vault", vault,
                                    "part_00007"), cwd=ws, env=env, check=True,
                             stdout=subprocess.PIPE).stdout
        r[key] = len(json.loads(out)["uses"])
    for key, values in samples.items():
        r[key + "_median"] = statistics.median(values)
        r[key + "_spread"] = [min(values), max(values)]

    # Peak memory of a check-in of one changed part.
    run(vorpdi("checkout", "--vault", vault, part), ws)
    change_part(os.path.join(ws, part), 999)
    r["checkin_peak_kib"] = peak_rss(vorpdi("checkin", "--vault", vault, part), ws, env)

    run(["git", "gc", "-q", "--aggressive" if args.aggressive else "--quiet"], repo)
    pack = os.path.join(repo, ".git", "objects")
    r["git_packed_bytes"], r["git_disc_bytes"] = tree_bytes(pack)
    r["vault_stored_bytes"], r["vault_disc_bytes"] = tree_bytes(os.path.join(vault, "store"))
    r["index_bytes"], _ = tree_bytes(vault)
    r["index_bytes"] -= r["vault_stored_bytes"]
    results.append(r)
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)
    return r


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vorpdi", required=True)
    p.add_argument("--gen", required=True)
    p.add_argument("--sizes", default="100000,1000000")
    p.add_argument("--reps", type=int, default=5)
    p.add_argument("--first-reps", type=int, default=3, help="repetitions of the first check-in")
    p.add_argument("--tmp", default="/tmp/vor-bench-vault")
    p.add_argument("--json")
    p.add_argument("--keep", action="store_true")
    p.add_argument("--aggressive", action="store_true", help="git gc --aggressive")
    args = p.parse_args()
    args.vorpdi, args.gen = os.path.abspath(args.vorpdi), os.path.abspath(args.gen)
    results = []
    for size in [int(s) for s in args.sizes.split(",")]:
        r = bench_size(args, size, results)
        print("%d instances, %d files:" % (r["instances"], r["files"]))
        print("  first check-in   %7.3f s CPU   git add+commit %7.3f s   ratio %5.2f"
              "   (vault %.3f-%.3f, git %.3f-%.3f)" %
              (r["first_checkin_cpu"], r["first_commit_cpu"],
               r["first_checkin_cpu"] / max(r["first_commit_cpu"], 1e-9),
               *r["first_checkin_spread"], *r["first_commit_spread"]))
        print("  one part in      %7.3f s CPU   git commit     %7.3f s   ratio %5.2f"
              "   (vault %.3f-%.3f, git %.3f-%.3f)" %
              (r["checkin_median"], r["commit_median"],
               r["checkin_median"] / max(r["commit_median"], 1e-9),
               *r["checkin_spread"], *r["commit_spread"]))
        print("  check-out part   %7.3f s CPU" % r["checkout_median"])
        print("  log of one item  %7.3f s CPU   git log -- F   %7.3f s   ratio %5.2f" %
              (r["log_median"], r["gitlog_median"],
               r["log_median"] / max(r["gitlog_median"], 1e-9)))
        print("  where-used       %7.3f s CPU   (%d uses)   every level %7.3f s (%d uses)" %
              (r["whereused_median"], r["whereused_rows"], r["whereused_all_median"],
               r["whereused_all_rows"]))
        print("  stored bytes     %9d   git packed %9d   ratio %5.2f" %
              (r["vault_stored_bytes"], r["git_packed_bytes"],
               r["vault_stored_bytes"] / max(r["git_packed_bytes"], 1)))
        print("  on disc          %9d   git        %9d   ratio %5.2f" %
              (r["vault_disc_bytes"], r["git_disc_bytes"],
               r["vault_disc_bytes"] / max(r["git_disc_bytes"], 1)))
        print("  peak memory of a one-part check-in: %s KiB" % r["checkin_peak_kib"])
        sys.stdout.flush()
    if len(results) > 1:
        a, b = results[0], results[-1]
        print("growth %d -> %d files:" % (a["files"], b["files"]))
        for key in ("checkin_median", "checkout_median", "log_median", "whereused_median",
                    "whereused_all_median"):
            print("  %-16s %5.2fx" % (key.replace("_median", ""), b[key] / max(a[key], 1e-9)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
