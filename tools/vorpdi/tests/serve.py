#!/usr/bin/env python3
"""`vorpdi serve` as a user starts it: refusals before it listens, the start
line, a few answers over HTTP on 127.0.0.1, the token, Ctrl-C.

    serve.py VORPDI EXAMPLE_DIR WORK_DIR
"""
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import urllib.error
import urllib.request

vorpdi, example, work = sys.argv[1:4]
shutil.rmtree(work, ignore_errors=True)
os.makedirs(work)
shutil.copytree(example, os.path.join(work, "ws"))
vault = os.path.join(work, "vault")
env = dict(os.environ, VOR_USER="alice")
subprocess.run([vorpdi, "checkin", "--vault", vault, "assembly.vordrawing"], cwd=os.path.join(work, "ws"),
               env=env, check=True, stdout=subprocess.DEVNULL)
token = "s3cret-token-of-the-test-0123456789"
token_file = os.path.join(work, "token")
with open(token_file, "w") as f:
    f.write(token + "\n")
os.chmod(token_file, 0o600)
short_file = os.path.join(work, "short")
with open(short_file, "w") as f:
    f.write("short\n")
os.chmod(short_file, 0o600)

failures = 0


def fail(message):
    global failures
    failures += 1
    print("FAILED: " + message)


# Refused before listening: exit code and message.
REFUSALS = [
    (["serve"], 2, r"--vault DIR is required"),
    (["serve", "--vault", vault, "--listen", "nonsense"], 2, r"--listen: expected ADDR:PORT"),
    (["serve", "--vault", vault, "--listen", "127.0.0.1:99999"], 2, r"a port from 0 to 65535"),
    (["serve", "--vault", vault, "--bogus"], 2, r"unknown option '--bogus'"),
    (["serve", "--vault", vault, "--listen", "0.0.0.0:0"], 1, r"needs a token \(--token-file FILE\)"),
    (["serve", "--vault", os.path.join(work, "nothing")], 1, r"not a vault"),
    (["serve", "--vault", vault, "--token-file", short_file], 1, r"shorter than 16 characters"),
    (["serve", "--vault", vault, "--token-file", os.path.join(work, "none")], 1, r"no such file"),
]
for args, code, pattern in REFUSALS:
    run = subprocess.run([vorpdi] + args, capture_output=True, text=True, timeout=30)
    if run.returncode != code or not re.search(pattern, run.stderr):
        fail(f"vorpdi {' '.join(args)}: exit {run.returncode} (expected {code}), stderr {run.stderr!r}")
if os.path.exists(os.path.join(work, "nothing")):
    fail("a vault was made for a server that was refused")


def start(*extra):
    server = subprocess.Popen([vorpdi, "serve", "--vault", vault, "--listen", "127.0.0.1:0", *extra],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    match = re.search(r"listening on http://127\.0\.0\.1:(\d+)/", line)
    if not match:
        server.kill()
        fail(f"no start line: {line!r} {server.stderr.read()!r}")
        sys.exit(1)
    return server, int(match.group(1)), line


def get(port, path, headers=None):
    request = urllib.request.Request(f"http://127.0.0.1:{port}{path}", headers=headers or {})
    try:
        with urllib.request.urlopen(request, timeout=10) as answer:
            return answer.status, answer.read().decode("utf-8", "replace")
    except urllib.error.HTTPError as error:
        return error.code, error.read().decode("utf-8", "replace")


def stop(server, sig):
    server.send_signal(sig)
    try:
        out, err = server.communicate(timeout=15)
    except subprocess.TimeoutExpired:
        server.kill()
        fail(f"signal {sig} did not stop the server")
        return "", ""
    if server.returncode != 0 or "stopped" not in out:
        fail(f"stopping with signal {sig}: exit {server.returncode}, {out!r} {err!r}")
    return out, err


# Without a token, on loopback.
server, port, line = start()
status, body = get(port, "/items")
if status != 200 or "piston" not in body:
    fail(f"/items: {status}")
status, body = get(port, "/api/items?q=pist")
if status != 200 or json.loads(body)["items"][0]["partNumber"] != "piston":
    fail(f"/api/items?q=pist: {status} {body[:200]}")
status, body = get(port, "/items/999999")
if status != 404:
    fail(f"/items/999999: {status}")
# The BOM downloads are the bom command's own output.
product = json.loads(get(port, "/api/items?q=assembly.vorproduct")[1])["items"][0]
base = f"/api/items/{product['id']}/revisions/{product['latestRevision']}/bom"
status, body = get(port, base + "?format=csv")
if status != 200 or not body.startswith("parent_part_number,") or "Bolt-M8" not in body:
    fail(f"{base}?format=csv: {status} {body[:200]!r}")
status, body = get(port, base + "?format=cyclonedx")
if status != 200 or json.loads(body).get("bomFormat") != "CycloneDX":
    fail(f"{base}?format=cyclonedx: {status} {body[:200]!r}")
command = subprocess.run([vorpdi, "bom", "--vault", vault, "--format", "json",
                          f"assembly.vorproduct@{product['latestRevision']}"],
                         capture_output=True, text=True, cwd=os.path.join(work, "ws"))
status, body = get(port, base + "?format=json")
if status != 200 or json.loads(body) != json.loads(command.stdout):
    fail(f"{base}?format=json differs from vorpdi bom: {body[:200]!r} {command.stdout[:200]!r} {command.stderr!r}")
stop(server, signal.SIGINT)

# With a token: refused without it, answered with it; the token is never printed.
server, port, line = start("--token-file", token_file)
status, _ = get(port, "/api/items")
if status != 401:
    fail(f"/api/items without the token: {status}")
status, _ = get(port, "/api/items", {"Authorization": "Bearer " + token})
if status != 200:
    fail(f"/api/items with the token: {status}")
out, err = stop(server, signal.SIGTERM)
if token in line + out + err:
    fail("the token was printed")

print(f"{len(REFUSALS) + 6 - failures} passed, {failures} failed")
sys.exit(1 if failures else 0)
