#!/usr/bin/env bash
# The resources test's dialog checks under Wine on a private X server:
# dialogs_on_x.sh <wine> <wineserver> <test program>
set -euo pipefail
# shellcheck source=../e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_session.sh"
x_session_start ""  # no folder for the screen on failure
# A Wine session still open in the prefix keeps the display it started with
# (none, for the tests that need none); wait until it has ended.
"$2" -w
"$1" "$3" --make-dialogs
