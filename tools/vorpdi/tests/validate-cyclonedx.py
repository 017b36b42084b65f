"""Validates a CycloneDX 1.5 JSON document against the schema.

    validate-cyclonedx.py SCHEMA_DIR BOM.json

SCHEMA_DIR holds bom-1.5.SNAPSHOT.schema.json and the SPDX and JSF schemas it
refers to; nothing is fetched from the network."""
import json
import pathlib
import sys

import jsonschema

schemas = pathlib.Path(sys.argv[1])
store = {}
for path in schemas.glob("*.schema.json"):
    schema = json.loads(path.read_text())
    store[path.name] = schema
    store["http://cyclonedx.org/schema/" + path.name] = schema
    if "$id" in schema:
        store[schema["$id"]] = schema
bom_schema = store["bom-1.5.SNAPSHOT.schema.json"]
resolver = jsonschema.RefResolver.from_schema(bom_schema, store=store)
validator = jsonschema.Draft7Validator(bom_schema, resolver=resolver)
bom = json.loads(pathlib.Path(sys.argv[2]).read_text())
errors = sorted(validator.iter_errors(bom), key=lambda e: list(e.path))
for error in errors:
    print("/".join(str(p) for p in error.path) + ": " + error.message, file=sys.stderr)
if errors:
    sys.exit(1)
if bom.get("specVersion") != "1.5":
    sys.exit("specVersion is not 1.5")
print("valid CycloneDX 1.5")
