#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through ctest:
# the full build, the Windows build under Wine, then the core and widget tests
# again under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer. The end-to-end and package tests need the real program on
# an X server and gain nothing from an instrumented build, so the sanitizer
# runs leave them out.
# Every stage runs even when an earlier one fails (a stage's tests only after
# its own build); the end lists each stage's outcome and the exit status is
# non-zero when any failed.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
# Most tests wait on real processes rather than compute, so run more than the cores.
test_jobs=$((jobs < 4 ? 8 : jobs * 2))

stages=()
declare -A outcome=()

# run_stage <name> <stage it needs, or ""> <command...>: runs the command with
# `set -e` in a subshell of its own, so that a failure ends that stage only.
run_stage() {
  local name=$1 needs=$2 status
  shift 2
  stages+=("$name")
  if [[ -n "$needs" && "${outcome[$needs]}" != passed ]]; then
    outcome[$name]="not run: $needs failed"
    echo "=== $name: not run, $needs failed"
    return 0
  fi
  echo "=== $name"
  # Not in an `if`: there `set -e` would be ignored inside the stage.
  set +e
  (
    set -euo pipefail
    "$@"
  )
  status=$?
  set -e
  if ((status == 0)); then
    outcome[$name]=passed
  else
    outcome[$name]="FAILED (exit status $status)"
  fi
  echo "=== $name: ${outcome[$name]}"
}

configure_linux() {
  cmake -S . -B build -DBOLTMENDER_WERROR=ON -DBOLTMENDER_WITH_APP=ON -DBOLTMENDER_WITH_BENCH=ON \
    -DBUILD_TESTING=ON
  cmake --build build -j "$jobs"
}

# <folder> <sanitizers>
configure_sanitized() {
  cmake -S . -B "$1" -DBOLTMENDER_WERROR=ON -DBOLTMENDER_WITH_APP=ON -DBOLTMENDER_WITH_BENCH=OFF \
    -DBOLTMENDER_SANITIZE="$2"
  cmake --build "$1" -j "$jobs"
}

run_stage "Dependencies" "" scripts/install-deps.sh test
run_stage "Format check" "" scripts/check-format.sh
run_stage "Linux build" "" configure_linux
run_stage "Linux tests" "Linux build" ctest --test-dir build -j "$test_jobs" --output-on-failure
# The Windows program and its tests, cross-built and run under Wine.
run_stage "Windows build" "" scripts/build-windows.sh -DBOLTMENDER_WERROR=ON
run_stage "Windows tests" "Windows build" \
  ctest --test-dir build-windows -j "$test_jobs" --output-on-failure
for sanitizer in address,undefined thread; do
  dir="build-${sanitizer%%,*}"
  run_stage "$sanitizer build" "" configure_sanitized "$dir" "$sanitizer"
  run_stage "$sanitizer tests" "$sanitizer build" \
    ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure -LE "^(e2e|package)$"
done

echo
echo "Stages:"
failed=()
for name in "${stages[@]}"; do
  printf '  %-26s %s\n' "$name" "${outcome[$name]}"
  [[ "${outcome[$name]}" == passed ]] || failed+=("$name")
done
if ((${#failed[@]} > 0)); then
  list=$(printf ', %s' "${failed[@]}")
  echo "Failed or not run: ${list#, }"
  exit 1
fi
echo "All tests passed."
