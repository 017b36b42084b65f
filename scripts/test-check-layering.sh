#!/usr/bin/env bash
# The layering check on a tree of a few files: it passes a tree whose includes
# point down and fails, naming the file, on each kind of wrong include.
set -euo pipefail
check=$(cd "$(dirname "$0")" && pwd)/check-layering.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_tree() {
  rm -rf "$work/t"
  mkdir -p "$work/t"/{VORPlatform/include,VORPlatform/src/session,VORTrellanIntegration/include,VORPdm/include,VORPdm/src,tools/vorpdi,docs}
  mkdir -p "$work/t"/VORTrellanIntegration/VORPdiServices.m/src/{items,session}
  cd "$work/t"
  echo 'Subsystem order: items, session.' >docs/architecture.md
  echo '#pragma once' >VORPlatform/include/VORHost.h
  echo '#pragma once' >VORTrellanIntegration/include/VORLib.h
  echo '#pragma once' >VORTrellanIntegration/VORPdiServices.m/src/session/VORPrivate.h
  echo '#pragma once' >VORTrellanIntegration/VORPdiServices.m/src/items/VORItemsPrivate.h
  echo '#pragma once' >VORPdm/include/VORPdmSide.h
  echo '#pragma once' >tools/vorpdi/Tool.h
  echo '#include "VORHost.h"' >VORPlatform/src/session/a.cpp
  printf '#include "VORHost.h"\n#include "items/VORItemsPrivate.h"\n' >VORTrellanIntegration/VORPdiServices.m/src/session/b.cpp
  echo '#include "VORLib.h"' >VORPdm/src/c.cpp
  printf '#include "VORPdmSide.h"\n#include "Tool.h"\n' >tools/vorpdi/d.cpp
}
make_tree
bash "$check" "$work/t" >/dev/null || { echo "a tree whose includes point down was refused" >&2; exit 1; }
# Each planted include, with the words the check must say.
cases=(
  'VORPlatform/src/session/a.cpp|#include "VORLib.h"|a component above VORPlatform'
  'VORPlatform/src/session/a.cpp|#include "VORPdmSide.h"|a component above VORPlatform'
  'VORTrellanIntegration/VORPdiServices.m/src/session/b.cpp|#include "VORPdmSide.h"|a component above VORTrellanIntegration'
  'VORTrellanIntegration/VORPdiServices.m/src/session/b.cpp|#include "Tool.h"|a component above VORTrellanIntegration'
  'VORPdm/src/c.cpp|#include "Tool.h"|a component above VORPdm'
  'VORTrellanIntegration/VORPdiServices.m/src/items/e.cpp|#include "session/VORPrivate.h"|subsystem items includes session/VORPrivate.h'
)
for c in "${cases[@]}"; do
  IFS='|' read -r file line words <<<"$c"
  make_tree
  echo "$line" >>"$file"
  if out=$(bash "$check" "$work/t" 2>&1); then
    echo "planted '$line' in $file was not found" >&2
    exit 1
  fi
  grep -qF "$words" <<<"$out" || { echo "for '$line' in $file the check said: $out" >&2; exit 1; }
  grep -qF "$file" <<<"$out" || { echo "the check did not name $file: $out" >&2; exit 1; }
done
echo "test-check-layering: ${#cases[@]} planted includes found"
