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
if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq npm
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "@cyclonedx/cyclonedx-library@$version" >/dev/null)
archive=$(ls "$work"/*.tgz)
actual="sha512-$(openssl dgst -sha512 -binary "$archive" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "fetch-cyclonedx-schema: $archive does not have the pinned integrity" >&2
  exit 1
fi
tar -xzf "$archive" -C "$work" package/res/schema
mkdir -p "$target"
cp "$work"/package/res/schema/{bom-1.5,spdx,jsf-0.82}.SNAPSHOT.schema.json "$target"/
echo "$version" >"$target/version"
