#!/usr/bin/env bash
# Builds the Debian packages from a build folder (cpack -G DEB), checks them
# with lintian (no error), checks that they hold every installed file, installs
# them with dpkg -i, runs the installed vorpdi on the bundled example, builds
# examples/consumer against the installed files (CMake package and pkg-config),
# then removes the packages again.
#   bash scripts/check-package.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
sudo=""
[ "$(id -u)" = 0 ] || sudo="sudo"
if ! command -v lintian >/dev/null 2>&1; then
  $sudo apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq lintian >/dev/null
fi
packages=(vorpdi libvorpdiservices-dev libvorpdiservices0.1)
work=$(mktemp -d)
remove() { $sudo dpkg --purge "${packages[@]}" >/dev/null 2>&1 || true; }
trap 'remove; rm -rf "$work"' EXIT
remove

(cd "$build" && cpack -G DEB -B "$work/debs" >"$work/cpack.log") ||
  { cat "$work/cpack.log" >&2; exit 1; }
debs=("$work"/debs/*.deb)
[ ${#debs[@]} = 3 ] || { echo "check-package: ${#debs[@]} packages, expected 3" >&2; exit 1; }
lintian --fail-on error "${debs[@]}" 2>&1 | grep -v "running with root privileges" || true
lintian --fail-on error "${debs[@]}" >/dev/null 2>&1 ||
  { echo "check-package: lintian finds errors" >&2; exit 1; }

# The packages hold what the project installs, each file once.
cmake --install "$build" --prefix "$work/tree" >/dev/null
(cd "$work/tree" && find . ! -type d | sed 's|^\./|usr/|' | grep -v '^usr/share/doc/\(vorpdi\|libvorpdiservices\)' | sort) >"$work/installed"
for deb in "${debs[@]}"; do dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$'; done |
  sed 's|^\./||' | grep -v '^usr/share/doc/\(vorpdi\|libvorpdiservices\)' | sort >"$work/packaged"
if ! diff -u "$work/installed" "$work/packaged"; then
  echo "check-package: the packages do not hold what is installed (- installed only, + packaged only)" >&2
  exit 1
fi
for deb in "${debs[@]}"; do
  name=$(dpkg-deb -f "$deb" Package)
  # The whole listing first: a reader that stops at the first match would
  # leave dpkg-deb writing into a closed pipe, which pipefail takes for a failure.
  listing=$(dpkg-deb -c "$deb")
  grep -q "usr/share/doc/$name/copyright" <<<"$listing" ||
    { echo "check-package: $name has no copyright file" >&2; exit 1; }
done
mkdir -p "$work/packaged-bin"
dpkg-deb --fsys-tarfile "$work"/debs/vorpdi_*.deb | tar -x -C "$work/packaged-bin" ./usr/bin/vorpdi
if file -L "$work"/tree/bin/vorpdi >/dev/null 2>&1 &&
   file "$work/packaged-bin/usr/bin/vorpdi" | grep -q "not stripped"; then
  echo "check-package: vorpdi is not stripped" >&2
  exit 1
fi

$sudo dpkg -i "${debs[@]}" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log" >&2; exit 1; }
example=$PWD/examples/workspace
(cd "$example" && /usr/bin/vorpdi tree --vault vault.json assembly.vorproduct assembly.vordrawing) >"$work/tree.txt"
diff -u tools/vorpdi/tests/expected/tree.txt "$work/tree.txt" ||
  { echo "check-package: the installed vorpdi prints another tree" >&2; exit 1; }
if command -v man >/dev/null 2>&1; then
  man -w vorpdi-tree >/dev/null || { echo "check-package: no man page vorpdi-tree" >&2; exit 1; }
fi
cmake -S examples/consumer -B "$work/consumer" -G Ninja >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/vorpdi-consumer" "$example/crankshaft.vorproduct" | grep -q "piston.vorpart" ||
  { echo "check-package: the consumer built against the packages printed no tree" >&2; exit 1; }
# shellcheck disable=SC2046
g++ -std=c++20 examples/consumer/tree.cpp -o "$work/consumer-pc" $(pkg-config --cflags --libs vorpdiservices)
"$work/consumer-pc" "$example/crankshaft.vorproduct" | grep -q "piston.vorpart" ||
  { echo "check-package: the pkg-config consumer printed no tree" >&2; exit 1; }
remove
dpkg-query -W vorpdi >/dev/null 2>&1 && { echo "check-package: vorpdi still installed" >&2; exit 1; }
echo "check-package: ${#debs[@]} packages built, lintian-clean, installed, used and removed"
