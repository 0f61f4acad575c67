#!/usr/bin/env bash
# Cross-builds the Windows program, its tests and its packages (the MSI and the
# zip) into build-windows/ with MinGW-w64, and says where they are. Extra
# arguments go to the configure step (for example -DBOLTMENDER_WERROR=ON, or
# -DBOLTMENDER_SIGNING_CERTIFICATE=... -DBOLTMENDER_SIGNING_KEY=... to sign).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows

cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake "$@"
cmake --build build-windows -j "$(nproc)"

program=build-windows/frontend/win32/Boltmender.exe
if [[ -f "$program" ]]; then
  echo "Boltmender.exe: $PWD/$program"
  for package in build-windows/Boltmender-*-x64.msi build-windows/Boltmender-*-x64.zip; do
    if [[ -f "$package" ]]; then echo "$(basename "$package"): $PWD/$package"; fi
  done
else
  echo "The core and its tests are built; there is no $program yet."
fi
