#!/usr/bin/env bash
# Keeps the components' dependencies pointing one way (docs/architecture.md):
#   host (VORPlatform) <- library (VORTrellanIntegration) <- PDM side (VORPdm) <- tools
# A file may include headers of its own component and of those before it only;
# inside the library, a subsystem may include the private headers
# ("subsystem/Header.h") of the subsystems before it in the order written in
# docs/architecture.md, on its line "Subsystem order: ...".
#   bash scripts/check-layering.sh [TOP]    (TOP: the tree to check, default the repository)
set -euo pipefail
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top"

# Which component owns each header name: any header below its folder (when
# two components hold one name, the lower one, which its own files find first).
declare -A owner
rank_of() {
  case "$1" in
    VORPlatform) echo 0 ;; VORTrellanIntegration) echo 1 ;; VORPdm) echo 2 ;; tools) echo 3 ;;
  esac
}
while IFS= read -r h; do
  comp=${h%%/*}
  name=$(basename "$h")
  if [ -z "${owner[$name]:-}" ] || [ "$(rank_of "$comp")" -lt "$(rank_of "${owner[$name]}")" ]; then
    owner[$name]=$comp
  fi
done < <(find VORPlatform VORTrellanIntegration VORPdm tools -name '*.h' | sort)

order_line=$(grep -m1 '^Subsystem order:' docs/architecture.md || true)
if [ -z "$order_line" ]; then
  echo "check-layering: docs/architecture.md has no line 'Subsystem order: ...'" >&2
  exit 1
fi
read -r -a order <<<"$(echo "${order_line#Subsystem order:}" | tr -d ',.')"
declare -A subrank
for i in "${!order[@]}"; do subrank[${order[$i]}]=$i; done
for dir in VORTrellanIntegration/VORPdiServices.m/src/*/; do
  sub=$(basename "$dir")
  if [ -z "${subrank[$sub]+x}" ]; then
    echo "check-layering: subsystem '$sub' is missing from the order in docs/architecture.md" >&2
    exit 1
  fi
done

problems=0
complain() {
  echo "check-layering: $1" >&2
  problems=$((problems + 1))
}
while IFS= read -r file; do
  comp=${file%%/*}
  rank=$(rank_of "$comp")
  sub=""
  case "$file" in
    VORTrellanIntegration/VORPdiServices.m/src/*/* | VORTrellanIntegration/VORPdiServices.m/tests/*/*)
      sub=$(echo "$file" | cut -d/ -f4) ;;
  esac
  while IFS=: read -r line header; do
    name=$(basename "$header")
    dep=${owner[$name]:-}
    if [ -n "$dep" ] && [ "$(rank_of "$dep")" -gt "$rank" ]; then
      complain "$file:$line includes $header of $dep, a component above $comp"
    fi
    # A library subsystem's private header named by its folder.
    if [ -n "$sub" ] && [[ "$header" == */* ]]; then
      other=${header%%/*}
      if [ -n "${subrank[$other]+x}" ] && [ -n "${subrank[$sub]+x}" ] &&
         [ "${subrank[$other]}" -gt "${subrank[$sub]}" ]; then
        complain "$file:$line: subsystem $sub includes $header of $other, which comes after it"
      fi
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find VORPlatform VORTrellanIntegration VORPdm tools -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

if [ "$problems" -gt 0 ]; then
  echo "check-layering: $problems include(s) point the wrong way" >&2
  exit 1
fi
echo "check-layering: every include points down the layers"
