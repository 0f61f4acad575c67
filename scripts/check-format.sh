#!/usr/bin/env bash
# Fails when clang-format would change any C++ source of the project.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "Formatting: ${#sources[@]} files clean"
