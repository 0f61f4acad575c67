#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite through ctest:
# the full build, the Windows build under Wine, then the core and widget tests
# again under AddressSanitizer with UndefinedBehaviorSanitizer and under
# ThreadSanitizer. The end-to-end and package tests need the real program on
# an X server and gain nothing from an instrumented build, so the sanitizer
# runs leave them out.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/check-format.sh

jobs=$(nproc)
# Most tests wait on real processes rather than compute, so run more than the cores.
test_jobs=$(( jobs < 4 ? 8 : jobs * 2 ))

cmake -S . -B build -DBOLTMENDER_WERROR=ON -DBOLTMENDER_WITH_APP=ON -DBOLTMENDER_WITH_BENCH=ON -DBUILD_TESTING=ON
cmake --build build -j "$jobs"
ctest --test-dir build -j "$test_jobs" --output-on-failure

# The Windows program and its tests, cross-built and run under Wine.
scripts/build-windows.sh -DBOLTMENDER_WERROR=ON
ctest --test-dir build-windows -j "$test_jobs" --output-on-failure

for sanitizer in address,undefined thread; do
  dir="build-${sanitizer%%,*}"
  cmake -S . -B "$dir" -DBOLTMENDER_WERROR=ON -DBOLTMENDER_WITH_APP=ON -DBOLTMENDER_WITH_BENCH=OFF \
    -DBOLTMENDER_SANITIZE="$sanitizer"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" -j "$test_jobs" --output-on-failure -LE "^(e2e|package)$"
done
echo "All tests passed."
