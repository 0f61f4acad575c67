#!/usr/bin/env bash
# Cross-builds the Windows program and its tests into build-windows/ with
# MinGW-w64, and says where Boltmender.exe is. Extra arguments go to the
# configure step (for example -DBOLTMENDER_WERROR=ON).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "$@"
cmake --build build-windows -j "$(nproc)"

program=build-windows/frontend/win32/Boltmender.exe
if [[ -f "$program" ]]; then
  echo "Boltmender.exe: $PWD/$program"
else
  echo "The core and its tests are built; there is no $program yet."
fi
