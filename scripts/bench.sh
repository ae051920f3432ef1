#!/usr/bin/env bash
# The whole-program benchmarks: builds the door and the bench programs in
# build-bench/ (Release, no tests), runs each one on the built door, and
# prints one table: each figure beside its reference from the same run and
# its target, figures over several runs as their median and their range
# (lowest-highest). Not part of the tests (scripts/test.sh only builds them).
#
#   scripts/bench.sh            # all figures
#   scripts/bench.sh idle rate  # some of them: idle start rate latency memory
#
# Each bench program also prints its own Google Benchmark report; those go to
# build-bench/bench-<name>.log.
set -uo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh >/dev/null

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6  # at most 6 compile jobs
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVO_TESTS=OFF -DORVO_BENCH=ON >/dev/null || exit 1
cmake --build build-bench -j "$jobs" >/dev/null || { echo "bench build failed" >&2; exit 1; }

names=("$@")
[ ${#names[@]} -eq 0 ] && names=(start idle rate latency memory)

report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
for name in "${names[@]}"; do
    program=build-bench/${name}_bench
    if [ ! -x "$program" ]; then
        echo "no bench program $program" >&2
        status=1
        continue
    fi
    echo "running $name ..." >&2
    ORVO_BENCH_REPORT=$report "$program" >"build-bench/bench-$name.log" 2>&1 || status=1
done

{
    printf 'figure\tmeasured\treference (same run)\ttarget\tverdict\n'
    cat "$report"
} | column -t -s $'\t'
grep -q MISSED "$report" && status=1
exit $status
