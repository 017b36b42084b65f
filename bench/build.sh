# Sourced by the bench scripts: configures the Release build the benchmarks
# run from (made with Ninja when there is one) and builds what they need.
#   bench_build ROOT BUILD JOBS [-DOPTION=VALUE]... TARGET...
bench_build() {
  local root=$1 build=$2 jobs=$3
  shift 3
  local configure=(cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release)
  while [[ $# -gt 0 && $1 == -D* ]]; do
    configure+=("$1")
    shift
  done
  if [[ ! -f "$build/CMakeCache.txt" ]] && command -v ninja >/dev/null; then
    configure+=(-G Ninja)
  fi
  "${configure[@]}" >/dev/null
  cmake --build "$build" --target "$@" -j"$jobs"
}
