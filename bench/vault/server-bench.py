#!/usr/bin/env python3
"""The server vault (PostgreSQL on loopback) side by side with the folder
vault (SQLite) on the same workspace, in one run.

For each workspace size (vorpdi-gen --instances N: 100000 makes 1 901 files,
1000000 makes 19 001), the workspace goes into both vaults (vorpdi checkin of
the root); then, repetition after repetition in random order, one part is
checked out, changed and checked in on each, and the wall time of check-out
plus check-in is taken (the server's work counts, so wall time, not the
client's CPU). Then eight clients (eight users, eight parts) check in at once
on the server vault, round after round, against one client checking in the
same number of parts alone: total throughput, check-ins per second.

The server is a throwaway one of scripts/start-postgres.sh (durable: fsync
on, as the folder's index is synchronous), stopped at the end.

Targets: a check-out and check-in at most 3x the folder vault's time at the
largest size; growth from the smallest to the largest size at most 1.3x;
eight clients at least 4x one client's throughput.

    server-bench.py --vorpdi PATH --gen PATH [--sizes 100000,1000000] [--reps 5]
                    [--clients 8] [--rounds 3] [--tmp DIR] [--json FILE]
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import time

from edits import change_part

HERE = os.path.dirname(os.path.abspath(__file__))
START = os.path.join(HERE, "..", "..", "scripts", "start-postgres.sh")


def run(cmd, cwd, env):
    """Runs a command; answers its wall time. Fails loudly."""
    start = time.monotonic()
    proc = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    took = time.monotonic() - start
    if proc.returncode != 0:
        sys.exit("failed (%d): %s in %s\n%s" % (proc.returncode, " ".join(cmd), cwd,
                                                proc.stderr.decode(errors="replace")))
    return took


def psql(uri, env, sql):
    subprocess.run(["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", uri, "-c", sql],
                   env=dict(env, PGOPTIONS="-c client_min_messages=warning"),
                   check=True, stdout=subprocess.DEVNULL)


def database(admin, env, name):
    psql(admin, env, "DROP DATABASE IF EXISTS %s WITH (FORCE)" % name)
    psql(admin, env, "CREATE DATABASE %s" % name)
    return admin.rsplit("/", 1)[0] + "/" + name


def bench_size(args, admin, env, instances):
    base = os.path.join(args.tmp, "n%d" % instances)
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    ws = os.path.join(base, "ws")
    subprocess.run([args.gen, "--out", ws, "--instances", str(instances)], check=True,
                   stdout=subprocess.DEVNULL)
    # Each vault has a workspace of its own: the same files, known by path.
    ws_server = os.path.join(base, "ws-server")
    shutil.copytree(ws, ws_server)
    files = sum(len(f) for _, _, f in os.walk(ws))
    folder = os.path.join(base, "vault")
    server = database(admin, env, "bench_n%d" % instances)
    vaults = {"sqlite": (folder, ws), "postgresql": (server, ws_server)}
    r = {"instances": instances, "files": files}
    for name, (vault, where) in vaults.items():
        r["first_checkin_" + name] = run(
            [args.vorpdi, "checkin", "--vault", vault, "root.vorproduct"], where, env)

    part = "part_00007.vorpart"
    samples = {name: [] for name in vaults}
    order = [(name, rep) for rep in range(args.reps) for name in vaults]
    random.shuffle(order)
    for name, rep in order:
        vault, where = vaults[name]
        took = run([args.vorpdi, "checkout", "--vault", vault, part], where, env)
        change_part(os.path.join(where, part), rep)
        took += run([args.vorpdi, "checkin", "--vault", vault, part], where, env)
        samples[name].append(took)
    for name, values in samples.items():
        r["cycle_" + name] = statistics.median(values)
        r["cycle_%s_spread" % name] = [min(values), max(values)]
    r["ratio"] = r["cycle_postgresql"] / r["cycle_sqlite"]
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)
        psql(admin, env, "DROP DATABASE IF EXISTS bench_n%d WITH (FORCE)" % instances)
    return r


def bench_clients(args, admin, env):
    """Eight clients checking in eight parts at once, against one alone."""
    base = os.path.join(args.tmp, "clients")
    shutil.rmtree(base, ignore_errors=True)
    os.makedirs(base)
    ws = os.path.join(base, "ws")
    subprocess.run([args.gen, "--out", ws, "--instances", str(args.clients_instances)],
                   check=True, stdout=subprocess.DEVNULL)
    server = database(admin, env, "bench_clients")
    run([args.vorpdi, "checkin", "--vault", server, "root.vorproduct"], ws, env)
    parts = ["part_%05d.vorpart" % (10 + i) for i in range(args.clients)]
    users = ["user%d" % i for i in range(args.clients)]
    for part, user in zip(parts, users):
        run([args.vorpdi, "checkout", "--vault", server, part], ws, dict(env, VOR_USER=user))

    def checkin(part, user, n):
        change_part(os.path.join(ws, part), n)
        return subprocess.Popen(
            [args.vorpdi, "checkin", "--vault", server, part], cwd=ws,
            env=dict(env, VOR_USER=user), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def check_out_again():
        for part, user in zip(parts, users):
            run([args.vorpdi, "checkout", "--vault", server, part], ws, dict(env, VOR_USER=user))

    # What the machine gives eight processes at once now: eight runs of a
    # command of the same kind that changes nothing (a tree of the part,
    # with its states from the vault), against the same runs one by one.
    def tree(part, user):
        return subprocess.Popen([args.vorpdi, "tree", "--vault", server, part], cwd=ws,
                                env=dict(env, VOR_USER=user), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    one, many, ceiling = [], [], []
    for _ in range(args.rounds):
        start = time.monotonic()
        for part, user in zip(parts, users):
            tree(part, user).wait()
        alone = time.monotonic() - start
        start = time.monotonic()
        for proc in [tree(part, user) for part, user in zip(parts, users)]:
            proc.wait()
        ceiling.append(alone / (time.monotonic() - start))
    n = 0
    for _ in range(args.rounds):
        # One client: the same number of check-ins, one after the other.
        start = time.monotonic()
        for part, user in zip(parts, users):
            n += 1
            proc = checkin(part, user, n)
            if proc.wait() != 0:
                sys.exit(proc.stderr.read().decode(errors="replace"))
        one.append(len(parts) / (time.monotonic() - start))
        check_out_again()
        # Eight clients at once.
        start = time.monotonic()
        procs = []
        for part, user in zip(parts, users):
            n += 1
            procs.append(checkin(part, user, n))
        for proc in procs:
            if proc.wait() != 0:
                sys.exit(proc.stderr.read().decode(errors="replace"))
        many.append(len(parts) / (time.monotonic() - start))
        check_out_again()
    if not args.keep:
        shutil.rmtree(base, ignore_errors=True)
        psql(admin, env, "DROP DATABASE IF EXISTS bench_clients WITH (FORCE)")
    return {"clients": args.clients, "one_per_s": statistics.median(one),
            "many_per_s": statistics.median(many), "one_spread": [min(one), max(one)],
            "many_spread": [min(many), max(many)],
            "ratio": statistics.median(many) / statistics.median(one),
            "machine_ratio": statistics.median(ceiling)}


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--vorpdi", required=True)
    p.add_argument("--gen", required=True)
    p.add_argument("--sizes", default="100000,1000000")
    p.add_argument("--reps", type=int, default=5)
    p.add_argument("--clients", type=int, default=8)
    p.add_argument("--clients-instances", type=int, default=100000)
    p.add_argument("--rounds", type=int, default=3)
    p.add_argument("--tmp", default="/tmp/vor-bench-server-vault")
    p.add_argument("--json")
    p.add_argument("--keep", action="store_true")
    args = p.parse_args()
    args.vorpdi, args.gen = os.path.abspath(args.vorpdi), os.path.abspath(args.gen)
    os.makedirs(args.tmp, exist_ok=True)
    pgdir = os.path.join(args.tmp, "server")
    subprocess.run(["bash", START, "--stop", pgdir], check=True)
    out = subprocess.run(["bash", START, pgdir], check=True, stdout=subprocess.PIPE,
                         env=dict(os.environ, VOR_PG_FSYNC="on")).stdout.decode().split("\n")
    admin, passfile = out[0], out[1].split("=", 1)[1]
    env = dict(os.environ, VOR_USER="bench", PGPASSFILE=passfile)
    results = {"sizes": []}
    try:
        for size in [int(s) for s in args.sizes.split(",") if s]:
            r = bench_size(args, admin, env, size)
            results["sizes"].append(r)
            print("%d instances, %d files: check-out + check-in of one part" %
                  (r["instances"], r["files"]))
            print("  folder (SQLite)      %7.3f s  [%0.3f .. %0.3f]" %
                  (r["cycle_sqlite"], *r["cycle_sqlite_spread"]))
            print("  server (PostgreSQL)  %7.3f s  [%0.3f .. %0.3f]   ratio %5.2f (target <= 3)" %
                  (r["cycle_postgresql"], *r["cycle_postgresql_spread"], r["ratio"]))
            print("  first check-in: folder %0.1f s, server %0.1f s" %
                  (r["first_checkin_sqlite"], r["first_checkin_postgresql"]))
            sys.stdout.flush()
        sizes = results["sizes"]
        if len(sizes) > 1:
            a, b = sizes[0], sizes[-1]
            for name in ("sqlite", "postgresql"):
                growth = b["cycle_" + name] / a["cycle_" + name]
                results["growth_" + name] = growth
                print("growth %d -> %d files, %-10s %5.2fx (target <= 1.3)" %
                      (a["files"], b["files"], name, growth))
        if args.clients > 1:
            c = bench_clients(args, admin, env)
            results["clients"] = c
            print("%d clients at once: %0.2f check-ins/s, one client %0.2f/s: %0.2fx "
                  "(target >= 4)" % (c["clients"], c["many_per_s"], c["one_per_s"], c["ratio"]))
            print("  the machine's own ratio for %d runs at once that change nothing: %0.2fx" %
                  (c["clients"], c["machine_ratio"]))
    finally:
        subprocess.run(["bash", START, "--stop", pgdir])
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=2)


if __name__ == "__main__":
    main()
