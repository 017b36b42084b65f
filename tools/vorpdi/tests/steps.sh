# The checks the command-line test scripts share; sourced, never run:
#   source "${BASH_SOURCE%/*}/steps.sh"
# Each failed check prints a line "FAILED: ..." and counts in $failures; the
# script decides at its end what that count makes its exit code.
failures=0

# fail TEXT...: a failed check.
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# step EXPECTED_EXIT PATTERN -- vorpdi args...: the exit code of $vorpdi with
# those arguments, and its output (stdout and stderr), which must match the
# extended regular expression PATTERN.
step() {
  local code=$1 pattern=$2
  shift 3
  local out
  out=$("$vorpdi" "$@" 2>&1)
  local got=$?
  if [ "$got" != "$code" ] || ! grep -Eq -- "$pattern" <<<"$out"; then
    fail "vorpdi $* (exit $got, expected $code; expected /$pattern/)"
    echo "$out" | sed 's/^/    /'
  fi
}

# nostep PATTERN -- vorpdi args...: the output must not match PATTERN.
nostep() {
  local pattern=$1
  shift 2
  local out
  out=$("$vorpdi" "$@" 2>&1)
  if grep -Eq -- "$pattern" <<<"$out"; then
    fail "vorpdi $*: /$pattern/ should not be printed"
    echo "$out" | sed 's/^/    /'
  fi
}

# check CONDITION TEXT: CONDITION (a shell command, evaluated) must succeed.
check() {
  eval "$1" || fail "$2"
}

# example_workspace: a fresh copy of $example as $work/ws, made the working
# folder, with alice as the user.
example_workspace() {
  rm -rf "$work"
  mkdir -p "$work"
  cp -r "$example" "$work/ws"
  cd "$work/ws" || exit 1
  export VOR_USER=alice
}
