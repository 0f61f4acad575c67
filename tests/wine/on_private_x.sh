#!/usr/bin/env bash
# Runs a Windows program under Wine on a private X server with a window
# manager, in a copy of the tests' Wine prefix: a Wine session keeps the display
# of its first program, so programs with windows never share one with the
# tests that have none.
# Usage: on_private_x.sh PROGRAM [ARGUMENTS...], with WINEPREFIX set.
set -euo pipefail
# shellcheck source=../e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_session.sh"
template=${WINEPREFIX:?WINEPREFIX names the prefix to copy}
x_session_start ""  # no folder for the screen on failure
export WINEPREFIX="$X_SESSION_DIR/wineprefix"
cp -a "$template" "$WINEPREFIX"
wine "$@"
