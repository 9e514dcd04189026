#!/usr/bin/env bash
# run-fuzzer.sh TARGET SEEDS SECONDS WORK [DICTIONARY]
#
# Runs a fuzz target once over every seed, then on new inputs for SECONDS.
# Any sanitizer report, crash, leak, hang or failed check ends the run with
# a non-zero status. Inputs that reached new code collect in WORK/corpus
# (kept between runs); an input that failed is saved in WORK as crash-*,
# leak-* or timeout-* and can be replayed with: TARGET WORK/crash-...
set -uo pipefail
target=$1 seeds=$2 seconds=$3 work=$4 dictionary=${5:-}
name=$(basename "$target")
mkdir -p "$work/corpus"
rm -f "$work/summary.txt"

# Stop at the first report; the build already makes every report fatal.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:report_error_type=1
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
# Qt must not look for a display or write settings of the user's.
export QT_QPA_PLATFORM=offscreen HOME="$work/home"
mkdir -p "$HOME"

options=(-timeout=10 -rss_limit_mb=2048 -max_len=16384 -artifact_prefix="$work/")
[ -n "$dictionary" ] && options+=(-dict="$dictionary")

fail() {
    tail -n 80 "$1"
    echo "$name: FAILED ($2); the failing input is in $work" >&2
    exit 1
}

"$target" "${options[@]}" "$seeds"/* >"$work/seeds.log" 2>&1 || fail "$work/seeds.log" "on a seed"

"$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 \
    "$work/corpus" "$seeds" >"$work/fuzz.log" 2>&1 || fail "$work/fuzz.log" "on a new input"

runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
corpus=$(ls "$work/corpus" | wc -l)
echo "$name: $(ls "$seeds" | wc -l) seeds, then ${runs:-?} inputs in ${seconds} s (corpus $corpus)" \
    | tee "$work/summary.txt"
