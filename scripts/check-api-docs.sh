#!/usr/bin/env bash
# Builds the API reference of the exported headers (docs/Doxyfile, pages in
# build/doxygen/html) and fails when an exported class or struct has no
# documentation. Skipped, with a note, where doxygen is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v doxygen >/dev/null 2>&1; then
  echo "check-api-docs: doxygen is not installed; the API reference is not checked"
  exit 0
fi
mkdir -p build/doxygen
doxygen docs/Doxyfile
undocumented=$(grep -E "warning: Compound .* is not documented" build/doxygen/warnings.txt || true)
if [ -n "$undocumented" ]; then
  echo "check-api-docs: exported classes without documentation:" >&2
  echo "$undocumented" >&2
  exit 1
fi
echo "check-api-docs: every exported class is documented (build/doxygen/html/index.html)"
