#!/usr/bin/env python3
"""Writes vorpdi's man pages and its bash completion from the tool itself: the
command table (vorpdi help --format json) and each command's help text.

    docgen.py TOOL OUTDIR [GEN]

OUTDIR/man/vorpdi.1.gz and OUTDIR/man/vorpdi-COMMAND.1.gz, one per command
(compressed the way Debian installs them, reproducibly), and
OUTDIR/bash-completion/vorpdi; with GEN (vorpdi-gen) also its page. A command added to the tool's table gets its
page and its completion without a change here.
"""
import gzip
import json
import os
import subprocess
import sys


def run(tool, *args):
    done = subprocess.run([tool, *args], capture_output=True, text=True, check=True)
    return done.stdout


def roff(text):
    """A line of text as roff: backslashes, hyphens and leading dots escaped."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    if text.startswith((".", "'")):
        text = "\\&" + text
    return text


def page(name, summary, version, help_text, see_also):
    paragraphs = help_text.rstrip("\n").split("\n\n")
    out = [f'.TH {name.upper()} 1 "" "vorpdi {version}" "User Commands"',
           ".SH NAME", f"{roff(name)} \\- {roff(summary)}", ".SH SYNOPSIS", ".nf"]
    usage = paragraphs[0].split("\n")
    out += [roff(line[len("usage: "):] if line.startswith("usage: ") else line.strip())
            for line in usage]
    out += [".fi", ".SH DESCRIPTION"]
    for paragraph in paragraphs[1:]:
        lines = paragraph.split("\n")
        # Tables of options and lists keep their layout; prose is filled.
        laid_out = any(line.startswith(" ") for line in lines) or lines[0].endswith(":")
        if laid_out:
            out += [".PP", ".nf"] + [roff(line) for line in lines] + [".fi"]
        else:
            out += [".PP"] + [roff(line) for line in lines]
    out += [".SH SEE ALSO", ", ".join(f"\\fB{roff(n)}\\fR(1)" for n in see_also)]
    return "\n".join(out) + "\n"


def completion(table):
    values = {o["name"]: o["value"] for o in table["options"]}
    commands = [c["name"] for c in table["commands"]]
    taking = sorted(n for n, v in values.items() if v not in ("none", "optional-file"))
    lines = [
        "# bash completion for vorpdi; made from vorpdi's command table (docgen.py).",
        "_vorpdi() {",
        "  local cur prev cmd i",
        "  COMPREPLY=()",
        '  cur=${COMP_WORDS[COMP_CWORD]}',
        '  prev=${COMP_WORDS[COMP_CWORD-1]}',
        "  cmd=",
        "  for ((i = 1; i < COMP_CWORD; i++)); do",
        '    case ${COMP_WORDS[i]} in',
        "      --) break ;;",
        f"      {'|'.join(taking)}) ((i++)) ;;",
        "      -*) ;;",
        '      *) if [[ -z $cmd || $cmd == help ]]; then cmd=${COMP_WORDS[i]}; fi ;;',
        "    esac",
        "  done",
        "  local formats= sub=",
        '  case $cmd in',
    ]
    for c in table["commands"]:
        subs = " ".join(s["name"] for s in c.get("subcommands", []))
        lines.append(f"    {c['name']}) formats=\"{' '.join(c['formats'])}\" sub=\"{subs}\" ;;")
    lines += ["  esac", '  case $prev in']
    by_kind = {}
    for name, value in values.items():
        by_kind.setdefault(value, []).append(name)
    actions = {
        "formats": 'COMPREPLY=($(compgen -W "$formats" -- "$cur")); return',
        "preview-types": f'COMPREPLY=($(compgen -W "{" ".join(table["previewTypes"])}" -- "$cur")); return',
        "file": 'COMPREPLY=($(compgen -f -- "$cur")); return',
        "file-or-folder": 'COMPREPLY=($(compgen -f -- "$cur")); return',
        "folder": 'COMPREPLY=($(compgen -d -- "$cur")); return',
        "word": "return",
    }
    for kind, action in actions.items():
        if by_kind.get(kind):
            lines.append(f"    {'|'.join(sorted(by_kind[kind]))}) {action} ;;")
    lines += [
        "  esac",
        '  if [[ -z $cmd ]]; then',
        '    if [[ $cur == -* ]]; then',
        '      COMPREPLY=($(compgen -W "--help --version" -- "$cur"))',
        "    else",
        f'      COMPREPLY=($(compgen -W "help {" ".join(commands)}" -- "$cur"))',
        "    fi",
        "    return",
        "  fi",
        '  if [[ -n $sub && $cur != -* && ${COMP_WORDS[COMP_CWORD-1]} == "$cmd" ]]; then',
        '    COMPREPLY=($(compgen -W "$sub" -- "$cur"))',
        "    return",
        "  fi",
        '  if [[ $cmd == help ]]; then',
        f'    COMPREPLY=($(compgen -W "{" ".join(commands)}" -- "$cur"))',
        "    return",
        "  fi",
        '  if [[ $cur == -* ]]; then',
        "    local options=",
        '    case $cmd in',
    ]
    for c in table["commands"]:
        lines.append(f"      {c['name']}) options=\"--help {' '.join(c['options'])}\" ;;")
    lines += [
        "    esac",
        '    COMPREPLY=($(compgen -W "$options --" -- "$cur"))',
        "    return",
        "  fi",
        '  COMPREPLY=($(compgen -f -- "$cur"))',
        "}",
        "complete -o filenames -F _vorpdi vorpdi",
    ]
    return "\n".join(lines) + "\n"


def main():
    tool, outdir = sys.argv[1], sys.argv[2]
    table = json.loads(run(tool, "help", "--format", "json"))
    version = table["version"]
    os.makedirs(os.path.join(outdir, "man"), exist_ok=True)
    os.makedirs(os.path.join(outdir, "bash-completion"), exist_ok=True)
    names = [c["name"] for c in table["commands"]]
    pages = {"vorpdi": page("vorpdi", "CAD documents as the PDM side sees them", version,
                            run(tool, "--help"), [f"vorpdi-{n}" for n in names])}
    for c in table["commands"]:
        name = f"vorpdi-{c['name']}"
        pages[name] = page(name, c["summary"], version, run(tool, c["name"], "--help"), ["vorpdi"])
        for s in c.get("subcommands", []):
            pages[f"{name}-{s['name']}"] = page(f"{name}-{s['name']}", s["summary"], version,
                                                run(tool, c["name"], s["name"], "--help"),
                                                ["vorpdi", name])
    if len(sys.argv) > 3:
        gen = sys.argv[3]
        pages["vorpdi-gen"] = page("vorpdi-gen", "synthetic workspaces of any size for vorpdi",
                                   version, run(gen, "--help"), ["vorpdi"])
    folder = os.path.join(outdir, "man")
    for old in os.listdir(folder):  # a command that left the table leaves no page behind
        if old.endswith(".1.gz") and old[:-5] not in pages:
            os.remove(os.path.join(folder, old))
    for name, text in pages.items():
        with open(os.path.join(folder, name + ".1.gz"), "wb") as f:
            f.write(gzip.compress(text.encode("utf-8"), compresslevel=9, mtime=0))
    with open(os.path.join(outdir, "bash-completion", "vorpdi"), "w", encoding="utf-8") as f:
        f.write(completion(table))


if __name__ == "__main__":
    main()
