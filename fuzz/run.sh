#!/usr/bin/env bash
# Runs one fuzz target built by `make fuzz`: fuzz/run.sh <target> [seconds] [libFuzzer options...]
# New inputs go to build-fuzz/corpus/<target>, which starts from the generated seeds; crashes,
# leaks and time-outs are written to build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh <target> [seconds] [libFuzzer options...]}
seconds=${2:-60}
shift $(( $# < 2 ? $# : 2 ))
build=${BUILD_DIR:-build}-fuzz
corpus=$build/corpus/$target
findings=$build/findings/$target
mkdir -p "$corpus" "$findings"
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
    -artifact_prefix="$findings/" -print_final_stats=1 "$@" "$corpus" "$build/seeds/$target"
