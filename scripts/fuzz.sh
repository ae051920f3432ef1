#!/usr/bin/env bash
# A bounded fuzz run: builds the fuzz targets with clang (libFuzzer, ASan,
# UBSan) in fuzz-build/ and runs each for a while from its seed corpus.
# New inputs go to fuzz-build/corpus/<name>/ (not committed); a crash, a hang
# or a sanitizer report leaves its input in fuzz-build/findings/ and makes the
# script exit non-zero.
#
#   scripts/fuzz.sh               # every target, about 3 minutes in all
#   FUZZ_SECONDS=60 scripts/fuzz.sh local_screen pipe_codes
#   FUZZ_SEED=7 scripts/fuzz.sh   # another seed (default 1, so runs repeat)
set -euo pipefail
cd "$(dirname "$0")/.."

build=fuzz-build
jobs=$(nproc 2>/dev/null || echo 2)
total=${FUZZ_TOTAL_SECONDS:-180}

cc=$(command -v clang || command -v clang-14)
cxx=$(command -v clang++ || command -v clang++-14)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER="$cc" \
    -DCMAKE_CXX_COMPILER="$cxx" -DORVO_FUZZ=ON -DORVO_TESTS=OFF -DORVO_BENCH=OFF >/dev/null

if [ $# -gt 0 ]; then
    targets=("$@")
else
    targets=()
    for src in fuzz/*_fuzz.cpp; do
        name=$(basename "$src" .cpp)
        targets+=("${name%_fuzz}")
    done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]/%/_fuzz}"

seconds=${FUZZ_SECONDS:-$((total / ${#targets[@]}))}
[ "$seconds" -ge 1 ] || seconds=1
mkdir -p "$build/findings"
export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for t in "${targets[@]}"; do
    mkdir -p "$build/corpus/$t" "$build/findings/$t"
    log="$build/findings/$t.log"
    echo "== $t: ${seconds}s"
    if "$build/${t}_fuzz" -seed="${FUZZ_SEED:-1}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
        -print_final_stats=1 -artifact_prefix="$build/findings/$t/" \
        "$build/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
        grep -E '^stat::number_of_executed_units' "$log" | sed "s/^/   /" || true
    else
        echo "   FAULT: see $log and $build/findings/$t/"
        grep -E 'ERROR:|runtime error:|fuzz check failed|cursor outside|deadly signal|timeout' "$log" | head -5 | sed "s/^/   /" || true
        failed+=("$t")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "faults in: ${failed[*]}"
    exit 1
fi
echo "no faults"
