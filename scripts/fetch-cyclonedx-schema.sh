#!/usr/bin/env bash
# Puts the CycloneDX 1.5 JSON schema (with the SPDX and JSF schemas it refers
# to) in .cache/cyclonedx-schema, for the test that validates `vorpdi bom`.
# The schemas come from the npm registry's @cyclonedx/cyclonedx-library
# package, pinned to one version and checked against its published integrity.
set -euo pipefail
cd "$(dirname "$0")/.."
version=10.5.1
integrity=sha512-qI9SP3s0OmEaRdNbdcvwJ3POKXtKX8EJJdmUqhil2TrUNA3xN20Yc8sM73LcnzRHfiFcJVEY0WOmfNj9ZktesA==
target=.cache/cyclonedx-schema
if [ -f "$target/version" ] && [ "$(cat "$target/version")" = "$version" ]; then exit 0; fi
package=.cache/npm/cyclonedx-library
bash scripts/fetch-npm-package.sh @cyclonedx/cyclonedx-library "$version" "$integrity" "$package"
mkdir -p "$target"
cp "$package"/res/schema/{bom-1.5,spdx,jsf-0.82}.SNAPSHOT.schema.json "$target"/
echo "$version" >"$target/version"
