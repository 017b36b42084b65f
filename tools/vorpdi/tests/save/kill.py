#!/usr/bin/env python3
"""A save killed at any point leaves every file with its old or its new content.

    kill.py VORPDI VORPDI_GEN WORKDIR [ROUNDS]

Writes a generated workspace whose every document records an older minimal
version, so that a save of all of them changes every file (the running
version is recorded). Saves it once whole to learn the new contents and how
long a save takes, then ROUNDS times (default 30) puts the old files back,
starts the same save and kills it (SIGKILL) at a random point of that time,
and checks each document file: byte for byte its old content or its new one.
"""
import os
import random
import shutil
import signal
import subprocess
import sys
import time

OLD_VERSION = b'"minimalVersion":"BRASKV5R16",'


def documents(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith((".vorpart", ".vorproduct")))


def main():
    vorpdi, generator, workdir = sys.argv[1:4]
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 30
    shutil.rmtree(workdir, ignore_errors=True)
    os.makedirs(workdir)
    source = os.path.join(workdir, "source")
    subprocess.run([generator, "--out", source, "--instances", "10000"], check=True,
                   stdout=subprocess.DEVNULL)
    names = documents(source)
    old = {}
    for name in names:
        path = os.path.join(source, name)
        with open(path, "rb") as f:
            text = f.read()
        assert text.startswith(b"{"), name
        text = b"{" + OLD_VERSION + text[1:]
        with open(path, "wb") as f:
            f.write(text)
        old[name] = text

    work = os.path.join(workdir, "work")

    def reset():
        shutil.rmtree(work, ignore_errors=True)
        shutil.copytree(source, work)

    command = [vorpdi, "save", "--all"]
    for name in names:
        command += ["--modified", name]
    command += names

    reset()
    started = time.monotonic()
    done = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    whole = time.monotonic() - started
    if done.returncode != 0:
        sys.exit("the save failed: " + done.stderr.decode(errors="replace"))
    new = {}
    for name in names:
        with open(os.path.join(work, name), "rb") as f:
            new[name] = f.read()
        if new[name] == old[name] or b"BRASKV5R16" in new[name]:
            sys.exit(name + ": the save did not change the file")
    if sorted(os.listdir(work)) != names:
        sys.exit("a whole save left files behind: " + str(sorted(set(os.listdir(work)) - set(names))))

    generator_random = random.Random(32)
    midway = 0
    for round_ in range(rounds):
        reset()
        # Half the rounds anywhere in the save, half in its last part, where
        # the files are written and put in place.
        low = 0 if round_ % 2 == 0 else 0.6 * whole
        delay = generator_random.uniform(low, whole)
        process = subprocess.Popen(command, cwd=work, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        time.sleep(delay)
        process.send_signal(signal.SIGKILL)
        process.wait()
        counts = {"old": 0, "new": 0}
        for name in names:
            with open(os.path.join(work, name), "rb") as f:
                content = f.read()
            if content == old[name]:
                counts["old"] += 1
            elif content == new[name]:
                counts["new"] += 1
            else:
                sys.exit("round %d (killed after %.3f s): %s is neither its old nor its new content"
                         % (round_ + 1, delay, name))
        if counts["old"] and counts["new"]:
            midway += 1
        # Whatever else is left (temporary files of the killed save) is not a document.
        for extra in set(os.listdir(work)) - set(names):
            if extra.endswith((".vorpart", ".vorproduct")):
                sys.exit("round %d: an unexpected document %s" % (round_ + 1, extra))
    print("%d rounds, a whole save %.3f s, %d killed while some files were placed and others not"
          % (rounds, whole, midway))
    shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    main()
