#!/usr/bin/env bash
# Installs a built tree into a temporary prefix, moves the prefix elsewhere and
# checks that what was installed works from there: vorpdi prints the bundled
# example's tree, the libraries export nothing of their internals, and a
# consumer program builds against the package with find_package and with
# pkg-config, and with the library as a sub-project, and runs.
#   bash scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/prefix" # a tree moved after installing must still work
prefix=$work/prefix
example=$PWD/examples/workspace

# The tool of the moved tree finds its libraries and reference files.
(cd "$example" && "$prefix/bin/vorpdi" tree --vault vault.json assembly.vorproduct assembly.vordrawing) \
  >"$work/tree.txt"
if ! diff -u tools/vorpdi/tests/expected/tree.txt "$work/tree.txt"; then
  echo "check-install: the installed vorpdi prints another tree" >&2
  exit 1
fi
# Without its reference files the tool fails loudly, naming where it looked.
mv "$prefix/share/VORPdiServices/reffiles" "$work/reffiles-away"
if (cd "$example" && "$prefix/bin/vorpdi" tree bolt.vorpart) 2>"$work/error.txt" >/dev/null; then
  echo "check-install: vorpdi succeeded without its class behaviour table" >&2
  exit 1
fi
grep -q "class behaviour table was not found in the reference folders ($prefix/share/VORPdiServices/reffiles)" \
  "$work/error.txt" || { cat "$work/error.txt" >&2; exit 1; }
mv "$work/reffiles-away" "$prefix/share/VORPdiServices/reffiles"

# The interface only: no header of the PDM side (its fault injection is for
# tests), its engine private to vorpdi; the README's links, images included,
# lead to installed files; man pages and the completion are there.
if find "$prefix/include" -name 'VORVault*.h' -o -name 'VORLumEngine.h' | grep -q .; then
  echo "check-install: headers of the PDM side are installed" >&2
  exit 1
fi
engine=$(find "$prefix" -name 'libVORPdmEngine.so*')
case "$engine" in
  *"/VORPdiServices/libVORPdmEngine.so"*) ;;
  *) echo "check-install: libVORPdmEngine is not private to vorpdi: $engine" >&2; exit 1 ;;
esac
if find "$prefix" -name 'libVORPdmEngine.so' | grep -q .; then
  echo "check-install: libVORPdmEngine.so (a link for linking against it) is installed" >&2
  exit 1
fi
docdir=$prefix/share/doc/VORPdiServices
grep -o '](docs/[^)#]*' "$docdir/README.md" | cut -c3- | sort -u | while read -r link; do
  [ -e "$docdir/$link" ] || { echo "check-install: README links to $link, not installed" >&2; exit 1; }
done
[ -f "$docdir/LICENSE" ] || { echo "check-install: no LICENSE installed" >&2; exit 1; }
[ -f "$prefix/share/man/man1/vorpdi-tree.1.gz" ] && [ -f "$prefix/share/bash-completion/completions/vorpdi" ] ||
  { echo "check-install: no man pages or bash completion installed" >&2; exit 1; }

# Only what is marked for export leaves the libraries.
libdir=$(dirname "$(find "$prefix" -name 'libVORPdiServices.so' | head -n 1)")
for library in "$libdir"/libVORPlatform.so "$libdir"/libVORPdiServices.so; do
  if nm -D -C --defined-only "$library" | grep -q nlohmann; then
    echo "check-install: $library exports symbols of nlohmann-json" >&2
    exit 1
  fi
  readelf -d "$library" | grep -q "SONAME.*\.so\.[0-9]" ||
    { echo "check-install: $library has no versioned SONAME" >&2; exit 1; }
done

# A consumer with find_package ...
cmake -S examples/consumer -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
"$work/consumer/vorpdi-consumer" "$example/crankshaft.vorproduct" >"$work/consumer.txt"
grep -q "piston.vorpart" "$work/consumer.txt" ||
  { echo "check-install: the consumer printed no tree" >&2; cat "$work/consumer.txt" >&2; exit 1; }
# The assembly's piston links back to the assembly: the consumer marks the
# cycle and ends.
"$work/consumer/vorpdi-consumer" "$example/assembly.vorproduct" >"$work/assembly.txt" ||
  { echo "check-install: the consumer failed on the assembly" >&2; exit 1; }
if ! grep -q "assembly.vorproduct  (cycle)" "$work/assembly.txt" || [ "$(wc -l <"$work/assembly.txt")" -gt 100 ]; then
  echo "check-install: the consumer did not stop at the assembly's cycle" >&2
  head -n 40 "$work/assembly.txt" >&2
  exit 1
fi
# ... and with pkg-config (the .pc file finds its prefix from its own folder:
# the moved tree is reached through PKG_CONFIG_PATH alone).
pcdir=$(dirname "$(find "$prefix" -name vorpdiservices.pc | head -n 1)")
flags=$(PKG_CONFIG_PATH="$pcdir" pkg-config --cflags --libs vorpdiservices)
case "$flags" in
  *"-I$pcdir/"*) ;;
  *) echo "check-install: pkg-config gives paths outside the moved tree: $flags" >&2; exit 1 ;;
esac
case "$flags" in
  *-std=* | *rpath*) echo "check-install: pkg-config gives a standard or an rpath: $flags" >&2; exit 1 ;;
esac
# shellcheck disable=SC2086
g++ -std=c++20 examples/consumer/tree.cpp -o "$work/consumer-pc" $flags
LD_LIBRARY_PATH="$pcdir/.." "$work/consumer-pc" "$example/crankshaft.vorproduct" | cmp - "$work/consumer.txt"
# ... and built with the library as a sub-project (its tests and benchmarks
# stay off there).
# The enclosing project's flags and build type stay as it set them.
cmake -S examples/consumer -B "$work/subproject" -G Ninja -DVORPDI_SOURCE_DIR="$PWD" \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" >"$work/sub.log"
grep -q '^CMAKE_CXX_FLAGS_RELEASE:STRING=-O1 -DNDEBUG$' "$work/subproject/CMakeCache.txt" &&
  grep -q '^CMAKE_BUILD_TYPE:STRING=$' "$work/subproject/CMakeCache.txt" ||
  { echo "check-install: the sub-project changed the flags or the build type" >&2; exit 1; }
if grep -q "VOR_BUILD_TESTS" "$work/subproject/CMakeCache.txt" &&
   ! grep -q "^VOR_BUILD_TESTS:BOOL=OFF" "$work/subproject/CMakeCache.txt"; then
  echo "check-install: the tests are on in a sub-project build" >&2
  exit 1
fi
cmake --build "$work/subproject" --target vorpdi-consumer >/dev/null
"$work/subproject/vorpdi-consumer" "$example/crankshaft.vorproduct" | cmp - "$work/consumer.txt"
echo "check-install: installed, moved, consumed with find_package, pkg-config and as a sub-project"
