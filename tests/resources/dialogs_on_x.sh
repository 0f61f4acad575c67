#!/usr/bin/env bash
# The resources test's dialog checks under Wine on a private X server:
# dialogs_on_x.sh <wine> <test program>
set -euo pipefail
# shellcheck source=../e2e/x_session.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/x_session.sh"
x_session_start ""  # no folder for the screen on failure
"$1" "$2" --make-dialogs
