#!/usr/bin/env python3
"""Checks that vorpdi's JSON bill of materials holds what its CycloneDX output
holds: the same components (part number, file type, UUID, PDM state), the
same quantities and the same dependencies.

    bom-json.py TOOL WORKDIR ARG...
"""
import json
import os
import subprocess
import sys

tool, workdir, args = sys.argv[1], sys.argv[2], sys.argv[3:]


def run(*extra):
    done = subprocess.run([tool, "bom", *extra, *args], cwd=workdir, capture_output=True)
    if done.returncode != 0:
        sys.exit(f"vorpdi bom {' '.join(extra + tuple(args))}: exit {done.returncode}\n"
                 f"{done.stderr.decode()}")
    return json.loads(done.stdout)


ours = run("--format", "json")
cdx = run("--format", "cyclonedx")

if ours.get("format") != 1 or ours.get("command") != "bom":
    sys.exit(f"not vorpdi's JSON envelope: {list(ours)[:3]}")


def from_cdx(component):
    props = {p["name"]: p["value"] for p in component.get("properties", [])}
    quantities = {k[len("vorpdi:quantity:"):]: int(v) for k, v in props.items()
                  if k.startswith("vorpdi:quantity:")}
    state = props.get("vorpdi:pdmState")
    return (component["bom-ref"], component["name"], props.get("vorpdi:fileType"),
            props.get("vorpdi:uuid"), int(state) if state is not None else None,
            props.get("vorpdi:file")), quantities


expected = [from_cdx(cdx["metadata"]["component"])] + [from_cdx(c) for c in cdx["components"]]
actual = []
for c in ours["components"]:
    if not os.path.isabs(c["path"]):
        sys.exit(f"{c['ref']}: path is not absolute: {c['path']}")
    actual.append(((c["ref"], c["partNumber"], c["fileType"], c.get("uuid"), c.get("pdmState"),
                    c["file"] if c is not ours["components"][0] else expected[0][0][5]),
                   {child["ref"]: child["quantity"] for child in c["children"]}))
if actual != expected:
    sys.exit("components or quantities differ:\n"
             f"json:      {actual}\ncyclonedx: {expected}")
dependencies = {d["ref"]: d["dependsOn"] for d in cdx["dependencies"]}
for c in ours["components"]:
    if [child["ref"] for child in c["children"]] != dependencies.get(c["ref"]):
        sys.exit(f"{c['ref']}: dependencies differ from the CycloneDX output")
print(f"{len(actual)} components alike")
