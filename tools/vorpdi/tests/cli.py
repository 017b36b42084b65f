#!/usr/bin/env python3
"""The tool's help, man pages and bash completion against the commands it
knows.

    cli.py TOOL DOCDIR SOURCEDIR

- vorpdi help == vorpdi --help; vorpdi help CMD == vorpdi CMD --help, for every
  command the help lists, and every command that has a help text in the
  sources (Options.cpp) or a command object (Commands.cpp) is listed;
- the bash completion (DOCDIR/bash-completion/vorpdi), run in bash, offers
  exactly those commands, each command's options named in its help, and each
  command's formats after --format;
- man -l renders each page (DOCDIR/man/*.1.gz) without a warning.
"""
import glob
import os
import re
import subprocess
import sys

tool, docdir, sourcedir = sys.argv[1:4]
failures = []


def fail(message):
    failures.append(message)


def run(*args):
    done = subprocess.run([tool, *args], capture_output=True, text=True)
    return done.returncode, done.stdout, done.stderr


code, top, _ = run("--help")
if (code, top) != run("help")[:2]:
    fail("vorpdi help differs from vorpdi --help")
listed = re.findall(r"^  ([a-z][a-z-]*)  +\S", top.split("commands:\n", 1)[1].split("\n\n", 1)[0],
                    re.M)
if not listed:
    sys.exit(f"no commands in vorpdi --help:\n{top}")

# What the sources name as commands: a help text of its own, an entry of the table.
options_cpp = open(os.path.join(sourcedir, "Options.cpp"), encoding="utf-8").read()
commands_cpp = open(os.path.join(sourcedir, "Commands.cpp"), encoding="utf-8").read()
in_sources = set(re.findall(r'command == "([a-z-]+)"\)\s*return', options_cpp))
in_sources |= set(re.findall(r'^\s*\{"([a-z][a-z-]*)", "[^"]* [^"]*",', commands_cpp, re.M))
for name in sorted(in_sources - set(listed)):
    fail(f"{name}: in the sources but not in vorpdi --help")

helps = {}
for name in listed:
    code, text, err = run(name, "--help")
    if code != 0 or not text.startswith(f"usage: vorpdi {name} "):
        fail(f"vorpdi {name} --help: exit {code}, starts {text[:40]!r} {err}")
    if run("help", name)[:2] != (code, text):
        fail(f"vorpdi help {name} differs from vorpdi {name} --help")
    helps[name] = text

completion = os.path.join(docdir, "bash-completion", "vorpdi")


def complete(*words):
    """What bash offers for the last word of 'vorpdi WORDS'."""
    line = " ".join(["vorpdi", *words])
    words = list(words)
    script = (f'source "{completion}"\n'
              f'COMP_WORDS=(vorpdi {" ".join(sh(w) for w in words)})\n'
              f'COMP_CWORD={len(words)}\n'
              f'COMP_LINE={sh(line)}\nCOMP_POINT=${{#COMP_LINE}}\n'
              '_vorpdi\nprintf "%s\\n" "${COMPREPLY[@]}"\n')
    done = subprocess.run(["bash", "-c", script], capture_output=True, text=True,
                          cwd=os.path.dirname(completion))
    if done.returncode != 0 or done.stderr:
        fail(f"completion of {line!r}: exit {done.returncode} {done.stderr}")
    return set(filter(None, done.stdout.split("\n")))


def sh(word):
    return "'" + word.replace("'", "'\\''") + "'"


offered = complete("")
if offered != set(listed) | {"help"}:
    fail(f"completion offers {sorted(offered)}, the tool knows {sorted(listed)} and help")
if complete("help", "") != set(listed):
    fail("completion after help does not offer every command")
for name, text in helps.items():
    named = set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", text))
    got = complete(name, "--")
    for option in sorted(named - got):
        fail(f"vorpdi {name} --: its help names {option}, the completion does not offer it")
    formats = re.search(r"--format ([a-z]+(?:\|[a-z]+)+)", text)
    if formats and complete(name, "--format", "") != set(formats.group(1).split("|")):
        fail(f"vorpdi {name} --format: completion offers {sorted(complete(name, '--format', ''))},"
             f" the help {formats.group(1)}")

pages = sorted(glob.glob(os.path.join(docdir, "man", "*.1.gz")))
expected = {"vorpdi.1.gz", "vorpdi-gen.1.gz"} | {f"vorpdi-{n}.1.gz" for n in listed}
for name in listed:
    # A command with subcommands lists them under "subcommands:"; each has a page.
    if "\nsubcommands:\n" in helps[name]:
        block = helps[name].split("\nsubcommands:\n", 1)[1].split("\n\n", 1)[0]
        subs = re.findall(r"^  ([a-z][a-z-]*)", block, re.M)
        expected |= {f"vorpdi-{name}-{s}.1.gz" for s in subs}
        if complete(name, "") != set(subs):
            fail(f"completion after {name} does not offer its subcommands {subs}")
        for s in subs:
            code, text, _ = run(name, s, "--help")
            if code != 0 or not text.startswith(f"usage: vorpdi {name} {s}"):
                fail(f"vorpdi {name} {s} --help: exit {code}")
if {os.path.basename(p) for p in pages} != expected:
    fail(f"man pages {sorted(os.path.basename(p) for p in pages)}, expected {sorted(expected)}")
for page in pages:
    env = dict(os.environ, MANWIDTH="80", LANG="C.UTF-8")
    done = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True,
                          env=env)
    name = os.path.basename(page)[:-len(".1.gz")]
    if done.returncode != 0 or done.stderr or "NAME" not in done.stdout or \
            name.split("-", 1)[-1] not in done.stdout:
        fail(f"man -l {page}: exit {done.returncode}\n{done.stderr}")

for message in failures:
    print(message, file=sys.stderr)
sys.exit(1 if failures else 0)
