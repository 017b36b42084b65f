#!/usr/bin/env python3
"""The items answers of two running `vorpdi serve`s side by side: a small
vault and a large one. Each answer is asked ROUNDS times of each server, one
request after the other, the two servers taking turns, each request on a new
connection to 127.0.0.1. Prints median and 99th percentile per answer and
server, and the ratio large / small of each.

    scale.py SMALL_PORT LARGE_PORT [ROUNDS]
"""
import http.client
import json
import statistics
import sys
import time

ANSWERS = [
    ("items page", "/items"),
    ("api first page", "/api/items"),
    ("api search", "/api/items?q=part_00"),
    ("api search one part", "/api/items?q=sub_00998"),
    ("api search digits", "/api/items?q=00998"),
    ("api search nothing", "/api/items?q=no-such-part"),
    ("api search 2 chars", "/api/items?q=9~"),
    ("api time ascending", "/api/items?sort=time"),
    ("api sort by time", "/api/items?sort=time&dir=desc"),
    ("api sort by state", "/api/items?sort=state"),
    ("api sort by type", "/api/items?sort=type&dir=desc"),
    ("api deep page", None),  # the page 30 rows before the last
]


def get(port, path):
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    start = time.perf_counter()
    c.request("GET", path)
    r = c.getresponse()
    body = r.read()
    ms = (time.perf_counter() - start) * 1000
    c.close()
    if r.status != 200:
        sys.exit(f"scale: {path} on port {port}: HTTP {r.status}")
    return ms, body


def p99(values):
    values = sorted(values)
    return values[min(len(values) - 1, int(0.99 * (len(values) - 1) + 0.5))]


def main():
    small, large = int(sys.argv[1]), int(sys.argv[2])
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    ports = {"small": small, "large": large}
    paths = {}
    for name, port in ports.items():
        first = json.loads(get(port, "/api/items")[1])
        pages = max(1, first["pages"])
        paths[name] = [(label, p or f"/api/items?page={max(1, pages - 1)}") for label, p in ANSWERS]
        print(f"{name}: {first['total']} items, {pages} pages")
    print(f"{'answer':20} {'small p50':>10} {'p99':>8} {'large p50':>10} {'p99':>8} {'ratio p50':>10} {'p99':>8}")
    for i, (label, _) in enumerate(ANSWERS):
        times = {"small": [], "large": []}
        for name in ports:  # one unmeasured request each first
            get(ports[name], paths[name][i][1])
        for _ in range(rounds):
            for name in ports:
                times[name].append(get(ports[name], paths[name][i][1])[0])
        s50, s99 = statistics.median(times["small"]), p99(times["small"])
        l50, l99 = statistics.median(times["large"]), p99(times["large"])
        print(f"{label:20} {s50:10.2f} {s99:8.2f} {l50:10.2f} {l99:8.2f} {l50 / s50:10.1f} {l99 / s99:8.1f}")
        sys.stdout.flush()


if __name__ == "__main__":
    main()
