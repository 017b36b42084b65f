#!/usr/bin/env bash
# Fetches one package from the npm registry, pinned to a version and checked
# against its published integrity before anything in it is used, and unpacks
# it into a folder:
#   bash scripts/fetch-npm-package.sh NAME VERSION INTEGRITY DEST
# DEST gets the package's files (its "package/" folder) and a file "version";
# a DEST that already holds that version is left as it is.
set -euo pipefail
name=$1 version=$2 integrity=$3 dest=$4
if [ -f "$dest/version" ] && [ "$(cat "$dest/version")" = "$version" ]; then exit 0; fi
if ! command -v npm >/dev/null 2>&1; then
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq npm
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && npm pack --silent "$name@$version" >/dev/null)
archive=$(ls "$work"/*.tgz)
actual="sha512-$(openssl dgst -sha512 -binary "$archive" | base64 -w0)"
if [ "$actual" != "$integrity" ]; then
  echo "fetch-npm-package: $name@$version does not have the pinned integrity" >&2
  exit 1
fi
tar -xzf "$archive" -C "$work"
rm -rf "$dest"
mkdir -p "$(dirname "$dest")"
mv "$work/package" "$dest"
echo "$version" >"$dest/version"
