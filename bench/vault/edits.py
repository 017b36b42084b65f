"""What the vault benchmarks do to a workspace between two check-ins."""
import json
import os


def change_part(path, n):
    """Changes a part's file as an edit would: a field of its product."""
    with open(path) as f:
        doc = json.load(f)
    doc["product"]["name"] = doc["product"]["name"].split(" ")[0] + " edit%d" % n
    os.chmod(path, 0o644)
    with open(path, "w") as f:
        json.dump(doc, f, separators=(",", ":"))
