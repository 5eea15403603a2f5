#!/usr/bin/env bash
# Writes tests/cmake/TestCosts.cmake from the output of a whole quiet `make test` (or ctest) run:
# the seconds of every test that took 5 s or more.
#   scripts/test-costs.sh ctest-output.txt
set -euo pipefail
log="${1:?usage: $0 <ctest output>}"
out="$(dirname "$0")/../tests/cmake/TestCosts.cmake"
{
    cat <<'HEAD'
# The seconds the longest tests took in a whole quiet run (8 cores, every test beside the
# others), so ctest starts them first: a fresh build has no times of its own, and a long test
# started late ends the run alone while the other cores stand idle. A test not listed keeps the
# cost its program gives it. Written by scripts/test-costs.sh from a run's output; run it again
# when tests are added or grow.
HEAD
    grep -E "Test +#[0-9]+: .* Passed" "$log" |
        sed -E 's/.*Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec/\1 \2/' |
        awk '$2 >= 5 {printf "set(\"_lapmira_cost_%s\" %d)\n", $1, $2 + 0.5}' | LC_ALL=C sort
} > "$out"
