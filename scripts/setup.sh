#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail
packages=(cmake ninja-build g++ pkg-config python3-jsonschema libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
          libcairo2-dev libfontconfig-dev libjpeg62-turbo-dev libtiff-dev libstb-dev poppler-utils libsqlite3-dev
          libpq-dev libzstd-dev postgresql libssl-dev libcpp-httplib-dev)
if [ "${VOR_WITH_CLANG:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  sudo=""
  [ "$(id -u)" = 0 ] || sudo="sudo"
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
