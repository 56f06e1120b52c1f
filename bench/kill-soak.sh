#!/usr/bin/env bash
# Soak run of the healing after kills: the runner killed right after each of ROUNDS printouts
# (the suite does 5), every job printed exactly once in the end. Prints the test's result and time.
# usage: bench/kill-soak.sh [BIN_DIR] [ROUNDS]
set -euo pipefail
bin=${1:-build/dev/bin}
rounds=${2:-20}
QT_QPA_PLATFORM=offscreen TARNVEL_KILL_ROUNDS=$rounds exec "$bin/test_service" \
    --gtest_filter=ServiceCliHealing.KillsRightAfterPrintoutsPrintNothingTwice --gtest_brief=1
