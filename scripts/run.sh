#!/usr/bin/env bash
# Installs what is missing, builds, and starts the utility.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -DBUILD_TESTING=OFF -DBOLTMENDER_WITH_BENCH=OFF
cmake --build build -j "$(nproc)" --target Boltmender
exec build/frontend/qt/Boltmender "$@"
